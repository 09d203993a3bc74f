#!/usr/bin/env python3
"""Serves the web build's folder for a browser: make web-serve.

  scripts/serve-web.py [--bind ADDRESS] [--port PORT] FOLDER

Plain files with the MIME types a browser needs (application/wasm for the .wasm, so that it is
compiled while it downloads) and no caching by the browser's HTTP cache (the page's service
worker keeps its own). Binds 127.0.0.1 unless told otherwise.
"""

import argparse
import functools
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
        ".webmanifest": "application/manifest+json",
        ".json": "application/json",
        ".png": "image/png",
        ".svg": "image/svg+xml",
    }

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("folder")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.folder, "swayshot.wasm")):
        sys.exit(f"serve-web: {args.folder} holds no swayshot.wasm: run make web first")
    handler = functools.partial(Handler, directory=args.folder)
    with http.server.ThreadingHTTPServer((args.bind, args.port), handler) as server:
        print(f"serving {args.folder} at http://{args.bind}:{args.port}/ (Ctrl-C stops)", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
