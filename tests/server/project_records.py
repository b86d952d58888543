"""The projects the test server keeps: per project, records keyed by code, served filtered by "dt_update".

project_server.py builds the first project from its fixture's "project" (see there); the clients' uploads
(change_sets.py) and the tests' commands then change the records, which stay changed until the next
"reset" or "fixture". The downloads answered from them:

  relNodes                 {"nodes": rows}
  getRoutes                {"routes": rows}; with what=details {"route_details": rows}
  relPhotos&what=<table>   {"photos": rows} of "node_photos" or "segment_photos"
  netProject, descrProject {"project": {...}}, the project's description with its current "status"
  pniHead                  {"pni": [pkid, dt_load]}, {} when the project has no plan
  pniRoute, pniArea, pniCivici, pniPlanimetria
                           {"route"|"area"|"civici"|"planimetria": rows} of the plan named by pkid
  getParcels               {"parcels": rows}

A request that names a project the server does not hold gets empty lists (and {} for its description).
A row object with "dt_master" is sent only when that time is later than the request's "dt_update" (both
"yyyyMMddHHmmss", compared as text); rows without it are always sent. Rows are sent in the order they
were added; a row replaced by code keeps its place. The reply text of a request is made once and kept
until the rows change.

Every row the server itself writes has the download form: "code", the server's id "pkid" (kept for a
code the project holds already, else the next id of the project, above every id it holds), "dt_master"
from the server's clock (server_clock.py), the other members as the download sends them, and "active"
(0 for a deleted node or segment detail, else 1).

Command (one JSON line on the server's standard input):

  {"cmd": "generate", "pkid": 57, "nodes": n, "segments": n, "details": n[, "seed": s]}
      replaces that project's nodes (each with one or two pipe sides), segments (most with a
      MultiLineString "g", every tenth without, so that the client draws it between its end nodes)
      and segment details (with their pipes) by generated rows, until the next "reset" or
      "fixture"; the project keeps its description (a generated one when it had none) and gets no
      photos, plan or parcels; answers {"ok": true}.
"""

import copy
import json
import random

RECORD_MEMBERS = ("nodes", "routes", "route_details", "node_photos", "segment_photos")
PHOTO_TABLES = ("node_photos", "segment_photos")
PNI_LAYERS = {"pniRoute": "route", "pniArea": "area", "pniCivici": "civici", "pniPlanimetria": "planimetria"}


class Rows:
    """Rows of one kind, in order, keyed by their code."""

    def __init__(self, rows=()):
        self.by_key = {}
        for row in rows:
            self.put(row)

    def put(self, row):
        code = row.get("code") if isinstance(row, dict) else None
        key = code if isinstance(code, str) else ("#row", len(self.by_key))
        self.by_key[key] = row  # a row of a known code keeps its place

    def get(self, code):
        return self.by_key.get(code)

    def since(self, dt_update):
        def changed(row):
            if not dt_update or not isinstance(row, dict) or "dt_master" not in row:
                return True
            return str(row["dt_master"]) > dt_update

        return [r for r in self.by_key.values() if changed(r)]


class ProjectRecords:
    """One project's records on the server. Rows are never changed in place: a change puts a new row."""

    def __init__(self, project, description=None):
        self.pkid = project.get("pkid")
        self.tables = {m: Rows(project.get(m, [])) for m in RECORD_MEMBERS}
        self.description = copy.deepcopy(project.get("project") if description is None else description)
        self.pni = project.get("pni")
        self.parcels = list(project.get("parcels", []))
        self.photo_files = project.get("photo_files", {})
        self.replies = {}
        self.next_id = None

    def put(self, member, row):
        """Adds a row, or replaces the row of its code."""
        self.tables[member].put(row)
        self.replies.clear()

    def row(self, member, code):
        return self.tables[member].get(code)

    def new_id(self):
        """A server id that no row of the project has had."""
        if self.next_id is None:
            ids = [r["pkid"] for rows in self.tables.values() for r in rows.by_key.values()
                   if isinstance(r, dict) and type(r.get("pkid")) is int]
            self.next_id = max(ids, default=0) + 1
        self.next_id += 1
        return self.next_id - 1

    def reply(self, member, dt_update):
        """The reply bytes of one record download, made once per (member, dt_update)."""
        key = (member, dt_update)
        if key not in self.replies:
            reply_member = "photos" if member in PHOTO_TABLES else member
            body = {reply_member: self.tables[member].since(dt_update)}
            self.replies[key] = json.dumps(body, ensure_ascii=False).encode("utf-8")
        return self.replies[key]


