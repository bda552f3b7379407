"""A scripted HTTP server for the client's tests.

Usage: scripted_http_server.py ADDRESS ROUTES_FILE LOG_FILE

Listens on ADDRESS (a loopback address) at a free port and prints the port on its first line of
output. For every connection it reads one request (header, then as many body bytes as its
Content-Length says), appends the exact request bytes to LOG_FILE as one JSON line, and answers
with the script of the request's path, read afresh from ROUTES_FILE (a JSON object mapping paths to
scripts, "*" for every other path). A script is a list of steps:
  {"send": TEXT}   send TEXT (each character one byte, so "\\u00ff" is the byte 255); "{port}" in it
                   becomes this server's port, "{host}" the value of the request's Host field (as
                   servers build redirections and virtual hosts from it)
  {"sleep": MS}    wait
  {"close": true}  close the connection (also done after the last step)
  {"reset": true}  close with a TCP reset
  {"hang": true}   keep the connection open without answering until the client closes it
  {"repeat": TEXT, "times": N}  send TEXT N times (large bodies without a large routes file)
  {"drip": TEXT, "ms": MS}      send TEXT one byte at a time, waiting MS before each byte
Stops when its standard input closes.
"""

import json
import os
import socket
import struct
import sys
import threading
import time

MAX_REQUEST = 1 << 20


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data and b"\n\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return data
        data += chunk
        if len(data) > MAX_REQUEST:
            return data
    head_end = data.find(b"\r\n\r\n")
    head_end = head_end + 4 if head_end >= 0 else data.find(b"\n\n") + 2
    length = 0
    for line in data[:head_end].split(b"\n"):
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip() or 0)
    while len(data) < head_end + length:
        chunk = conn.recv(65536)
        if not chunk:
            break
        data += chunk
    return data


def request_path(request):
    parts = request.split(b"\r\n", 1)[0].split(b" ")
    return parts[1].decode("latin-1") if len(parts) > 1 else ""


def host_field(request):
    for line in request.split(b"\n")[1:]:
        if not line.strip():
            break
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"host":
            return value.strip().decode("latin-1")
    return ""


def serve(conn, port, routes_file, log_file, log_lock):
    try:
        request = read_request(conn)
        with log_lock, open(log_file, "a", encoding="utf-8") as log:
            log.write(json.dumps(request.decode("latin-1")) + "\n")
        with open(routes_file, encoding="utf-8") as f:
            routes = json.load(f)
        path = request_path(request)
        script = routes.get(path, routes.get("*", [{"send": "HTTP/1.0 404 Not Found\r\n\r\n"}]))
        host = host_field(request)
        for step in script:
            if "send" in step:
                conn.sendall(step["send"].replace("{port}", str(port)).replace("{host}", host).encode("latin-1"))
            elif "repeat" in step:
                block = step["repeat"].encode("latin-1")
                for _ in range(step["times"]):
                    conn.sendall(block)
            elif "drip" in step:
                for byte in step["drip"].encode("latin-1"):
                    time.sleep(step["ms"] / 1000.0)
                    conn.sendall(bytes([byte]))
            elif "sleep" in step:
                time.sleep(step["sleep"] / 1000.0)
            elif "close" in step:
                break
            elif "reset" in step:
                conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                break
            elif "hang" in step:
                while conn.recv(65536):
                    pass
                break
    except OSError:
        pass
    finally:
        conn.close()


def main():
    address, routes_file, log_file = sys.argv[1:4]
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((address, 0))
    listener.listen(256)
    port = listener.getsockname()[1]
    print(port, flush=True)
    log_lock = threading.Lock()

    def accept_loop():
        while True:
            conn, _ = listener.accept()
            conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            threading.Thread(target=serve, args=(conn, port, routes_file, log_file, log_lock), daemon=True).start()

    threading.Thread(target=accept_loop, daemon=True).start()
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main()
