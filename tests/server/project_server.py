#!/usr/bin/env python3
"""Project server for the tests: HTTPS on 127.0.0.1, a peer that keeps the projects' state, records every
request.

Started by the tests (see tests/TestServer.h). It makes its own certificate authority and server
certificate with openssl in its work folder, listens on a free port and prints "READY <port>".
It is then driven through standard input, one JSON command per line, and answers each command
with one JSON line on standard output:

  {"cmd": "requests"}                 -> {"requests": [recorded request, ...]}
  {"cmd": "clear"}                    forget the recorded requests
  {"cmd": "reply", "endpoint": name, "reply": {...}[, "match": {param: value}][, "times": n]}
                                      answer this endpoint so from now on (n times, when given)
  {"cmd": "reset"}                    drop the replies set with "reply", the recorded requests and
                                      what the clients uploaded or the tests changed: the projects
                                      start again from the fixture, and so does the clock
  {"cmd": "fixture", "path": file}    serve another fixture file from now on (its projects and clock)
  {"cmd": "generate", ...}            a large generated project (see project_records.py)
  {"cmd": "change", ...}              change a project's row between two synchronisations, with a new
                                      master time (see change_sets.py)
  {"cmd": "clock"}                    -> {"now": time}, the time syncTime answers (server_clock.py)
  {"cmd": "quit"}

The server stops when its standard input closes, so a test that dies leaves nothing running.

Fixture (one JSON file; a whole project can be served from it):

  {
    "account": {"user": "...", "password": "..."},   Basic credentials every service call needs
    "clock": "yyyyMMddHHmmss",                        where the server's clock starts (else now)
    "endpoints": {name: reply, ...},                  fixed replies, keyed by the endpoint's name
    "project": {...},                                 one whole project (below)
    "files": {"/some/path": reply, ...}               plain paths outside the service bases
  }

An endpoint is the last path element under "/<system>/services/<app>/" or "/<system>/API/"; the
rescue list "/<system>/rescue/rescue.json" is the endpoint "rescue". <system> is "tessa" or
"tessadev" and <app> the application segment ("vindo", "sister"); both are recorded, so a test
sees which server a client chose. Each endpoint of the server's index answers only on its own base
(ENDPOINT_BASES: the services base ".../services/vindo", the API base ".../API", the cadastre base
".../services/sister" for fetchPropBatch); asked on another it is not found (404), whatever reply is
set for it. Other names answer on any base.

A reply is an object: "status" (200), "json" (sent as JSON), "body" (text), "body_b64" (bytes),
"content_type", "headers", "delay" (seconds before answering), "stall" (send the headers and a
few bytes, then nothing), "truncate" (announce more than the body, send it, close; "chunked":
send the body as one chunk and close without the last chunk), "chunks" (texts sent one by one
with a pause, to split the body), "location" (a redirect target, with status 302 unless given),
"auth" (false: no credentials needed). "{server}" in a text is replaced by this server's address
(https://127.0.0.1:<port>). Huge, dripping, silent and downgrading replies, and the "ports" command,
are described in hostile_replies.py. An entry may also be {"by": param, "replies": {value: reply},
"default": reply} to answer by the value of one query parameter, or by the verb with "by": ":method".

A reply is looked for, in this order: one set with the "reply" command, the fixture's "endpoints"
entry, the handlers of accounts.py on the fixture's "accounts" and "projects", the project handlers
(PROJECT_HANDLERS), else 404. A fixed reply replaces the handler: a fixture that fixes "syncTime" or
"relNodes" is not answered from the clock or the kept records.

The project, every member optional:

  "pkid": 57                         the project the requests name ("pkid", "prj" for pniHead,
                                     "project" for uploadEdit); another pkid gets empty lists
  "project": {...}                   netProject and descrProject: {"project": ...}, its "status"
                                     as last uploaded
  "nodes", "routes", "route_details" relNodes, getRoutes, getRoutes&what=details: {"<member>": rows}
                                     in the download form; a row with "dt_master" is sent only when
                                     it is later than the request's dt_update
  "node_photos", "segment_photos"    relPhotos&what=<table>: {"photos": rows}, filtered the same way
  "photo_files": {"node/<code>": base64, "segment/<code>": base64}
                                     getPhoto&what=node|segment&code=...; the files uploaded with
                                     uploadPhoto come first (photo_store.py)
  "pni": {"pkid": 9, "dt_load": "yyyyMMddHHmmss", "route": [...], "area": [...], "civici": [...],
          "planimetria": [...]}      pniHead&prj=: {"pni": [pkid, dt_load]} ({} without a plan);
                                     pniRoute, pniArea, pniCivici, pniPlanimetria with the plan's pkid
  "parcels": [...]                   getParcels: {"parcels": rows}
  "owners": {"<parcel pkid>": [row, ...]}
                                     askOwners: {"todo": 0}; getOwners: {"owners": [{"id", "data"}]}
                                     for the asked parcels that have owners

The server keeps each project's state across requests (project_records.py): uploadEdit applies the
uploaded nodes, segments, segment details, photo records and project status, giving new rows a
server id and every changed row a master time from the server's clock (server_clock.py), which is
also what syncTime reports; later downloads send them back in the download form; a malformed body
is refused with HTTP 400 and nothing of it is applied (change_sets.py).

A request body larger than RECORDED_BODY bytes, or one that would take the bodies recorded since the
last "clear" or "reset" beyond RECORDED_TOTAL bytes, is recorded by its size and SHA-256 ("body_sha256")
only; at most RECORDED_REQUESTS requests are kept, the oldest dropped first. The credentials are checked
before a body is read: a request that needs them and lacks them is answered 401 and recorded without its
body ("body_size" 0, "body_unread" the announced length), and the body is never kept. A reply may also be
{"file": path}: a file of the server's work folder, sent in blocks.

The other uploads and loads (uploadPhoto, doBackup, initNet, uploadNet, loadNet, importNet, initPni,
uploadPni, loadPni, fetchPropBatch, editProject, closeProject, deleteProject) answer {"status": "ok"};
initNet {"id": "L<n>", "pk": n} and initPni {"pk": n} with a new n each time; importNet adds
"records", the number of the fixture project's rows of that kind. What a client sent is in the
recorded requests ("body", and "body_b64" for the exact bytes).
"""

