"""Loopback HTTP server that serves the files of one folder (the first argument).

Prints "PORT <n>" once listening on 127.0.0.1."""
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(
    ("127.0.0.1", 0), functools.partial(Handler, directory=sys.argv[1]))
print("PORT", server.server_address[1], flush=True)
server.serve_forever()
