#!/usr/bin/env python3
"""Project server for the tests: HTTPS on 127.0.0.1, answers from a fixture, records every request.

Started by the tests (see tests/TestServer.h). It makes its own certificate authority and server
certificate with openssl in its work folder, listens on a free port and prints "READY <port>".
It is then driven through standard input, one JSON command per line, and answers each command
with one JSON line on standard output:

  {"cmd": "requests"}                 -> {"requests": [recorded request, ...]}
  {"cmd": "clear"}                    forget the recorded requests
  {"cmd": "reply", "endpoint": name, "reply": {...}[, "match": {param: value}][, "times": n]}
                                      answer this endpoint so from now on (n times, when given)
  {"cmd": "reset"}                    drop the replies set with "reply" and the recorded requests
  {"cmd": "fixture", "path": file}    serve another fixture file from now on
  {"cmd": "quit"}

The server stops when its standard input closes, so a test that dies leaves nothing running.

Fixture (one JSON file; a whole project can be served from it):

  {
    "account": {"user": "...", "password": "..."},   Basic credentials every service call needs
    "endpoints": {name: reply or handler data, ...}, keyed by the endpoint's name ("ver", "relNodes")
    "files": {"/some/path": reply, ...}               plain paths outside the service bases
  }

An endpoint is the last path element under "/<system>/services/<app>/" or "/<system>/API/"; the
rescue list "/<system>/rescue/rescue.json" is the endpoint "rescue". <system> is "tessa" or
"tessadev" and is recorded, so a test sees which server a client chose.

A reply is an object: "status" (200), "json" (sent as JSON), "body" (text), "body_b64" (bytes),
"content_type", "headers", "delay" (seconds before answering), "stall" (send the headers and a
few bytes, then nothing), "truncate" (announce more than the body, send it, close),
"chunks" (texts sent one by one with a pause, to split the body),
"location" (a redirect target, with status 302 unless given), "auth" (false: no credentials
needed). "{server}" in a text is replaced by this server's address (https://127.0.0.1:<port>).
An endpoint entry may also be {"by": param, "replies": {value: reply}, "default": reply}
to answer by the value of one query parameter. Endpoints that need more than a fixed reply get a
handler in HANDLERS.
"""

