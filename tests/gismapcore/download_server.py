#!/usr/bin/env python3
"""Small HTTP and HTTPS server for the download manager tests.

Binds to 127.0.0.1 on free ports and prints "HTTP <port>" (and "HTTPS <port>" when a certificate
and key are given) on one line each, then serves until its standard input closes.
"""
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlparse


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def reply(self, status, body=b"", headers=None):
        self.send_response(status)
        for key, value in (headers or {}).items():
            self.send_header(key, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def stream(self, size, framing, content_type):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        if framing == "chunked":
            self.send_header("Transfer-Encoding", "chunked")
        elif framing == "close":
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(size))
        self.end_headers()
        block = b"x" * 65536
        left = size
        try:
            while left > 0:
                part = block[:min(left, len(block))]
                if framing == "chunked":
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
                else:
                    self.wfile.write(part)
                left -= len(part)
            if framing == "chunked":
                self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()
        except OSError:
            # The client ended the request: it may.
            self.close_connection = True

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def handle_any(self):
        url = urlparse(self.path)
        query = parse_qs(url.query)
        body = self.read_body()
        if url.path == "/echo-ua":
            self.reply(200, (self.headers.get("User-Agent") or "").encode())
        elif url.path == "/echo":
            text = "%s|%s|%s" % (self.command, self.headers.get("Content-Type") or "", body.decode())
            self.reply(200, text.encode())
        elif url.path == "/redirect":
            self.reply(302, b"", {"Location": "/target"})
        elif url.path == "/redirect-nowhere":
            self.reply(302)
        elif url.path == "/target":
            self.reply(200, b"target")
        elif url.path == "/not-modified":
            self.send_response(304)
            self.end_headers()
        elif url.path == "/bytes":
            self.reply(200, b"x" * int(query.get("n", ["0"])[0]))
        elif url.path == "/silent":
            # Reads the request and never answers.
            time.sleep(60)
            self.close_connection = True
        elif url.path == "/trickle":
            # Slow but alive: one byte of "alive" every 0.2 s.
            body = b"alive"
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.flush()
            for i in range(len(body)):
                time.sleep(0.2)
                self.wfile.write(body[i:i + 1])
                self.wfile.flush()
        elif url.path == "/stream":
            # n bytes written in blocks, never held whole; framing "length" (default), "chunked" or
            # "close" (no length, the body ends with the connection).
            self.stream(int(query.get("n", ["0"])[0]), query.get("framing", ["length"])[0],
                        query.get("type", ["application/json"])[0])
        elif url.path == "/drip":
            # n bytes, one every "every" seconds, the length announced.
            n = int(query.get("n", ["0"])[0])
            every = float(query.get("every", ["1"])[0])
            self.send_response(200)
            self.send_header("Content-Type", query.get("type", ["application/json"])[0])
            self.send_header("Content-Length", str(n))
            self.end_headers()
            self.wfile.flush()
            try:
                for _ in range(n):
                    time.sleep(every)
                    self.wfile.write(b"x")
                    self.wfile.flush()
            except OSError:
                pass
            self.close_connection = True
        elif url.path == "/auth":
            # user "surveyor", password "s3cret"
            if self.headers.get("Authorization") == "Basic c3VydmV5b3I6czNjcmV0":
                self.reply(200, b"welcome")
            else:
                self.reply(401, b"", {"WWW-Authenticate": 'Basic realm="test"'})
        else:
            self.reply(404, b"missing")

    do_GET = handle_any
    do_POST = handle_any
    do_PUT = handle_any
    do_HEAD = handle_any
    do_DELETE = handle_any


def serve(server):
    threading.Thread(target=server.serve_forever, daemon=True).start()


def main():
    http = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    serve(http)
    print("HTTP %d" % http.server_address[1], flush=True)
    if len(sys.argv) == 3:
        https = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[1], sys.argv[2])
        https.socket = context.wrap_socket(https.socket, server_side=True)
        serve(https)
        print("HTTPS %d" % https.server_address[1], flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
