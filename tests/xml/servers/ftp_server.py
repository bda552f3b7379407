"""Loopback FTP server for the XML library's FTP loads and saves.

Usage: ftp_server.py HOME. User "reader", password "secret", full rights on HOME. Prints "PORT <n>"."""
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

logging.disable(logging.CRITICAL)
authorizer = DummyAuthorizer()
authorizer.add_user("reader", "secret", sys.argv[1], perm="elradfmw")
handler = FTPHandler
handler.authorizer = authorizer
handler.auth_failed_timeout = 0.01
server = FTPServer(("127.0.0.1", 0), handler)
print("PORT", server.address[1], flush=True)
server.serve_forever()
