#!/usr/bin/python3
"""An HTTP proxy for the update tests on 127.0.0.1 that fetches ftp:// URLs
for its clients, as proxies such as Squid do: HEAD answers a file's size (or
that a folder exists), GET its bytes (the asked Range of them), and a file
or folder the FTP server does not have is 404.

Usage: httpproxy.py
Prints its port on one line once it listens, then one line per request it
served: the method and the URL without user and password
("HEAD ftp://127.0.0.1:2121/cv6/service/version.dat")."""
import ftplib
import re
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Proxy(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, data=b"", length=None, extra=()):
        self.send_response(status)
        self.send_header("Content-Length", str(len(data) if length is None else length))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def serve(self):
        url = urllib.parse.urlsplit(self.path)
        print(self.command, "ftp://%s:%s%s" % (url.hostname, url.port, url.path), flush=True)
        if url.scheme != "ftp":
            return self.reply(501)
        path = urllib.parse.unquote(url.path) or "/"
        ftp = ftplib.FTP()
        try:
            ftp.connect(url.hostname, url.port or 21, timeout=10)
            ftp.login(urllib.parse.unquote(url.username or "anonymous"), urllib.parse.unquote(url.password or ""))
        except ftplib.error_perm:
            return self.reply(401)
        except OSError:
            return self.reply(502)
        try:
            if path.endswith("/"):
                ftp.cwd(path)
                return self.reply(200)
            ftp.voidcmd("TYPE I")
            size = ftp.size(path)
            if self.command == "HEAD":
                return self.reply(200, length=size)
            data = bytearray()
            ftp.retrbinary("RETR " + path, data.extend)
            wanted = re.fullmatch(r"bytes=(\d+)-(\d*)", self.headers.get("Range", ""))
            if wanted:
                first = int(wanted.group(1))
                last = int(wanted.group(2)) if wanted.group(2) else len(data) - 1
                part = bytes(data[first:last + 1])
                return self.reply(206, part, extra=[("Content-Range", "bytes %d-%d/%d" % (first, first + len(part) - 1, len(data)))])
            return self.reply(200, bytes(data))
        except ftplib.error_perm:
            return self.reply(404)
        finally:
            ftp.close()

    do_GET = serve
    do_HEAD = serve


server = ThreadingHTTPServer(("127.0.0.1", 0), Proxy)
print(server.server_address[1], flush=True)
server.serve_forever()