import argparse
import base64
import collections
import hashlib
import json
import os
import ssl
import subprocess
import sys
import threading
import time
import traceback
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import accounts
import change_sets
import hostile_replies
import photo_store
import project_records
import server_clock

# Request bodies up to this size are recorded whole; larger ones (photo files) by size and digest.
RECORDED_BODY = 1 << 20
# What the recorded bodies may hold together, between two "clear" commands; later ones by size and digest.
RECORDED_TOTAL = 32 << 20
# The requests kept for the "requests" command; older ones are dropped.
RECORDED_REQUESTS = 20000
# A refused request's body is read and dropped up to this size, so that the client reads the refusal;
# beyond it the connection is closed.
DISCARDED_BODY = 1 << 20


def make_certificates(folder, ca_folder=None):
    """A certificate for 127.0.0.1 and localhost, signed by the authority of ca_folder (its "ca.pem" and
    "ca.key") or else by an authority made for this run."""
    ca_key = os.path.join(ca_folder or folder, "ca.key")
    ca_pem = os.path.join(ca_folder or folder, "ca.pem")
    key = os.path.join(folder, "server.key")
    csr = os.path.join(folder, "server.csr")
    pem = os.path.join(folder, "server.pem")
    ext = os.path.join(folder, "server.ext")
    if os.path.exists(pem):
        return pem, key

    def run(*args):
        subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    if ca_folder is None:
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
    serial = str(int.from_bytes(os.urandom(8), "big"))  # nothing written beside a kept authority
    run("x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key, "-set_serial", serial,
        "-out", pem, "-days", "2", "-extfile", ext)
    return pem, key


