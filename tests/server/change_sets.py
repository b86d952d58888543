"""The uploads the test project server applies, and the changes a test asks for between two synchronisations.

  uploadEdit?project=<pkid>&what=<what>, POST, a JSON body:
    what=nodes           {"nodes": [node, ...]}, each node with its "pipes" (objects, one per side)
    what=routes          {"routes": [segment, ...]}, "g" a GeoJSON MultiLineString
    what=route_details   {"route_details": [detail, ...]}, "pipes" as [number, diameter, occupation]
    what=node_photos, what=segment_photos
                         {"photos": [photo record, ...]}
    what=project         {"project": {"status": 0|1|2}}

The whole body is checked before anything is applied: it must be UTF-8 JSON, an object with exactly
the member of its kind, every row an object with a text "code" and only the members of its kind, each
of its type ("dt_local" and "dt_exec" empty or fourteen digits, "g" a GeoJSON point or line object).
A body that fails is answered with HTTP 400 and {"status": "bad change set", "error": why}, and
nothing of it is applied. An accepted body is answered {"status": "ok"}.

Each accepted row replaces the project's row of its code, or is added. It is kept in the form the
download sends (project_records.py), so that a device that downloads it stores what the uploading
device had: the server id "pkid" (kept for a known code) and "dt_master" (one new time of the server's
clock for the whole body, later than any time the clock reported before) are added; a node's or
photo's "g" becomes WKT text ("POINT(x y)"); a photo's local "p_path" is dropped; a segment detail
keeps the server's "ch" and "nco", which the upload does not carry; "active" is 1, and 0 for a deleted
node or segment detail ("src" 3); the pipes of a node (by side) or of a detail (by number) that a row
does not list stay as the server held them. A deletion so stays on the server as a deleted row and comes back
in the downloads with "src" 3, which ends the device's pending tombstone and tells the other devices.
The project's status is written into its description (netProject). An upload for a project the server
did not hold starts that project, with no description.

Command (one JSON line on the server's standard input):

  {"cmd": "change", "pkid": 57, "what": "nodes", "code": "ab_N1", "row": {member: value, ...}}
      what is "nodes", "routes", "route_details", "node_photos" or "segment_photos"; the members,
      in the download form, are written over the project's row of that code (null removes a
      member), or make a new row when the project has none; answers {"ok": true, "pkid": id,
      "dt_master": time}
  {"cmd": "change", "pkid": 57, "what": "nodes", "code": "ab_N1", "delete": true}
      deletes a node, or a segment ("routes" or "route_details": its detail row), as an uploaded
      deletion does
  Either is stamped with a new time of the server's clock, so the next synchronisation downloads it.
"""

import json

import project_records
import server_clock

TEXT, INT, NUMBER, WIRE_DATE, POINT, LINES, NODE_PIPES, DETAIL_PIPES = range(8)

NODE = dict({"code": TEXT, "dt_local": WIRE_DATE, "g": POINT, "pipes": NODE_PIPES},
            **{k: TEXT for k in ("nome", "adr", "civ", "note", "st", "dp")},
            **{k: INT for k in ("tipo", "sche", "lun", "alt", "pro", "dia", "obs", "src", "timt", "phok",
                                "notem", "ap", "ut", "prp")})
NODE_PIPE = dict({"side": INT, "ntub": INT, "note": TEXT},
                 **{"%s%d" % (k, i): INT for k in ("occ", "dia", "sat") for i in range(1, 10)})
ROUTE = {"code": TEXT, "dt_local": WIRE_DATE, "nodea": TEXT, "nodeb": TEXT, "g": LINES}
DETAIL = dict({"code": TEXT, "dt_local": WIRE_DATE, "pipes": DETAIL_PIPES},
              **{k: TEXT for k in ("nome", "note", "fr")},
              **{k: INT for k in ("t", "ncav", "diam", "occ", "stat", "obs", "prop", "posa", "testa", "src",
                                  "notem", "so", "pv", "ut", "tecno")})
PHOTO = dict({"code": TEXT, "dt_local": WIRE_DATE, "dt_exec": WIRE_DATE, "ncode": TEXT, "g": POINT,
              "p_path": TEXT},
             **{k: NUMBER for k in ("hacc", "a_x", "a_y", "a_z", "azi", "alt", "vacc", "m_x", "m_y", "m_z",
                                    "a_c")})
