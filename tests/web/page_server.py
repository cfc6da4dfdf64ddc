"""Serves a folder on 127.0.0.1 for the browser tests, as Python's http.server does but
with nothing kept in the browser's HTTP cache (every load of the page comes from this
server or from the page's own offline copy); with --slow, each file in pieces of
16 KiB a few milliseconds apart, as over a slow network.
Usage: page_server.py PORT FOLDER [--slow]
"""
import functools
import http.server
import sys
import time

PIECE = 16 * 1024
PAUSE_S = 0.005


class PageHandler(http.server.SimpleHTTPRequestHandler):
    slow = False

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def copyfile(self, source, outputfile):
        if not self.slow:
            super().copyfile(source, outputfile)
            return
        while True:
            piece = source.read(PIECE)
            if not piece:
                return
            outputfile.write(piece)
            outputfile.flush()
            time.sleep(PAUSE_S)

    def log_message(self, *args):
        pass


if __name__ == "__main__":
    PageHandler.slow = "--slow" in sys.argv[3:]
    handler = functools.partial(PageHandler, directory=sys.argv[2])
    http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), handler).serve_forever()
