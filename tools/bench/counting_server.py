#!/usr/bin/env python3
"""A static file server on 127.0.0.1 that logs each response: status, path and body bytes, so a
benchmark can add up what a page really downloaded (its service worker's requests included).
    counting_server.py DIR PORT LOG"""
import functools
import http.server
import sys

directory, port, log = sys.argv[1], int(sys.argv[2]), open(sys.argv[3], "a", buffering=1)


class Handler(http.server.SimpleHTTPRequestHandler):
    def send_head(self):
        f = super().send_head()
        size = 0
        if f is not None and hasattr(f, "fileno"):
            import os
            size = os.fstat(f.fileno()).st_size
        log.write(f"{self._status} {self.path.split('?')[0]} {size}\n")
        return f

    def send_response(self, code, message=None):
        self._status = code
        super().send_response(code, message)

    def log_message(self, *args):
        pass


http.server.ThreadingHTTPServer(("127.0.0.1", port),
                                functools.partial(Handler, directory=directory)).serve_forever()
