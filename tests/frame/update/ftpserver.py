#!/usr/bin/python3
"""An FTP server for the update tests (python3-pyftpdlib) on 127.0.0.1.

Usage: ftpserver.py <root folder> <user> <password> [--short-size]
Prints the port on one line once it listens. With --short-size the server
announces every service pack (sp*.exe) 1000 bytes larger than it is, so a
download ends short of the listed size."""
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

root, user, password = sys.argv[1:4]
short = "--short-size" in sys.argv[4:]

authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elr")


class Handler(FTPHandler):
    def ftp_SIZE(self, path):
        if short and path.lower().rsplit("/", 1)[-1].startswith("sp"):
            import os
            self.respond("213 %d" % (os.path.getsize(path) + 1000))
            return
        return super().ftp_SIZE(path)


Handler.authorizer = authorizer
Handler.banner = "Testserver"
server = FTPServer(("127.0.0.1", 0), Handler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever(handle_exit=True)
