"""A scripted SOCKS 4, 4A and 5 server for the client's tests.

Usage: scripted_socks_server.py SCRIPT_FILE LOG_FILE

Listens on 127.0.0.1 at a free port and prints the port on its first line of output. For every
connection it reads the client's messages of the handshake, appends each (as text, one byte per
character) to LOG_FILE as one JSON line, and answers as SCRIPT_FILE (a JSON object) says:
  "method": TEXT     SOCKS 5 method reply (default: version 5, no authentication)
  "auth": TEXT       reply to the user name and password (default: success)
  "reply": TEXT      reply to the connect request (default: success)
  "after": TEXT      bytes sent right behind the reply, in the same write
  "close_at": STAGE  close without answering at "greeting", "auth" or "request"
  "relay": true      after a successful reply, connect to the target and relay both ways
Stops when its standard input closes.
"""

import json
import os
import socket
import sys
import threading

SOCKS4_OK = "\x00\x5a\x00\x00\x00\x00\x00\x00"
SOCKS5_OK = "\x05\x00\x00\x01\x7f\x00\x00\x01\x00\x00"


def recv_exact(conn, count):
    data = b""
    while len(data) < count:
        chunk = conn.recv(count - len(data))
        if not chunk:
            raise ConnectionError("closed")
        data += chunk
    return data


def recv_until_nul(conn):
    data = b""
    while not data.endswith(b"\x00"):
        data += recv_exact(conn, 1)
    return data


def relay(a, b):
    def pump(src, dst):
        try:
            while True:
                chunk = src.recv(65536)
                if not chunk:
                    break
                dst.sendall(chunk)
        except OSError:
            pass
        finally:
            for s in (src, dst):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    t = threading.Thread(target=pump, args=(b, a), daemon=True)
    t.start()
    pump(a, b)
    t.join()


def serve(conn, script, log):
    def record(data):
        log(data.decode("latin-1"))

    def send(text):
        conn.sendall(text.encode("latin-1"))

    try:
        version = recv_exact(conn, 1)
        if version == b"\x05":
            head = recv_exact(conn, 1)
            methods = recv_exact(conn, head[0])
            record(version + head + methods)
            if script.get("close_at") == "greeting":
                return
            send(script.get("method", "\x05\x00"))
            if script.get("method", "\x05\x00")[1:2] == "\x02":
                ver_len = recv_exact(conn, 2)
                user = recv_exact(conn, ver_len[1])
                plen = recv_exact(conn, 1)
                password = recv_exact(conn, plen[0])
                record(ver_len + user + plen + password)
                if script.get("close_at") == "auth":
                    return
                send(script.get("auth", "\x01\x00"))
            head = recv_exact(conn, 4)
            if head[3] == 1:
                addr = recv_exact(conn, 4)
                host = socket.inet_ntoa(addr)
            elif head[3] == 3:
                n = recv_exact(conn, 1)
                addr = n + recv_exact(conn, n[0])
                host = addr[1:].decode("latin-1")
            else:
                addr = recv_exact(conn, 16)
                host = socket.inet_ntop(socket.AF_INET6, addr)
            port_bytes = recv_exact(conn, 2)
            record(head + addr + port_bytes)
            ok = SOCKS5_OK
        else:
            rest = recv_exact(conn, 7)
            user = recv_until_nul(conn)
            request = version + rest + user
            host = socket.inet_ntoa(rest[3:7])
            if rest[3:6] == b"\x00\x00\x00" and rest[6] != 0:
                name = recv_until_nul(conn)
                request += name
                host = name[:-1].decode("latin-1")
            port_bytes = rest[1:3]
            record(request)
            ok = SOCKS4_OK
        if script.get("close_at") == "request":
            return
        reply = script.get("reply", ok)
        send(reply + script.get("after", ""))
        if script.get("relay") and reply == ok:
            target = socket.create_connection((host, int.from_bytes(port_bytes, "big")))
            relay(conn, target)
        else:
            # End the connection cleanly: whatever the client still sends is read, never reset.
            conn.shutdown(socket.SHUT_WR)
            while conn.recv(65536):
                pass
    except OSError:
        pass
    finally:
        conn.close()


def main():
    script_file, log_file = sys.argv[1:3]
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    print(listener.getsockname()[1], flush=True)
    lock = threading.Lock()

    def log(text):
        with lock, open(log_file, "a", encoding="utf-8") as f:
            f.write(json.dumps(text) + "\n")

    def accept_loop():
        while True:
            conn, _ = listener.accept()
            with open(script_file, encoding="utf-8") as f:
                script = json.load(f)
            threading.Thread(target=serve, args=(conn, script, log), daemon=True).start()

    threading.Thread(target=accept_loop, daemon=True).start()
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main()
