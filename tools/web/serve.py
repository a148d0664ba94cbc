#!/usr/bin/env python3
"""Serves the browser build on 127.0.0.1 as a real server should: each file in the best form the
browser takes (FILE.br with Content-Encoding br, else FILE.gz with gzip, both made by the build),
byte ranges of the plain file (a cut download goes on from where it stopped), ETags, and
WebAssembly as application/wasm (which lets the page compile it while it arrives).
    serve.py DIR PORT [LOG]   (LOG: a line per response: status, path, bytes sent, encoding)"""
import email.utils
import http.server
import os
import re
import sys
import urllib.parse

directory, port = os.path.abspath(sys.argv[1]), int(sys.argv[2])
log = open(sys.argv[3], "a", buffering=1) if len(sys.argv) > 3 else None
TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
         ".webmanifest": "application/manifest+json", ".png": "image/png",
         ".svg": "image/svg+xml", ".json": "application/json"}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_HEAD(self):
        self.answer(False)

    def do_GET(self):
        self.answer(True)

    def done(self, status, path, sent, encoding):
        if log:
            log.write(f"{status} {path} {sent} {encoding or '-'}\n")

    def answer(self, body):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if path.endswith("/"):
            path += "index.html"
        file = os.path.realpath(os.path.join(directory, path.lstrip("/")))
        if not file.startswith(directory + os.sep) or not os.path.isfile(file):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            self.done(404, path, 0, None)
            return
        st = os.stat(file)
        etag = f'"{st.st_size:x}-{int(st.st_mtime_ns):x}"'
        headers = {"Content-Type": TYPES.get(os.path.splitext(file)[1], "application/octet-stream"),
                   "ETag": etag, "Cache-Control": "no-cache", "Vary": "Accept-Encoding",
                   "Last-Modified": email.utils.formatdate(st.st_mtime, usegmt=True)}
        if self.headers.get("If-None-Match") == etag:
            self.send_response(304)
            for k, v in headers.items():
                self.send_header(k, v)
            self.end_headers()
            self.done(304, path, 0, None)
            return
        accepted = self.headers.get("Accept-Encoding", "")
        ranged = re.match(r"bytes=(\d+)-$", self.headers.get("Range", ""))
        if ranged and self.headers.get("If-Range", etag) != etag:
            ranged = None
        send, encoding, start = file, None, 0
        if not ranged:
            for codec, ext in (("br", ".br"), ("gzip", ".gz")):
                if re.search(r"\b" + codec + r"\b", accepted) and os.path.isfile(file + ext) \
                        and os.path.getmtime(file + ext) >= st.st_mtime:
                    send, encoding = file + ext, codec
                    break
        size = os.path.getsize(send)
        if ranged and int(ranged.group(1)) < size:
            start = int(ranged.group(1))
        status = 206 if start else 200
        self.send_response(status)
        for k, v in headers.items():
            self.send_header(k, v)
        if encoding:
            self.send_header("Content-Encoding", encoding)
        else:
            self.send_header("Accept-Ranges", "bytes")
        if start:
            self.send_header("Content-Range", f"bytes {start}-{size - 1}/{size}")
        self.send_header("Content-Length", str(size - start))
        self.end_headers()
        sent = 0
        if body:
            with open(send, "rb") as f:
                f.seek(start)
                while chunk := f.read(1 << 16):
                    self.wfile.write(chunk)
                    sent += len(chunk)
        self.done(status, path, sent, encoding)

    def log_message(self, *args):
        pass


if __name__ == "__main__":
    print(f"Quorvel in a browser: http://127.0.0.1:{port}/  (Ctrl+C stops)", flush=True)
    http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler).serve_forever()
