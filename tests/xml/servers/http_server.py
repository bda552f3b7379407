"""Loopback HTTP server for the XML library's remote loads.

Prints "PORT <n>" once listening on 127.0.0.1; each path answers one way (see ROUTES)."""
import http.server
import sys
import time


def send(handler, status, body, headers=()):
    handler.send_response(status)
    for name, value in headers:
        handler.send_header(name, value)
    if not any(name == "Content-Length" for name, _ in headers):
        handler.send_header("Content-Length", str(len(body)))
    handler.end_headers()
    handler.wfile.write(body)


def slow(handler):
    handler.send_response(200)
    handler.send_header("Content-Length", "23")
    handler.end_headers()
    for part in (b"<a>", b"slow", b" and ", b"steady", b"</a>", b" "):
        handler.wfile.write(part)
        handler.wfile.flush()
        time.sleep(0.1)


def drip(handler):
    """Promises a small document and sends it one byte every tenth of a second."""
    body = b"<a>" + b"d" * 20 + b"</a>"
    handler.send_response(200)
    handler.send_header("Content-Length", str(len(body)))
    handler.end_headers()
    try:
        for byte in body:
            handler.wfile.write(bytes([byte]))
            handler.wfile.flush()
            time.sleep(0.1)
    except OSError:
        pass


def flood(handler, announce):
    """Sends a well-formed document of 4 MB, with or without its length in the header."""
    body = b"<a>" + b"f" * (4 << 20) + b"</a>"
    handler.send_response(200)
    if announce:
        handler.send_header("Content-Length", str(len(body)))
    handler.end_headers()
    try:
        handler.wfile.write(body)
    except OSError:
        pass


ROUTES = {
    "/drip.xml": drip,
    "/flood.xml": lambda h: flood(h, True),
    "/flood-unannounced.xml": lambda h: flood(h, False),
    "/ok.xml": lambda h: send(h, 200, b"<a>ok</a>"),
    "/says-404.xml": lambda h: send(h, 200, b"<a>404 Not Found is only text</a>"),
    "/missing.xml": lambda h: send(h, 404, b"<html>404 Not Found</html>"),
    "/error.xml": lambda h: send(h, 500, b"<a>server error</a>"),
    "/redirect.xml": lambda h: send(h, 302, b"", [("Location", "/ok.xml")]),
    "/empty.xml": lambda h: send(h, 200, b""),
    "/short.xml": lambda h: send(h, 200, b"<a>cut", [("Content-Length", "100")]),
    "/slow.xml": slow,
    "/sub/doc.xml": lambda h: send(h, 200, b"<!DOCTYPE a SYSTEM '/root.dtd'><a>&e;</a>"),
    "/root.dtd": lambda h: send(h, 200, b"<!ENTITY e 'from the root'>"),
}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def do_GET(self):
        if self.path.startswith("/long/") and len(self.path) > 3000:
            send(self, 200, b"<a>long path kept</a>")
            return
        route = ROUTES.get(self.path)
        if route is None:
            send(self, 404, b"no such path")
        else:
            route(self)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print("PORT", server.server_address[1], flush=True)
server.serve_forever()
