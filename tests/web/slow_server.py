"""Serves a folder on 127.0.0.1 as a slow network would: each file in pieces of 16 KiB,
a few milliseconds apart.
Usage: slow_server.py PORT FOLDER
"""
import functools
import http.server
import sys
import time

PIECE = 16 * 1024
PAUSE_S = 0.005


class SlowHandler(http.server.SimpleHTTPRequestHandler):
    def copyfile(self, source, outputfile):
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
    handler = functools.partial(SlowHandler, directory=sys.argv[2])
    http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), handler).serve_forever()