def forget(state):
    """The projects are made again from the fixture when next needed."""
    state.records = None


def records(state):
    """The projects of the server's state by pkid (as text), made from the fixture when first needed."""
    if getattr(state, "records", None) is None:
        project = state.fixture.get("project")
        state.records = {}
        if project and project.get("pkid") is not None:
            state.records[str(project["pkid"])] = ProjectRecords(project)
    return state.records


def project_of(state, request, param):
    return records(state).get(request["params"].get(param, ""))


def project_for_upload(state, pkid_text):
    """The project an upload names; a project the server did not hold starts empty. None when the
    text is not a project id."""
    if not (pkid_text.isascii() and pkid_text.isdigit()) or pkid_text != str(int(pkid_text)):
        return None
    pkid = pkid_text
    projects = records(state)
    if pkid not in projects:
        projects[pkid] = ProjectRecords({"pkid": int(pkid)}, description={})
    return projects[pkid]


def raw_json(data):
    return {"raw": data, "content_type": "application/json"}


def empty(member):
    return {"json": {member: []}}


def record_download(member):
    def handler(project, request, state):
        p = project_of(state, request, "pkid")
        if p is None:
            return empty(member)
        return raw_json(p.reply(member, request["params"].get("dt_update", "")))
    return handler


def get_routes(project, request, state):
    member = "route_details" if request["params"].get("what") == "details" else "routes"
    return record_download(member)(project, request, state)


def rel_photos(project, request, state):
    what = request["params"].get("what")
    if what not in PHOTO_TABLES:
        return empty("photos")
    return record_download(what)(project, request, state)


def the_project(project, request, state):
    p = project_of(state, request, "pkid")
    if p is None:
        return {"json": {}}
    return {"json": {"project": p.description or {}}}


def pni_head(project, request, state):
    p = project_of(state, request, "prj")
    if p is None or not p.pni:
        return {"json": {}}
    return {"json": {"pni": [p.pni.get("pkid", 0), p.pni.get("dt_load", "")]}}


def pni_layer(member):
    def handler(project, request, state):
        asked = request["params"].get("pkid")
        for p in records(state).values():
            pni = p.pni or {}
            if "pkid" in pni and asked == str(pni["pkid"]):
                return {"json": {member: pni.get(member, [])}}
        return empty(member)
    return handler


def get_parcels(project, request, state):
    p = project_of(state, request, "pkid")
    return {"json": {"parcels": p.parcels if p else []}}


HANDLERS = {
    "relNodes": record_download("nodes"),
    "getRoutes": get_routes,
    "relPhotos": rel_photos,
    "netProject": the_project,
    "descrProject": the_project,
    "pniHead": pni_head,
    "getParcels": get_parcels,
}
HANDLERS.update({endpoint: pni_layer(member) for endpoint, member in PNI_LAYERS.items()})


# ---------------------------------------------------------------- a generated project