import argparse
import base64
import json
import os
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def make_certificates(folder):
    """A certificate authority for this run and a certificate for 127.0.0.1 and localhost."""
    ca_key = os.path.join(folder, "ca.key")
    ca_pem = os.path.join(folder, "ca.pem")
    key = os.path.join(folder, "server.key")
    csr = os.path.join(folder, "server.csr")
    pem = os.path.join(folder, "server.pem")
    ext = os.path.join(folder, "server.ext")
    if os.path.exists(pem):
        return pem, key

    def run(*args):
        subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run("req", "-x509", *ec, "-keyout", ca_key, "-out", ca_pem, "-days", "2",
        "-subj", "/CN=Test authority %d" % os.getpid(),
        "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("req", *ec, "-keyout", key, "-out", csr, "-subj", "/CN=127.0.0.1")
    with open(ext, "w") as f:
        f.write("basicConstraints=CA:FALSE\n"
                "keyUsage=critical,digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\n"
                "subjectAltName=IP:127.0.0.1,DNS:localhost\n")
    run("x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key, "-CAcreateserial",
        "-out", pem, "-days", "2", "-extfile", ext)
    return pem, key


class State:
    def __init__(self, fixture_path):
        self.lock = threading.Lock()
        self.requests = []
        self.overrides = []  # [endpoint, match, reply, times left or None]
        self.stop = threading.Event()
        self.load(fixture_path)

    def load(self, path):
        with open(path, encoding="utf-8") as f:
            self.fixture = json.load(f)


def endpoint_of(path):
    """(system, base, endpoint) of a service address, or None for any other path."""
    parts = path.strip("/").split("/")
    if len(parts) >= 2 and parts[0] in ("tessa", "tessadev"):
        if len(parts) == 4 and parts[1] == "services":
            return parts[0], "services", parts[3]
        if len(parts) == 3 and parts[1] == "API":
            return parts[0], "API", parts[2]
        if parts[1:] == ["rescue", "rescue.json"]:
            return parts[0], "rescue", "rescue"
    return None


def static_reply(entry, params):
    if entry is None:
        return None
    if "by" in entry:
        value = params.get(entry["by"])
        return entry.get("replies", {}).get(value, entry.get("default"))
    return entry


# Endpoints that need more than a fixed reply: name -> function(fixture, params) -> reply.
# Project data served from the fixture goes here as later work needs it.
HANDLERS = {}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "TestProjectServer"

    def log_message(self, fmt, *args):
        pass

    def setup(self):
        try:
            self.request.do_handshake()
        except (ssl.SSLError, OSError):
            # A client that refuses our certificate: nothing to answer.
            self.request.close()
            raise
        super().setup()

    def do_GET(self):
        self.answer()

    def do_POST(self):
        self.answer()

    def do_PUT(self):
        self.answer()

    def do_DELETE(self):
        self.answer()

    def do_HEAD(self):
        self.answer()

    def answer(self):
        state = self.server.state
        url = urllib.parse.urlsplit(self.path)
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        pairs = urllib.parse.parse_qsl(url.query, keep_blank_values=True)
        params = dict(pairs)
        where = endpoint_of(url.path)
        record = {
            "method": self.command,
            "path": url.path,
            "query": url.query,
            "params": [list(p) for p in pairs],
            "headers": {k.lower(): v for k, v in self.headers.items()},
            "body": body.decode("utf-8", "replace"),
            "body_size": len(body),
            "system": where[0] if where else "",
            "base": where[1] if where else "",
            "endpoint": where[2] if where else "",
        }
        with state.lock:
            state.requests.append(record)
            fixture = state.fixture
            reply = self.pick_override(state, record["endpoint"] or url.path, params)

        if reply is None:
            if where:
                name = where[2]
                if name in HANDLERS:
                    reply = HANDLERS[name](fixture, params)
                else:
                    reply = static_reply(fixture.get("endpoints", {}).get(name), params)
            else:
                reply = fixture.get("files", {}).get(url.path)
        if reply is None:
            reply = {"status": 404, "body": "<html><body>Not found</body></html>", "content_type": "text/html"}

        needs_auth = reply.get("auth", where is not None)
        if needs_auth and not self.authorised(fixture):
            self.send(401, b"Unauthorized", "text/plain", {"WWW-Authenticate": 'Basic realm="tessa"'})
            return
        self.reply(reply)

    def pick_override(self, state, endpoint, params):
        for item in state.overrides:
            name, match, reply, times = item
            if name != endpoint:
                continue
            if any(params.get(k) != v for k, v in match.items()):
                continue
            if times is not None:
                if times <= 0:
                    continue
                item[3] = times - 1
            return reply
        return None

    def authorised(self, fixture):
        account = fixture.get("account")
        if not account:
            return True
        expected = "%s:%s" % (account["user"], account["password"])
        got = self.headers.get("Authorization", "")
        if not got.startswith("Basic "):
            return False
        try:
            return base64.b64decode(got[6:]).decode("latin-1") == expected
        except ValueError:
            return False

    def reply(self, reply):
        state = self.server.state
        if reply.get("delay"):
            state.stop.wait(float(reply["delay"]))
        status = int(reply.get("status", 302 if "location" in reply else 200))
        headers = dict(reply.get("headers", {}))
        if "location" in reply:
            headers["Location"] = reply["location"].replace("{server}", self.server.address)
        if "json" in reply:
            data = json.dumps(reply["json"], ensure_ascii=False).replace("{server}", self.server.address).encode("utf-8")
            ctype = "application/json"
        elif "body_b64" in reply:
            data = base64.b64decode(reply["body_b64"])
            ctype = "application/octet-stream"
        elif "chunks" in reply:
            data = None
            ctype = "application/json"
        else:
            data = reply.get("body", "").replace("{server}", self.server.address).encode("utf-8")
            ctype = "text/plain"
        ctype = reply.get("content_type", ctype)

        if reply.get("truncate"):
            headers["Content-Length"] = str(len(data) + 1000)
            self.send_head(status, ctype, headers)
            self.wfile.write(data)
            self.wfile.flush()
            self.close_connection = True
            return
        if reply.get("stall"):
            headers["Content-Length"] = str(len(data) + 1000)
            self.send_head(status, ctype, headers)
            self.wfile.write(data[:10])
            self.wfile.flush()
            state.stop.wait(120)
            self.close_connection = True
            return
        if data is None:
            chunks = [c.encode("latin-1") if isinstance(c, str) else base64.b64decode(c["b64"])
                      for c in reply["chunks"]]
            headers["Content-Length"] = str(sum(len(c) for c in chunks))
            self.send_head(status, ctype, headers)
            for c in chunks:
                self.wfile.write(c)
                self.wfile.flush()
                time.sleep(0.05)
            return
        self.send(status, data, ctype, headers)

    def send_head(self, status, ctype, headers):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        for k, v in headers.items():
            self.send_header(k, v)
        self.end_headers()

    def send(self, status, data, ctype, headers):
        headers = dict(headers)
        headers["Content-Length"] = str(len(data))
        self.send_head(status, ctype, headers)
        if self.command != "HEAD":
            self.wfile.write(data)


def serve_commands(state, server):
    out = sys.stdout
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        try:
            cmd = json.loads(line)
            name = cmd.get("cmd")
            with state.lock:
                if name == "requests":
                    answer = {"requests": list(state.requests)}
                elif name == "clear":
                    state.requests.clear()
                    answer = {"ok": True}
                elif name == "reply":
                    state.overrides.insert(0, [cmd["endpoint"], cmd.get("match", {}), cmd["reply"],
                                               cmd.get("times")])
                    answer = {"ok": True}
                elif name == "reset":
                    state.overrides.clear()
                    state.requests.clear()
                    answer = {"ok": True}
                elif name == "fixture":
                    state.load(cmd["path"])
                    answer = {"ok": True}
                elif name == "quit":
                    break
                else:
                    answer = {"error": "unknown command"}
        except (ValueError, KeyError, OSError) as e:
            answer = {"error": str(e)}
        out.write(json.dumps(answer) + "\n")
        out.flush()
    state.stop.set()
    server.shutdown()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fixture", required=True)
    parser.add_argument("--workdir", required=True)
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()

    cert, key = make_certificates(args.workdir)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)

    state = State(args.fixture)
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    server.state = state
    server.address = "https://127.0.0.1:%d" % server.server_address[1]
    # A refused handshake is what some tests want: keep it out of the log.
    server.handle_error = lambda request, client: None
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    threading.Thread(target=serve_commands, args=(state, server), daemon=True).start()
    sys.stdout.write("READY %d\n" % server.server_address[1])
    sys.stdout.flush()
    server.serve_forever(poll_interval=0.1)


if __name__ == "__main__":
    main()
