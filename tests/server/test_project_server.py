#!/usr/bin/env python3
"""The test project server as a peer, over HTTPS: uploads applied and downloaded back in the download form,
server ids and master times moving forward with the clock that syncTime reports, malformed bodies refused
with nothing applied, each endpoint answered only on its own base, rows changed on a test's request
seen by the next download, and a stranger's request bodies neither read nor kept."""

import base64
import http.client
import json
import os
import socket
import ssl
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ACCOUNT = "Basic " + base64.b64encode(b"ignvcQVP:qvt418_rp").decode("ascii")
SERVICES, API = "/tessa/services/vindo", "/tessa/API"
START = "19700101000000"


class Server:
    """The server started on the fixture project 57, driven through its standard input."""

    def __init__(self):
        self.work = tempfile.TemporaryDirectory()
        self.proc = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "project_server.py"), "--fixture",
             os.path.join(HERE, "fixtures", "server.json"), "--workdir", self.work.name],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        if not line.startswith("READY "):
            self.stop()
            raise RuntimeError("the server did not start: %r" % line)
        self.port = int(line.split()[1])
        self.tls = ssl.create_default_context(cafile=os.path.join(self.work.name, "ca.pem"))

    def stop(self):
        self.proc.stdin.close()
        self.proc.wait(10)
        self.proc.stdout.close()
        self.work.cleanup()

    def command(self, **cmd):
        self.proc.stdin.write(json.dumps(cmd) + "\n")
        self.proc.stdin.flush()
        return json.loads(self.proc.stdout.readline())

    def request(self, method, path, body=None):
        """(status, parsed JSON reply or None)."""
        connection = http.client.HTTPSConnection("127.0.0.1", self.port, context=self.tls, timeout=30)
        try:
            headers = {"Authorization": ACCOUNT, "Content-Type": "application/json"}
            data = json.dumps(body).encode("utf-8") if isinstance(body, (dict, list)) else body
            connection.request(method, path, body=data, headers=headers)
            reply = connection.getresponse()
            text = reply.read()
            try:
                return reply.status, json.loads(text)
            except ValueError:
                return reply.status, None
        finally:
            connection.close()

    def post(self, path, body, authorization=None, expect=False):
        """The status of a POST written by hand; with expect, the body waits for "100 Continue" (a server
        that invites it before checking the credentials makes this wait for good: a time-out)."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=10) as plain:
            with self.tls.wrap_socket(plain, server_hostname="127.0.0.1") as tls:
                head = "POST %s HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: %d\r\n" % (path, len(body))
                if authorization:
                    head += "Authorization: %s\r\n" % authorization
                if expect:
                    head += "Expect: 100-continue\r\n"
                tls.sendall(head.encode("ascii") + b"\r\n")
                replies = tls.makefile("rb")
                if not expect:
                    tls.sendall(body)
                while True:
                    status = int(replies.readline().split()[1])
                    length = 0
                    for line in iter(replies.readline, b"\r\n"):
                        name, _, value = line.decode("latin-1").partition(":")
                        if name.lower() == "content-length":
                            length = int(value)
                    if status != 100:
                        replies.read(length)
                        return status
                    tls.sendall(body)

    def memory(self):
        """The server's resident memory in bytes."""
        with open("/proc/%d/status" % self.proc.pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) * 1024
        raise RuntimeError("no VmRSS")

    def upload(self, what, body, project=57):
        return self.request("POST", "%s/uploadEdit?project=%d&what=%s" % (API, project, what), body)

    def time(self):
        status, reply = self.request("GET", SERVICES + "/syncTime")
        assert status == 200, status
        return reply["dt_local"]

    def download(self, what, since=START, project=57):
        """The rows of a record download, by code."""
        if what == "nodes":
            path, member = "%s/relNodes?pkid=%d&dt_update=%s&newdwn=0" % (API, project, since), "nodes"
        elif what in ("routes", "route_details"):
            details = "&what=details" if what == "route_details" else ""
            path = "%s/getRoutes?pkid=%d&dt_update=%s%s&workmode=4&newdwn=0&version=1" % (
                SERVICES, project, since, details)
            member = what
        else:
            path = "%s/relPhotos?pkid=%d&dt_update=%s&what=%s&newdwn=0" % (API, project, since, what)
            member = "photos"
        status, reply = self.request("GET", path)
        assert status == 200, (status, path)
        return {row["code"]: row for row in reply[member]}

    def everything(self):
        return {what: self.download(what)
                for what in ("nodes", "routes", "route_details", "node_photos", "segment_photos")}


class ProjectServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        self.assertEqual(self.server.command(cmd="reset"), {"ok": True})

    def test_uploads_come_back_in_the_download_form(self):
        s = self.server
        before = s.time()
        cases = [
            # what, uploaded body, expected downloaded rows without "dt_master" (None: a new server id)
            ("nodes", {"nodes": [
                {"code": "ab_N1", "nome": "Pozzetto \"1\"\nbis", "adr": "", "dt_local": "20240201101112",
                 "tipo": 3, "src": 2, "g": {"type": "Point", "coordinates": [845001.125, 5565002.0]},
                 "dp": "60x60",
                 "pipes": [{"side": 0, "ntub": 0, "occ2": 1, "dia1": 110, "note": "n", "sat9": 1},
                           {"side": 1}]},
                {"code": "t1_N1", "dt_local": "20240201101500", "src": 1,
                 "g": {"type": "Point", "coordinates": [845010, 5565020]}},
                {"code": "ab_N2", "dt_local": "20240201101600", "tipo": 2, "src": 3,
                 "g": {"type": "Point", "coordinates": [845040, 5565030]}}]},
             {"ab_N1": {"code": "ab_N1", "pkid": 101, "nome": "Pozzetto \"1\"\nbis", "adr": "",
                        "dt_local": "20240201101112", "tipo": 3, "src": 2, "g": "POINT(845001.125 5565002.0)",
                        "dp": "60x60", "pipes": [{"side": 0, "ntub": 0, "occ2": 1, "dia1": 110, "note": "n",
                                                  "sat9": 1}, {"side": 1}], "active": 1},
              "t1_N1": {"code": "t1_N1", "pkid": None, "dt_local": "20240201101500", "src": 1,
                        "g": "POINT(845010 5565020)", "active": 1},
              "ab_N2": {"code": "ab_N2", "pkid": 102, "dt_local": "20240201101600", "tipo": 2, "src": 3,
                        "g": "POINT(845040 5565030)", "active": 0}}),
            ("routes", {"routes": [
                {"code": "t1_S1", "dt_local": "20240201101700", "nodea": "ab_N1", "nodeb": "t1_N1",
                 "g": {"type": "MultiLineString",
                       "coordinates": [[[845001.125, 5565002.0], [845010, 5565020]]]}},
                {"code": "t1_S2", "dt_local": ""}]},
             {"t1_S1": {"code": "t1_S1", "pkid": None, "dt_local": "20240201101700", "nodea": "ab_N1",
                        "nodeb": "t1_N1", "g": {"type": "MultiLineString",
                                                "coordinates": [[[845001.125, 5565002.0], [845010, 5565020]]]},
                        "active": 1},
              "t1_S2": {"code": "t1_S2", "pkid": None, "dt_local": "", "active": 1}}),
            ("route_details", {"route_details": [
                {"code": "ab_S1", "dt_local": "20240201101800", "ncav": 3, "pipes": [[0, 50, 10], [2, 110, 0]],
                 "src": 2, "t": 1},
                {"code": "t1_S1", "dt_local": "20240201101700", "ncav": -1, "src": 1, "fr": "libera"}]},
             {"ab_S1": {"code": "ab_S1", "pkid": 301, "dt_local": "20240201101800", "ncav": 3,
                        "pipes": [[0, 50, 10], [2, 110, 0]], "src": 2, "t": 1, "ch": "h1", "active": 1},
              "t1_S1": {"code": "t1_S1", "pkid": None, "dt_local": "20240201101700", "ncav": -1, "src": 1,
                        "fr": "libera", "active": 1}}),
            ("node_photos", {"photos": [
                {"code": "t1_P1", "dt_local": "20240201102000", "dt_exec": "20240201000000", "ncode": "ab_N1",
                 "hacc": 3.5, "azi": 271.5, "g": {"type": "Point", "coordinates": [845001.5, 5565002.25]},
                 "m_x": 21.0, "a_c": 12.5, "p_path": "DCIM/IMG_1.jpg"}]},
             {"t1_P1": {"code": "t1_P1", "pkid": None, "dt_local": "20240201102000",
                        "dt_exec": "20240201000000", "ncode": "ab_N1", "hacc": 3.5, "azi": 271.5,
                        "g": "POINT(845001.5 5565002.25)", "m_x": 21.0, "a_c": 12.5, "active": 1}}),
            ("segment_photos", {"photos": [
                {"code": "ab_P2", "dt_local": "20240201102100", "dt_exec": "20240110000000", "ncode": "ab_S1",
                 "g": None}]},
             {"ab_P2": {"code": "ab_P2", "pkid": 402, "dt_local": "20240201102100", "dt_exec": "20240110000000",
                        "ncode": "ab_S1", "active": 1}}),
        ]
        known_ids = {101, 102, 201, 301, 401, 402}
        for what, body, expected in cases:
            with self.subTest(what):
                self.assertEqual(s.upload(what, body), (200, {"status": "ok"}))
                got = s.download(what, since=before)
                self.assertEqual(set(got), set(expected))
                for code, row in got.items():
                    self.assertGreater(row.pop("dt_master"), before)
                    if expected[code]["pkid"] is None:
                        self.assertNotIn(row["pkid"], known_ids)
                        known_ids.add(row["pkid"])
                        row["pkid"] = None
                    self.assertEqual(row, expected[code])

        # The project's status as last uploaded is what netProject answers; the description stays.
        self.assertEqual(s.upload("project", b'\n{\n  "project": {\n    "status": 2\n  }\n}\n'),
                         (200, {"status": "ok"}))
        status, reply = s.request("GET", API + "/netProject?pkid=57")
        self.assertEqual((status, reply["project"]["status"], reply["project"]["descr"]),
                         (200, 2, "Via Roma – Cuneo"))

        # A reset brings the fixture's project back.
        s.command(cmd="reset")
        self.assertEqual(set(s.download("nodes")), {"ab_N1", "ab_N2"})
        self.assertEqual(s.download("nodes")["ab_N1"]["nome"], "Pozzetto 1")
        self.assertEqual(s.request("GET", API + "/netProject?pkid=57")[1]["project"]["status"], 0)

    def test_ids_and_times_move_forward(self):
        s = self.server
        first = s.time()
        self.assertEqual(s.time(), first)  # reading the clock does not move it
        self.assertEqual(s.command(cmd="clock"), {"now": first})
        row = {"code": "t1_N1", "dt_local": "20240201101500"}
        self.assertEqual(s.upload("nodes", {"nodes": [row, dict(row, code="t1_N2")]}), (200, {"status": "ok"}))
        second = s.time()
        self.assertEqual(s.upload("nodes", {"nodes": [dict(row, code="t1_N3"), dict(row, nome="again")]}),
                         (200, {"status": "ok"}))
        third = s.time()

        after_first = s.download("nodes", since=first)
        after_second = s.download("nodes", since=second)
        self.assertEqual(set(after_first), {"t1_N1", "t1_N2", "t1_N3"})
        self.assertEqual(set(after_second), {"t1_N1", "t1_N3"})
        self.assertEqual(s.download("nodes", since=third), {})
        # One master time per upload, later than every time read before it and not later than the next.
        stamp_a, stamp_b = after_first["t1_N2"]["dt_master"], after_first["t1_N3"]["dt_master"]
        self.assertTrue(first < stamp_a <= second < stamp_b <= third, (first, stamp_a, second, stamp_b, third))
        self.assertEqual(after_second["t1_N1"]["dt_master"], stamp_b)
        # A code uploaded again keeps its server id; a new code gets a higher one than every other.
        self.assertEqual(after_second["t1_N1"]["pkid"], after_first["t1_N1"]["pkid"])
        self.assertEqual(after_second["t1_N1"]["nome"], "again")
        self.assertGreater(after_first["t1_N3"]["pkid"], after_first["t1_N2"]["pkid"])
        self.assertGreater(after_first["t1_N2"]["pkid"], 402)

    def test_malformed_body_is_refused_and_nothing_applied(self):
        s = self.server
        good = {"code": "t1_N9", "dt_local": "20240201101500"}
        cases = [
            ("not JSON", "nodes", b'{"nodes":[{"code":"t1_N9"}'),
            ("not UTF-8", "nodes", b'{"nodes":[{"code":"t1_N9","nome":"\xe8"}]}'),
            ("another member", "nodes", {"routes": [good]}),
            ("rows not an array", "nodes", {"nodes": good}),
            ("a row without a code", "nodes", {"nodes": [good, {"dt_local": ""}]}),
            ("an empty code", "routes", {"routes": [{"code": ""}]}),
            ("an unknown member", "nodes", {"nodes": [good, dict(good, code="t1_N8", nom="x")]}),
            ("a text for a number", "nodes", {"nodes": [good, dict(good, code="t1_N8", tipo="3")]}),
            ("a date with separators", "nodes", {"nodes": [dict(good, dt_local="2024-02-01 10:15:00")]}),
            ("a point as WKT", "nodes", {"nodes": [dict(good, g="POINT(1 2)")]}),
            ("a pipe without a side", "nodes", {"nodes": [dict(good, pipes=[{"ntub": 2}])]}),
            ("a detail pipe of two numbers", "route_details",
             {"route_details": [{"code": "ab_S1", "ncav": 1, "pipes": [[0, 50]]}]}),
            ("a line of one position", "routes",
             {"routes": [{"code": "t1_S1", "g": {"type": "MultiLineString", "coordinates": [[[1, 2]]]}}]}),
            ("a photo reading as text", "node_photos", {"photos": [{"code": "t1_P1", "hacc": "3.5"}]}),
            ("a status out of range", "project", {"project": {"status": 5}}),
            ("a status as text", "project", {"project": {"status": "2"}}),
            ("an unknown kind", "poi", {"poi": []}),
        ]
        state = s.everything()
        now = s.time()
        for name, what, body in cases:
            with self.subTest(name):
                status, reply = s.upload(what, body)
                self.assertEqual(status, 400)
                self.assertEqual(reply["status"], "bad change set")
        self.assertEqual(s.everything(), state)
        self.assertEqual(s.time(), now)
        self.assertEqual(s.request("GET", API + "/netProject?pkid=57")[1]["project"]["status"], 0)
        # The project named must be a project id.
        for project in ("057", "x", ""):
            path = API + "/uploadEdit?project=%s&what=nodes" % project
            status, _ = s.request("POST", path, {"nodes": [good]})
            self.assertEqual(status, 400, project)

    def test_endpoints_answer_only_on_their_base(self):
        s = self.server
        cases = [
            # method, path on its base, the same on another base
            ("GET", API + "/relNodes?pkid=57&dt_update=" + START, SERVICES + "/relNodes?pkid=57"),
            ("GET", SERVICES + "/getRoutes?pkid=57&dt_update=" + START, API + "/getRoutes?pkid=57"),
            ("GET", SERVICES + "/syncTime", API + "/syncTime"),
            ("GET", SERVICES + "/ver?sw=VINDO", API + "/ver?sw=VINDO"),
            ("GET", API + "/netProject?pkid=57", SERVICES + "/netProject?pkid=57"),
            ("GET", "/tessa/services/sister/fetchPropBatch", SERVICES + "/fetchPropBatch"),
            ("GET", "/tessadev/API/relPhotos?pkid=57&what=node_photos", "/tessa/services/sister/relPhotos"),
        ]
        for method, right, wrong in cases:
            with self.subTest(right):
                self.assertEqual(s.request(method, right)[0], 200)
                self.assertEqual(s.request(method, wrong)[0], 404)
        # An upload on the wrong base is not applied.
        body = {"nodes": [{"code": "t1_N1", "dt_local": ""}]}
        self.assertEqual(s.request("POST", SERVICES + "/uploadEdit?project=57&what=nodes", body)[0], 404)
        self.assertNotIn("t1_N1", s.download("nodes"))

    def test_change_on_request_is_seen_by_the_next_download(self):
        s = self.server
        synced = s.time()
        edited = s.command(cmd="change", pkid=57, what="nodes", code="ab_N1",
                           row={"nome": "Rinominato", "civ": None})
        added = s.command(cmd="change", pkid=57, what="nodes", code="srv_N7",
                          row={"g": "POINT(845100 5565100)", "tipo": 1, "dt_local": "20240201120000"})
        deleted = s.command(cmd="change", pkid=57, what="routes", code="ab_S1", delete=True)
        photo = s.command(cmd="change", pkid=57, what="node_photos", code="ab_P1", row={"azi": 90})
        for answer in (edited, added, deleted, photo):
            self.assertTrue(answer.get("ok"), answer)
            self.assertGreater(answer["dt_master"], synced)
        self.assertEqual((edited["pkid"], deleted["pkid"], photo["pkid"]), (101, 301, 401))
        self.assertGreater(added["pkid"], 402)

        nodes = s.download("nodes", since=synced)
        self.assertEqual(set(nodes), {"ab_N1", "srv_N7"})
        self.assertEqual(nodes["ab_N1"]["nome"], "Rinominato")
        self.assertNotIn("civ", nodes["ab_N1"])
        self.assertEqual(nodes["ab_N1"]["pipes"][0]["dia1"], 110)  # the members not named stay
        self.assertEqual((nodes["srv_N7"]["g"], nodes["srv_N7"]["active"]), ("POINT(845100 5565100)", 1))
        details = s.download("route_details", since=synced)
        self.assertEqual(set(details), {"ab_S1"})
        self.assertEqual((details["ab_S1"]["src"], details["ab_S1"]["active"], details["ab_S1"]["nome"]),
                         (3, 0, "Tratta 1"))
        self.assertEqual(s.download("routes", since=synced), {})
        self.assertEqual(s.download("node_photos", since=synced)["ab_P1"]["azi"], 90)
        self.assertEqual(s.download("nodes", since=s.time()), {})

        self.assertIn("error", s.command(cmd="change", pkid=57, what="nodes", code="nobody", delete=True))
        self.assertIn("error", s.command(cmd="change", pkid=58, what="nodes", code="ab_N1", row={}))

    def test_stranger_bodies_are_neither_read_nor_kept(self):
        s = self.server
        path = API + "/uploadEdit?project=57&what=nodes"
        body = b"x" * (1 << 20)
        before = s.memory()
        for _ in range(100):
            self.assertEqual(s.post(path, body), 401)
        self.assertLess(s.memory() - before, 16 << 20)
        # Refused before the body is invited: a client that waits for "100 Continue" hears 401 at once.
        self.assertEqual(s.post(path, body, expect=True), 401)
        refused = s.command(cmd="requests")["requests"]
        self.assertEqual(len(refused), 101)
        for r in refused:
            self.assertEqual((r["body_size"], r["body_unread"], r.get("body", "")), (0, len(body), ""))
        # The account is served on, its body applied, with or without the wait for "100 Continue".
        for expect, code in ((False, "t9_N1"), (True, "t9_N2")):
            upload = json.dumps({"nodes": [{"code": code, "dt_local": "20240201120000"}]}).encode("utf-8")
            self.assertEqual(s.post(path, upload, ACCOUNT, expect), 200)
        self.assertLessEqual({"t9_N1", "t9_N2"}, set(s.download("nodes")))

    def test_recorded_bodies_are_bounded(self):
        s = self.server
        path = API + "/uploadNet?code=L1&file=ebw_route.shp"
        body = b"y" * (1 << 20)
        before = s.memory()
        for _ in range(100):
            self.assertEqual(s.post(path, body, ACCOUNT), 200)
        self.assertLess(s.memory() - before, 64 << 20)
        recorded = s.command(cmd="requests")["requests"]
        self.assertEqual(len(recorded), 100)
        self.assertEqual(base64.b64decode(recorded[0]["body_b64"]), body)  # the first ones whole
        self.assertNotIn("body", recorded[-1])  # the later ones by size and digest
        self.assertEqual(recorded[-1]["body_size"], len(body))


if __name__ == "__main__":
    unittest.main(verbosity=2)