def generated(pkid, nodes, segments, details, seed, description):
    """A project of the given size: nodes spread over a 20 km square, segments between them. Only the
    positions are drawn at random; the other values follow the row number, so that making a large
    project stays quick."""
    rnd = random.Random(seed)
    stamp = "20240105080000"
    ox, oy = 845000.0, 5565000.0
    diameters = (0, 40, 50, 110)
    points = []
    node_rows = []
    for i in range(1, nodes + 1):
        x, y = round(ox + rnd.uniform(0, 20000), 2), round(oy + rnd.uniform(0, 20000), 2)
        points.append((x, y))
        sides = []
        for side in range(1 + i % 2):
            pipe = {"side": side, "ntub": 1 + (i + side) % 4}
            for t in range(1, 10):
                pipe["dia%d" % t] = diameters[(i + t) % 4]
                pipe["occ%d" % t] = (i * t) % 4
                pipe["sat%d" % t] = (i + t) % 2
            if i % 3 == 0:
                pipe["note"] = "lato %d" % side
            sides.append(pipe)
        node_rows.append({
            "code": "G%d_N%d" % (pkid, i), "pkid": 100000 + i, "dt_master": stamp, "dt_local": stamp,
            "g": "POINT (%.2f %.2f)" % (x, y), "tipo": (1, 2, 3, 9, 10, 20)[i % 6], "sche": i % 4,
            "lun": 40 + i % 160, "alt": 40 + i % 150, "pro": 40 + i % 140, "dia": i % 120, "obs": i % 2,
            "note": "nota %d" % i if i % 3 == 0 else "", "nome": "Pozzetto %d" % i, "adr": "Via Roma",
            "civ": str(i % 200), "src": 0, "timt": i % 3, "phok": 0, "notem": i % 2, "ap": i % 3,
            "ut": (i + 1) % 3, "st": "buono", "prp": i % 4, "dp": "60x60", "active": 1, "pipes": sides})

    route_rows = []
    for i in range(1, segments + 1):
        a = (i * 7919) % nodes if nodes else 0
        b = (a + 1 + i % 5) % nodes if nodes else 0
        row = {"code": "G%d_S%d" % (pkid, i), "pkid": 200000 + i, "dt_master": stamp, "dt_local": stamp,
               "nodea": "G%d_N%d" % (pkid, a + 1), "nodeb": "G%d_N%d" % (pkid, b + 1), "active": 1}
        if i % 10 != 0 and nodes:
            (ax, ay), (bx, by) = points[a], points[b]
            mid = [round((ax + bx) / 2 + i % 7, 2), round((ay + by) / 2 - i % 5, 2)]
            row["g"] = {"type": "MultiLineString", "coordinates": [[[ax, ay], mid, [bx, by]]]}
        route_rows.append(row)

    detail_rows = []
    for i in range(1, details + 1):
        ncav = i % 4
        detail_rows.append({
            "code": "G%d_S%d" % (pkid, i), "pkid": 300000 + i, "dt_master": stamp, "dt_local": stamp,
            "ch": "h%d" % i, "t": 1 + i % 5, "diam": (0, 50, 110)[i % 3], "occ": i % 101, "stat": i % 4,
            "obs": 0, "note": "tratta %d" % i if i % 4 == 0 else "", "prop": i % 4, "posa": i % 3, "testa": 0,
            "ncav": ncav, "nome": "Tratta %d" % i, "src": 0, "notem": 0, "pv": i % 5, "so": i % 3,
            "ut": (i + 2) % 3, "fr": "libera" if i % 2 else "", "nco": ncav, "tecno": 0, "active": 1,
            "pipes": [[p, diameters[1 + (i + p) % 3], (i * (p + 1)) % 101] for p in range(ncav)]})

    if not description:
        description = {"pkid": pkid, "code": "G%d" % pkid, "descr": "Progetto generato %d" % pkid,
                       "dt_load": stamp, "status": 0}
    return ProjectRecords({"pkid": pkid, "nodes": node_rows, "routes": route_rows,
                           "route_details": detail_rows}, description=description)


def command(state, cmd):
    """Handles a command of this module; None when the command is not one of them."""
    if cmd.get("cmd") != "generate":
        return None
    pkid = int(cmd.get("pkid", 57))
    before = records(state).get(str(pkid))
    p = generated(pkid, int(cmd.get("nodes", 0)), int(cmd.get("segments", 0)), int(cmd.get("details", 0)),
                  cmd.get("seed", 1), before.description if before else None)
    records(state)[str(pkid)] = p
    return {"ok": True}