# Members only the server writes: a detail upload leaves them as the server had them.
SERVER_DETAIL = ("ch", "nco")

# what -> (member of the body, members of a row, member of the project records)
KINDS = {
    "nodes": ("nodes", NODE, "nodes"),
    "routes": ("routes", ROUTE, "routes"),
    "route_details": ("route_details", DETAIL, "route_details"),
    "node_photos": ("photos", PHOTO, "node_photos"),
    "segment_photos": ("photos", PHOTO, "segment_photos"),
}
DELETABLE = {"nodes": "nodes", "routes": "route_details", "route_details": "route_details"}
DELETED = 3


class Malformed(Exception):
    pass


# ---------------------------------------------------------------- checking a body

def is_int(value):
    return type(value) is int


def is_number(value):
    return type(value) in (int, float)


def check_position(value, where):
    if not isinstance(value, list) or len(value) not in (2, 3) or not all(is_number(v) for v in value):
        raise Malformed("%s: a position is two or three numbers" % where)


def check_value(kind, value, where):
    if kind == TEXT:
        ok = isinstance(value, str)
    elif kind == INT:
        ok = is_int(value)
    elif kind == NUMBER:
        ok = is_number(value)
    elif kind == WIRE_DATE:
        ok = isinstance(value, str) and (value == "" or (len(value) == 14 and value.isascii()
                                                         and value.isdigit()))
    elif kind == POINT:
        ok = isinstance(value, dict) and value.get("type") == "Point" and set(value) == {"type", "coordinates"}
        if ok:
            check_position(value["coordinates"], where)
    elif kind == LINES:
        ok = (isinstance(value, dict) and value.get("type") == "MultiLineString"
              and set(value) == {"type", "coordinates"} and isinstance(value["coordinates"], list))
        if ok:
            for line in value["coordinates"]:
                if not isinstance(line, list) or len(line) < 2:
                    raise Malformed("%s: a line has two positions or more" % where)
                for position in line:
                    check_position(position, where)
    elif kind == NODE_PIPES:
        ok = isinstance(value, list)
        if ok:
            for pipe in value:
                check_row(pipe, NODE_PIPE, "side", where + " pipe")
    else:  # DETAIL_PIPES
        ok = isinstance(value, list) and all(isinstance(p, list) and len(p) == 3 and all(is_int(v) for v in p)
                                             for p in value)
    if not ok:
        raise Malformed("%s: wrong value %s" % (where, json.dumps(value, ensure_ascii=False)[:80]))


def check_row(row, members, key, where):
    """A row object with its key member and only known members of their types; null stands for absent."""
    if not isinstance(row, dict):
        raise Malformed("%s: not an object" % where)
    if row.get(key) is None:
        raise Malformed("%s: no \"%s\"" % (where, key))
    if key == "code" and not (isinstance(row["code"], str) and row["code"]):
        raise Malformed("%s: the code is not a text" % where)
    for name, value in row.items():
        if name not in members:
            raise Malformed("%s: unknown member \"%s\"" % (where, name))
        if value is not None:
            check_value(members[name], value, "%s \"%s\"" % (where, name))


def parse_body(body, member):
    try:
        document = json.loads(body.decode("utf-8"))
    except (UnicodeDecodeError, ValueError) as e:
        raise Malformed("not JSON: %s" % e)
    if not isinstance(document, dict) or set(document) != {member}:
        raise Malformed("the body is not {\"%s\": ...}" % member)
    return document[member]


def checked_rows(body, what):
    member, members, _ = KINDS[what]
    rows = parse_body(body, member)
    if not isinstance(rows, list):
        raise Malformed("\"%s\" is not an array" % member)
    for i, row in enumerate(rows):
        check_row(row, members, "code", "%s[%d]" % (member, i))
    return rows


def checked_status(body):
    project = parse_body(body, "project")
    if not isinstance(project, dict) or set(project) != {"status"}:
        raise Malformed("the body is not {\"project\": {\"status\": ...}}")
    if not is_int(project["status"]) or project["status"] not in (0, 1, 2):
        raise Malformed("the status is not 0, 1 or 2")
    return project["status"]


# ---------------------------------------------------------------- rows in the download form

def number(value):
    return repr(value) if isinstance(value, float) else str(value)