class State:
    def __init__(self, fixture_path, workdir):
        self.workdir = workdir
        self.lock = threading.Lock()
        self.requests = collections.deque(maxlen=RECORDED_REQUESTS)
        self.recorded_bytes = 0  # of the bodies recorded since the last "clear" or "reset"
        self.overrides = []  # [endpoint, match, reply, times left or None]
        self.stop = threading.Event()
        self.forget()
        self.load(fixture_path)

    def forget(self):
        """What the clients sent that later replies use: the projects' records, uploaded photos, load
        ids, accounts; the clock starts again."""
        self.photos = photo_store.PhotoStore(os.path.join(self.workdir, "photos"))
        self.loads = 0
        project_records.forget(self)  # made again from the fixture when next needed
        server_clock.forget(self)
        accounts.forget(self)

    def forget_requests(self):
        self.requests.clear()
        self.recorded_bytes = 0

    def record(self, record, body):
        """Keeps a request for the tests, its body whole while the bounds allow. The lock is held."""
        record["body_size"] = len(body)
        if len(body) <= RECORDED_BODY and self.recorded_bytes + len(body) <= RECORDED_TOTAL:
            self.recorded_bytes += len(body)
            record["body"] = body  # as text and base64 only when the requests are asked for
        else:
            record["body_sha256"] = hashlib.sha256(body).hexdigest()
        self.requests.append(record)

    def recorded(self):
        """The recorded requests as the "requests" command answers them. The lock is held."""
        out = []
        for record in self.requests:
            record = dict(record)
            if "body" in record:
                body = record["body"]
                record["body"] = body.decode("utf-8", "replace")
                record["body_b64"] = base64.b64encode(body).decode("ascii")
            out.append(record)
        return out

    def load(self, path):
        with open(path, encoding="utf-8") as f:
            self.fixture = json.load(f)
        project_records.forget(self)
        server_clock.forget(self)


def endpoint_of(path):
    """(system, base, app, endpoint) of a service address, or None for any other path."""
    parts = path.strip("/").split("/")
    if len(parts) >= 2 and parts[0] in ("tessa", "tessadev"):
        if len(parts) == 4 and parts[1] == "services":
            return parts[0], "services", parts[2], parts[3]
        if len(parts) == 3 and parts[1] == "API":
            return parts[0], "API", "", parts[2]
        if parts[1:] == ["rescue", "rescue.json"]:
            return parts[0], "rescue", "", "rescue"
    return None


def static_reply(entry, request):
    if entry is None:
        return None
    if "by" in entry:
        by = entry["by"]
        value = request["method"] if by == ":method" else request["params"].get(by)
        return entry.get("replies", {}).get(value, entry.get("default"))
    return entry


# ---------------------------------------------------------------- the project handlers
# Each takes (project, request, state) and returns a reply; request holds "method", "params"
# (the last value of each query item) and "body" (bytes). The state's lock is held.

def ok(**extra):
    return {"json": dict({"status": "ok"}, **extra)}


def asked_parcels(request):
    try:
        return [str(p) for p in json.loads(request["body"].decode("utf-8")).get("parcels", [])]
    except (ValueError, AttributeError):
        return []


def get_owners(project, request, state):
    owners = project.get("owners", {})
    return {"json": {"owners": [{"id": int(p), "data": owners[p]} for p in asked_parcels(request)
                                if p in owners]}}


def init_load(member_id):
    def handler(project, request, state):
        state.loads += 1
        reply = {"pk": state.loads}
        if member_id:
            reply["id"] = "L%d" % state.loads
        return {"json": reply}
    return handler


def import_net(project, request, state):
    what = request["params"].get("what", "")
    return ok(records=len(project.get(what, [])))


