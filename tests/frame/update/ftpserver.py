#!/usr/bin/python3
"""An FTP server for the update tests (python3-pyftpdlib) on 127.0.0.1.

Usage: ftpserver.py <root folder> <user> <password> [--short-size] [--slow]
Prints the port on one line once it listens. With --short-size the server
announces every service pack (sp*.exe) 1000 bytes larger than it is, so a
download ends short of the listed size. With --slow it sends a service pack
at about 2 bytes a second."""
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

root, user, password = sys.argv[1:4]
short = "--short-size" in sys.argv[4:]
slow = "--slow" in sys.argv[4:]

authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elr")


class Handler(FTPHandler):
    def ftp_SIZE(self, path):
        if short and path.lower().rsplit("/", 1)[-1].startswith("sp"):
            self.respond("213 %d" % (os.path.getsize(path) + 1000))
            return
        return super().ftp_SIZE(path)


class Data(ThrottledDTPHandler):
    """Sends at full speed, a service pack at 2 bytes a second with --slow."""

    def push_with_producer(self, producer):
        sent = getattr(self, "file_obj", None)
        if slow and sent is not None and os.path.basename(sent.name).lower().startswith("sp"):
            self.write_limit = 2
            self.ac_out_buffer_size = 2
        super().push_with_producer(producer)


Handler.dtp_handler = Data
Handler.authorizer = authorizer
Handler.banner = "Testserver"
server = FTPServer(("127.0.0.1", 0), Handler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever(handle_exit=True)