def wkt_point(point):
    return "POINT(%s)" % " ".join(number(v) for v in point["coordinates"])


def stamped(p, member, row, stamp):
    """The row as the server keeps it: code, server id (kept for a known code), master time, the rest."""
    old = p.row(member, row["code"])
    known = old.get("pkid") if old else None
    pkid = known if is_int(known) and known > 0 else p.new_id()
    out = {"code": row["code"], "pkid": pkid, "dt_master": stamp}
    out.update((k, v) for k, v in row.items() if k not in out)
    out.setdefault("active", 1)
    return out


def download_form(p, member, sent):
    """An uploaded row turned into the form the download of the same row sends."""
    row = {k: v for k, v in sent.items() if v is not None and k != "p_path"}
    if "g" in row and member in ("nodes", "node_photos", "segment_photos"):
        row["g"] = wkt_point(row["g"])
    if member == "route_details":
        old = p.row(member, row["code"]) or {}
        row.update((k, old[k]) for k in SERVER_DETAIL if k in old)
    if member in ("nodes", "route_details"):
        row["active"] = 0 if row.get("src") == DELETED else 1
        row = with_kept_pipes(p, member, row)
    return row


def pipe_key(member, pipe):
    if member == "nodes":
        return pipe.get("side") if isinstance(pipe, dict) else None
    return pipe[0] if isinstance(pipe, list) and pipe else None


def with_kept_pipes(p, member, row):
    """A device's download writes the pipes a row lists and never removes the others, so the server
    keeps the others too: every device then ends with the pipes the server holds."""
    old = (p.row(member, row["code"]) or {}).get("pipes")
    if not isinstance(old, list):
        return row
    sent = row.get("pipes") if isinstance(row.get("pipes"), list) else []
    listed = {pipe_key(member, pipe) for pipe in sent}
    kept = [pipe for pipe in old if pipe_key(member, pipe) not in listed]
    if kept:
        row["pipes"] = sorted(kept + sent, key=lambda pipe: pipe_key(member, pipe))
    return row


# ---------------------------------------------------------------- the endpoint and the command

def refused(why):
    return {"status": 400, "json": {"status": "bad change set", "error": why}}


def upload_edit(project, request, state):
    what = request["params"].get("what", "")
    try:
        if what == "project":
            status = checked_status(request["body"])
        elif what in KINDS:
            rows = checked_rows(request["body"], what)
        else:
            raise Malformed("unknown what \"%s\"" % what)
    except Malformed as e:
        return refused(str(e))
    p = project_records.project_for_upload(state, request["params"].get("project", ""))
    if p is None:
        return refused("no project")
    if what == "project":
        p.description = dict(p.description or {}, status=status)
    elif rows:
        member = KINDS[what][2]
        stamp = server_clock.clock(state).stamp()
        for sent in rows:
            p.put(member, stamped(p, member, download_form(p, member, sent), stamp))
    return {"json": {"status": "ok"}}


HANDLERS = {"uploadEdit": upload_edit}


def change(state, cmd):
    p = project_records.records(state).get(str(cmd.get("pkid")))
    if p is None:
        return {"error": "no project %s" % cmd.get("pkid")}
    what, code = cmd.get("what"), cmd.get("code")
    if what not in KINDS or not isinstance(code, str) or not code:
        return {"error": "a change names a known \"what\" and a \"code\""}
    if cmd.get("delete"):
        member = DELETABLE.get(what)
        old = p.row(member, code) if member else None
        if old is None:
            return {"error": "nothing to delete: %s %s" % (what, code)}
        row = dict(old, src=DELETED, active=0)
    else:
        member = KINDS[what][2]
        row = dict(p.row(member, code) or {})
        for name, value in cmd.get("row", {}).items():
            if name in ("code", "pkid", "dt_master"):
                continue  # the server's own
            if value is None:
                row.pop(name, None)
            else:
                row[name] = value
        row["code"] = code
    row = stamped(p, member, row, server_clock.clock(state).stamp())
    p.put(member, row)
    return {"ok": True, "pkid": row["pkid"], "dt_master": row["dt_master"]}


def command(state, cmd):
    """Handles a command of this module; None when the command is not one of them."""
    if cmd.get("cmd") != "change":
        return None
    return change(state, cmd)