PROJECT_HANDLERS = {
    "askOwners": lambda project, request, state: {"json": {"todo": 0}},
    "fetchPropBatch": lambda project, request, state: ok(),
    "getOwners": get_owners,
    "doBackup": lambda project, request, state: ok(),
    "editProject": lambda project, request, state: ok(),
    "closeProject": lambda project, request, state: ok(),
    "deleteProject": lambda project, request, state: ok(),
    "initNet": init_load(True),
    "uploadNet": lambda project, request, state: ok(),
    "loadNet": lambda project, request, state: ok(),
    "importNet": import_net,
    "initPni": init_load(False),
    "uploadPni": lambda project, request, state: ok(),
    "loadPni": lambda project, request, state: ok(),
}
# The projects with their records and network plans (project_records.py), the uploads applied to them
# (change_sets.py), the server's clock (server_clock.py) and the photo files (photo_store.py).
for module in (project_records, change_sets, server_clock, photo_store):
    PROJECT_HANDLERS.update(module.HANDLERS)

# The base each endpoint answers on: S the services base ("/<system>/services/vindo"), A the API base
# ("/<system>/API"), C the cadastre base ("/<system>/services/sister"). On another base it is not found.
ENDPOINT_BASES = dict(
    {name: "S" for name in (
        "ver", "syncTime", "decoUpdates", "listProjects", "descrProject", "editProject", "getRoutes",
        "pniHead", "pniRoute", "pniArea", "pniCivici", "pniPlanimetria", "getParcels", "initPni", "uploadPni",
        "loadPni", "askOwners", "getOwners", "initLogin", "doLogin", "users", "groups")},
    **{name: "A" for name in (
        "firstRun", "getDeco", "closeProject", "deleteProject", "report", "netProject", "relNodes",
        "relPhotos", "getPhoto", "uploadEdit", "uploadPhoto", "doBackup", "initNet", "uploadNet", "loadNet",
        "importNet")},
    fetchPropBatch="C", rescue="R")


def on_its_base(where):
    """Whether a service address names an endpoint on the base it belongs to (any other name passes)."""
    system, base, app, name = where
    wanted = ENDPOINT_BASES.get(name)
    got = {("services", "vindo"): "S", ("services", "sister"): "C", ("API", ""): "A",
           ("rescue", ""): "R"}.get((base, app))
    return wanted is None or wanted == got


