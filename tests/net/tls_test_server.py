#!/usr/bin/env python3
"""HTTPS test server on loopback ports, one per certificate made by make_test_pki.sh.

Usage: tls_test_server.py PKI_DIR

Writes PKI_DIR/ports.json with the port of each listener, then serves until its standard input
closes:
  good, expired, wronghost, untrusted  TLS with that certificate
  abort                                reads the client's first bytes and closes mid-handshake
  stall                                reads the client's bytes and never answers
  plain                                plain HTTP

Every HTTP listener answers a GET for "/redirect?to=URL" with 302 and that location, a GET for
"/big?n=N" with N bytes of a repeating pattern, and anything else with a line naming the request
line, the Host field, "tls:" with the name the client sent as SNI (or "plain"), and the names of
the other header fields. The answer has no length: the body ends at close.
"""
import json
import os
import socket
import ssl
import sys
import threading

MAX_HEADER = 65536


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data and len(data) < MAX_HEADER:
        chunk = conn.recv(4096)
        if not chunk:
            break
        data += chunk
    return data.decode("latin-1")


def answer(request, sni):
    lines = request.split("\r\n")
    request_line = lines[0]
    fields = [line.split(":", 1)[0].strip().lower() for line in lines[1:] if ":" in line]
    host = next((line[5:].strip() for line in lines[1:] if line.lower().startswith("host:")), "")
    parts = request_line.split(" ")
    target = parts[1] if len(parts) > 1 else "/"
    if target.startswith("/redirect?to="):
        location = target[len("/redirect?to="):]
        return ("HTTP/1.0 302 Found\r\nLocation: %s\r\n\r\n" % location).encode("latin-1")
    if target.startswith("/big?n="):
        size = int(target[len("/big?n="):])
        pattern = b"0123456789abcdefghijklmnopqrstuvwxyz\n"
        body = (pattern * (size // len(pattern) + 1))[:size]
        return b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body
    others = ",".join(name for name in fields if name != "host")
    body = "%s|%s|%s|%s" % (request_line, host, "plain" if sni is None else "tls:" + sni, others)
    return ("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body).encode("latin-1")


def serve_http(conn, context):
    try:
        sni = None
        if context is not None:
            conn = context.wrap_socket(conn, server_side=True)
            sni = getattr(conn, "sni", None) or ""
        conn.sendall(answer(read_request(conn), sni))
    except (OSError, ssl.SSLError):
        pass  # clients that refuse the certificate end the handshake; that is what the tests want
    finally:
        conn.close()


def serve_abort(conn, _context):
    try:
        conn.recv(4096)
    except OSError:
        pass
    conn.close()


def serve_stall(conn, _context):
    try:
        while conn.recv(4096):
            pass
    except OSError:
        pass
    conn.close()


def listen(handler, context):
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(128)

    def accept_loop():
        while True:
            conn, _ = server.accept()
            conn.settimeout(10)
            threading.Thread(target=handler, args=(conn, context), daemon=True).start()

    threading.Thread(target=accept_loop, daemon=True).start()
    return server.getsockname()[1]


def tls_context(pki, name):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(pki, name + ".pem"), os.path.join(pki, name + ".key"))

    def remember_sni(tls_socket, server_name, _context):
        tls_socket.sni = server_name

    context.sni_callback = remember_sni
    return context


def main():
    pki = sys.argv[1]
    ports = {name: listen(serve_http, tls_context(pki, name))
             for name in ("good", "expired", "wronghost", "untrusted")}
    ports["abort"] = listen(serve_abort, None)
    ports["stall"] = listen(serve_stall, None)
    ports["plain"] = listen(serve_http, None)
    with open(os.path.join(pki, "ports.json.tmp"), "w") as out:
        json.dump(ports, out)
    os.rename(os.path.join(pki, "ports.json.tmp"), os.path.join(pki, "ports.json"))
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main()