NOT_FOUND = {"status": 404, "body": "<html><body>Not found</body></html>", "content_type": "text/html"}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "TestProjectServer"
    # A reply's head and body go out at once, not after the client's delayed acknowledgement.
    disable_nagle_algorithm = True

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

    def handle_expect_100(self):
        # "100 Continue" goes out only once the credentials have been checked (see answer).
        return True

    def answer(self):
        state = self.server.state
        url = urllib.parse.urlsplit(self.path)
        length = int(self.headers.get("Content-Length", "0") or 0)
        pairs = urllib.parse.parse_qsl(url.query, keep_blank_values=True)
        params = dict(pairs)
        where = endpoint_of(url.path)
        record = {
            "method": self.command,
            "path": url.path,
            "query": url.query,
            "params": [list(p) for p in pairs],
            "headers": {k.lower(): v for k, v in self.headers.items()},
            "system": where[0] if where else "",
            "base": where[1] if where else "",
            "app": where[2] if where else "",
            "endpoint": where[3] if where else "",
        }
        request = {"method": self.command, "params": params, "body": b""}
        handler = None
        with state.lock:
            fixture = state.fixture
            if where and not on_its_base(where):
                reply = NOT_FOUND
            else:
                reply = self.pick_override(state, record["endpoint"] or url.path, params)
            if reply is None and where:
                name = where[3]
                reply = static_reply(fixture.get("endpoints", {}).get(name), request)
                if reply is None:
                    handler = accounts.handler_for(fixture, name) or PROJECT_HANDLERS.get(name)
            elif reply is None:
                reply = fixture.get("files", {}).get(url.path)

        # The credentials come before the body: a stranger's body is never kept, and a project handler
        # runs only for an authorised request.
        needs_auth = reply.get("auth", where is not None) if reply is not None else where is not None
        if needs_auth and not self.authorised(fixture):
            record["body_unread"] = length
            with state.lock:
                state.record(record, b"")
            self.refuse(length)
            return
        if length > 0 and self.headers.get("Expect", "").lower() == "100-continue":
            self.send_response_only(100)
            self.end_headers()
        body = self.rfile.read(length) if length > 0 else b""
        request["body"] = body
        with state.lock:
            state.record(record, body)
        if handler is not None:
            with state.lock:
                try:
                    reply = handler(fixture.get("project", {}), request, state)
                except Exception:  # a fixture the handler cannot read: say so to the test
                    reply = {"status": 500, "body": traceback.format_exc()}
        if reply is None:
            reply = NOT_FOUND
        self.reply(reply)

    def refuse(self, length):
        """Answers 401. A small body that was sent along is read and dropped, so that the connection serves
        on as after any answer; a larger one, or one the client holds back until "100 Continue", is left
        unread and the connection closed."""
        waits = self.headers.get("Expect", "").lower() == "100-continue"
        drop = 0 < length <= DISCARDED_BODY and not waits
        headers = {"WWW-Authenticate": 'Basic realm="tessa"'}
        if length > 0 and not drop:
            headers["Connection"] = "close"
        self.send(401, b"Unauthorized", "text/plain", headers)
        try:
            while drop and length > 0:
                data = self.rfile.read(min(length, 1 << 16))
                if not data:
                    break
                length -= len(data)
        except OSError:
            pass
        if length > 0:
            self.close_connection = True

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
        if hostile_replies.answer(self, reply):
            return
        status = int(reply.get("status", 302 if "location" in reply else 200))
        headers = dict(reply.get("headers", {}))
        if "location" in reply:
            headers["Location"] = reply["location"].replace("{server}", self.server.address)
        if "json" in reply:
            data = json.dumps(reply["json"], ensure_ascii=False).replace("{server}", self.server.address).encode("utf-8")
            ctype = "application/json"
        elif "raw" in reply:
            data = reply["raw"]
            ctype = "application/json"
        elif "body_b64" in reply:
            data = base64.b64decode(reply["body_b64"])
            ctype = "application/octet-stream"
        elif "chunks" in reply:
            data = None
            ctype = "application/json"
        elif "file" in reply:
            headers["Content-Length"] = str(os.path.getsize(reply["file"]))
            self.send_head(status, reply.get("content_type", "application/octet-stream"), headers)
            if self.command != "HEAD":
                photo_store.send_file(self.wfile, reply["file"])
            return
        else:
            data = reply.get("body", "").replace("{server}", self.server.address).encode("utf-8")
            ctype = "text/plain"
        ctype = reply.get("content_type", ctype)

        if reply.get("truncate") == "chunked":
            headers["Transfer-Encoding"] = "chunked"
            self.send_head(status, ctype, headers)
            self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))
            self.wfile.flush()
            self.close_connection = True
            return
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
                    answer = {"requests": state.recorded()}
                elif name == "clear":
                    state.forget_requests()
                    answer = {"ok": True}
                elif name == "reply":
                    state.overrides.insert(0, [cmd["endpoint"], cmd.get("match", {}), cmd["reply"],
                                               cmd.get("times")])
                    answer = {"ok": True}
                elif name == "reset":
                    state.overrides.clear()
                    state.forget_requests()
                    state.forget()
                    answer = {"ok": True}
                elif name == "fixture":
                    state.load(cmd["path"])
                    answer = {"ok": True}
                elif name == "quit":
                    break
                elif name in hostile_replies.COMMANDS:
                    answer = hostile_replies.COMMANDS[name](state, server)
                else:
                    answer = (project_records.command(state, cmd) or change_sets.command(state, cmd)
                              or server_clock.command(state, cmd) or {"error": "unknown command"})
        except (ValueError, KeyError, OSError) as e:
            answer = {"error": str(e)}
        out.write(json.dumps(answer) + "\n")
        out.flush()
    state.stop.set()
    server.shutdown()


def serve(fixture, workdir, port=0, ca_folder=None):
    cert, key = make_certificates(workdir, ca_folder)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)

    state = State(fixture, workdir)
    server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fixture", required=True)
    parser.add_argument("--workdir", required=True)
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    serve(args.fixture, args.workdir, args.port)


if __name__ == "__main__":
    main()
