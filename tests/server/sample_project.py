#!/usr/bin/env python3
"""The sample server: the project server with a sample project of its own, for trying the application on
a machine that has no project server configured.

  sample_project.py authority <folder>
      makes the machine's sample certificate authority ("ca.pem", "ca.key", owner-only) in the folder
      unless it is there already. It may sign certificates for 127.0.0.1 and localhost only.

  sample_project.py serve --ca <folder> --workdir <folder> [--port n]
      writes the sample fixture ("sample.json") into the work folder, prints the sample user and its
      password on standard error, and serves the project over HTTPS on 127.0.0.1 with a certificate
      signed by that authority, as project_server.py does (its "READY <port>" line and commands on
      standard input; it stops when its standard input closes).

The sample user and its password are made once per work folder's parent ("account.json" beside it) so
that a user who logged in once can log in again at the next start.

The sample project is a survey of the duct network of the centre of Alba (Cuneo): a street grid of
nodes (manholes, chambers, a cabinet and poles) and segments with their details and pipes, a few
photos of nodes and segments, a network plan (routes, an area, house numbers, plan drawings) and
cadastral parcels with their owners, in map coordinates (EPSG:3857 metres) as the server sends them.
"""

import argparse
import base64
import json
import math
import os
import secrets
import signal
import struct
import subprocess
import sys

import project_server

TOWN = "Alba"
CENTRE = (8.0350, 44.7000)  # longitude, latitude of the town centre
PROJECT = 101
STAMP = "20240305090000"
# When the lookup tables last changed: a later date makes an installation that has older ones fetch them.
DECO_STAMP = "20240610090000"
SEED = "al"
GRID = 10  # crossings per side
BLOCK = 90.0  # metres on the ground between two crossings
ROWS = ("Via Vittorio Emanuele", "Via Cavour", "Via Roma", "Via Maestra", "Via Mazzini", "Via Manzoni",
        "Via Cuneo", "Via Pertinace", "Via Accademia", "Via Santa Margherita")
COLUMNS = ("Corso Italia", "Via Belli", "Via Paruzza", "Via Calissano", "Via Cerrato", "Via Ospedale",
           "Via Macrino", "Via Teobaldi", "Via Gastaldi", "Corso Piave")


def mercator(lon, lat):
    """EPSG:3857 metres of a WGS84 position."""
    radius = 6378137.0
    x = radius * math.radians(lon)
    y = radius * math.log(math.tan(math.pi / 4 + math.radians(lat) / 2))
    return x, y


# ---------------------------------------------------------------- small JPEG pictures

def _bits(value):
    """The magnitude category and the bits of a DC difference, as a baseline JPEG codes them."""
    size = abs(value).bit_length()
    return size, (value if value >= 0 else value + (1 << size) - 1)


def jpeg(width, height, pixel):
    """A baseline JPEG of flat 8x8 blocks: pixel(bx, by) gives the (r, g, b) of block column bx, row by.
    Only the DC term of each block is coded, which keeps the encoder small and the files tiny."""
    dc_bits = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]  # the usual luminance DC table
    dc_codes, code, k = {}, 0, 0
    for length, count in enumerate(dc_bits, start=1):
        for _ in range(count):
            dc_codes[k] = (code, length)
            code, k = code + 1, k + 1
        code <<= 1

    out, acc, nbits = bytearray(), 0, 0

    def put(value, length):
        nonlocal acc, nbits
        acc, nbits = (acc << length) | value, nbits + length
        while nbits >= 8:
            byte = (acc >> (nbits - 8)) & 0xFF
            out.append(byte)
            if byte == 0xFF:
                out.append(0)
            nbits -= 8
        acc &= (1 << nbits) - 1

    previous = [0, 0, 0]
    for by in range((height + 7) // 8):
        for bx in range((width + 7) // 8):
            r, g, b = pixel(bx, by)
            ycc = (0.299 * r + 0.587 * g + 0.114 * b,
                   128 - 0.168736 * r - 0.331264 * g + 0.5 * b,
                   128 + 0.5 * r - 0.418688 * g - 0.081312 * b)
            for c, value in enumerate(ycc):
                dc = int(round(value - 128))  # 8 * (value - 128) over a quantiser of 8
                size, bits = _bits(dc - previous[c])
                previous[c] = dc
                put(*dc_codes[size])
                if size:
                    put(bits, size)
                put(0, 1)  # end of block: the only AC symbol, coded "0"
    if nbits:
        put((1 << (8 - nbits)) - 1, 8 - nbits)

    def segment(marker, payload):
        return struct.pack(">HH", marker, len(payload) + 2) + payload

    components = b"".join(struct.pack(">BBB", c, 0x11, 0) for c in (1, 2, 3))  # 4:4:4, one quantiser
    frame = struct.pack(">BHHB", 8, height, width, 3) + components
    tables = (bytes([0x00]) + bytes(dc_bits) + bytes(range(12))
              + bytes([0x10]) + bytes([1] + [0] * 15) + bytes([0x00]))
    scan = bytes([3]) + b"".join(bytes([c, 0x00]) for c in (1, 2, 3)) + bytes([0, 63, 0])
    return (b"\xff\xd8" + segment(0xFFE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
            + segment(0xFFDB, bytes([0]) + bytes([8] * 64)) + segment(0xFFC0, frame)
            + segment(0xFFC4, tables) + segment(0xFFDA, scan) + bytes(out) + b"\xff\xd9")


def manhole_photo(index):
    """A 160x120 picture of a cover in the asphalt, its tint told by the index."""
    tint = ((140, 120, 90), (90, 110, 140), (120, 140, 100), (150, 100, 100))[index % 4]

    def pixel(bx, by):
        d = math.hypot(bx - 9.5, by - 7)
        grain = ((bx * 7 + by * 13 + index * 5) % 9) * 3
        if d < 4:
            return tuple(max(0, c - 50 + grain) for c in tint)
        if d < 5:
            return (60 + grain, 60 + grain, 60 + grain)
        return (95 + grain, 95 + grain, 100 + grain)

    return jpeg(160, 120, pixel)


# ---------------------------------------------------------------- the sample project

# The networks under the streets: the public lighting ducts, the operator's aerial lines on the poles of
# the outer avenues, a private duct, and the operator's ("ZIV") ducts everywhere else. Segment types,
# owners and states are pkids of the lookup tables below.
PUBLIC_STREETS = ("Via Cavour", "Via Mazzini", "Via Accademia", "Via Calissano", "Via Macrino")
AERIAL_STREETS = ("Corso Italia", "Corso Piave")
PRIVATE_STREETS = ("Via Belli",)
UNDERGROUND, AERIAL, PRIVATE_NETWORK = 11, 10, 6  # segment types
PUBLIC, OPERATOR, PRIVATE = 1, 2, 3  # owners


def node_kind(i, j):
    """Node type of a crossing (the lookup ids of "deco_node_types")."""
    if (i, j) == (GRID // 2, GRID // 2):
        return 10  # the operator's cabinet in the middle
    if i in (0, GRID - 1) and j % 3 == 0:
        return 9  # poles along the outer streets
    return 4 if (i + j) % 4 == 0 else 1


def sample_project():
    cx, cy = mercator(*CENTRE)
    step = BLOCK / math.cos(math.radians(CENTRE[1]))  # map metres between crossings
    ox, oy = cx - step * (GRID - 1) / 2, cy - step * (GRID - 1) / 2
    nodes, routes, details, positions = [], [], [], {}
    node_photos, segment_photos, photo_files = [], [], {}
    diameters = (40, 50, 63, 110)  # millimetres, as the segment form lists them
    kinds = {}  # segments made so far by network

    def ziv_kind(kind, n):
        """The operator's own manholes (1) and chambers (2) among the manholes."""
        if kind == 1 and n % 4 == 0:
            return 1
        return 2 if kind == 4 and n % 2 == 0 else 0

    def add_node(x, y, kind, street, number):
        n = len(nodes) + 1
        code = "%s_N%d" % (SEED, n)
        positions[code] = (x, y)
        sides = []
        for side in range(1 + n % 2):
            pipe = {"side": side, "ntub": 1 + (n + side) % 4}
            for t in range(1, pipe["ntub"] + 1):
                pipe["dia%d" % t] = diameters[(n + t) % 4]
                pipe["occ%d" % t] = (n * t) % 3
            sides.append(pipe)
        nodes.append({
            "code": code, "pkid": 1000 + n, "dt_master": STAMP, "dt_local": STAMP,
            "g": "POINT(%.2f %.2f)" % (x, y), "tipo": kind, "sche": n % 4,
            "lun": (60, 76, 125)[n % 3], "alt": (40, 60, 80)[n % 3], "pro": 70 + n % 50,
            "nome": "Nodo %d" % n, "adr": street, "civ": str(number), "src": 0, "timt": ziv_kind(kind, n),
            "st": ("buono", "discreto", "da sistemare")[n % 3], "prp": (OPERATOR, OPERATOR, PUBLIC)[n % 3],
            "dp": "60x60",
            "note": "chiusino in ghisa" if n % 7 == 0 else "", "active": 1, "pipes": sides})
        return code

    def segment_detail(s, code, street):
        """The survey of a segment by the network of its street; k counts the segments of that network,
        so that each network has every state, pipe count and probing."""
        network = ("public" if street in PUBLIC_STREETS else "aerial" if street in AERIAL_STREETS
                   else "private" if street in PRIVATE_STREETS else "operator")
        k = kinds[network] = kinds.get(network, -1) + 1
        row = {"code": code, "pkid": 9000 + s, "dt_master": STAMP, "dt_local": STAMP,
               "ch": "%s_h%d" % (SEED, s), "nome": street, "src": 0, "active": 1, "pv": 1 + s % 3,
               "note": "attraversamento" if s % 11 == 0 else ""}
        if network == "aerial":
            # On the poles: no pipes to survey.
            row.update({"t": AERIAL, "prop": OPERATOR, "posa": 1 + k % 2, "stat": (1, 0, 4)[k % 3],
                        "ncav": 0})
            return row
        if network == "public":
            # Public lighting ducts, in every state of passability; half of them probed, the partly
            # passable and saturated ones with the distance of the obstruction.
            state = (1, 2, 1, 3, 4, 0, 1, 2)[k % 8]
            ncav, sizes = 1 + k % 3, (40, 50, 63)
            row.update({"t": UNDERGROUND, "prop": PUBLIC, "stat": state, "tecno": 1 if k % 3 == 0 else 0,
                        "testa": 32 if k % 2 == 0 else 0, "so": 2 if k % 2 == 0 else 1,
                        "obs": 1250 + 150 * (k % 5) if state in (2, 3) else 0})
        elif network == "private":
            ncav, sizes = 1 + k % 2, (100, 110, 120)
            row.update({"t": PRIVATE_NETWORK, "prop": PRIVATE, "stat": k % 5, "so": 1})
        else:
            ncav, sizes = k % 4, diameters
            row.update({"t": UNDERGROUND, "prop": OPERATOR, "stat": (1, 1, 2, 3, 0)[k % 5], "so": k % 3})
        pipes = [[p, sizes[(k + p) % len(sizes)], ((s * 7 + p * 3) % 20) * 5] for p in range(ncav)]
        row.update({"ncav": ncav, "nco": ncav, "pipes": pipes, "diam": pipes[0][1] if pipes else 0,
                    "occ": (30, 45, 60, 75)[k % 4] if ncav else 0})
        return row

    def add_segment(a, b, street):
        s = len(routes) + 1
        code = "%s_S%d" % (SEED, s)
        (ax, ay), (bx, by) = positions[a], positions[b]
        routes.append({"code": code, "pkid": 5000 + s, "dt_master": STAMP, "dt_local": STAMP,
                       "nodea": a, "nodeb": b, "active": 1,
                       "g": {"type": "MultiLineString",
                             "coordinates": [[[round(ax, 2), round(ay, 2)], [round(bx, 2), round(by, 2)]]]}})
        details.append(segment_detail(s, code, street))
        return code

    crossings = {}
    for j in range(GRID):
        for i in range(GRID):
            crossings[i, j] = add_node(ox + i * step, oy + j * step, node_kind(i, j), ROWS[j], 1 + 2 * i)
    for j in range(GRID):
        for i in range(GRID):
            if i + 1 < GRID:  # along the row, with a manhole half-way
                mid = add_node(ox + (i + 0.5) * step, oy + j * step, 1, ROWS[j], 2 + 2 * i)
                add_segment(crossings[i, j], mid, ROWS[j])
                add_segment(mid, crossings[i + 1, j], ROWS[j])
            if j + 1 < GRID:  # along the column
                mid = add_node(ox + i * step, oy + (j + 0.5) * step, 1, COLUMNS[i], 2 + 2 * j)
                add_segment(crossings[i, j], mid, COLUMNS[i])
                add_segment(mid, crossings[i, j + 1], COLUMNS[i])

    for k in range(12):
        node = nodes[k * 23]
        x, y = positions[node["code"]]
        code = "%s_P%d" % (SEED, k + 1)
        node_photos.append({"code": code, "pkid": 20000 + k, "dt_master": STAMP, "dt_local": STAMP,
                            "dt_exec": STAMP, "ncode": node["code"], "hacc": 3.5, "alt": 172, "vacc": 5,
                            "azi": (k * 30) % 360, "a_z": 9.8, "g": "POINT(%.2f %.2f)" % (x, y), "active": 1})
        photo_files["node/" + code] = base64.b64encode(manhole_photo(k)).decode("ascii")
    for k in range(6):
        route = routes[k * 41]
        (ax, ay), (bx, by) = positions[route["nodea"]], positions[route["nodeb"]]
        code = "%s_P%d" % (SEED, 100 + k)
        segment_photos.append({"code": code, "pkid": 21000 + k, "dt_master": STAMP, "dt_local": STAMP,
                               "dt_exec": STAMP, "ncode": route["code"], "hacc": 4, "alt": 172, "vacc": 6,
                               "azi": 90, "a_z": 9.8, "g": "POINT(%.2f %.2f)" % ((ax + bx) / 2, (ay + by) / 2),
                               "active": 1})
        photo_files["segment/" + code] = base64.b64encode(manhole_photo(k + 1)).decode("ascii")

    def point(x, y):
        return "POINT(%.2f %.2f)" % (x, y)

    def ring(x0, y0, x1, y1):
        return "(%.2f %.2f,%.2f %.2f,%.2f %.2f,%.2f %.2f,%.2f %.2f)" % (x0, y0, x1, y0, x1, y1, x0, y1, x0, y0)

    def line(x0, y0, x1, y1):
        return "MULTILINESTRING((%.2f %.2f,%.2f %.2f))" % (x0, y0, x1, y1)

    # The network plan: planned fibre routes a few metres beside the ducts of some streets, the area it
    # serves, house numbers along the first street and the kerb lines of the central square.
    shift = 6.0
    pni_routes = []
    for j in range(1, GRID, 3):
        pni_routes.append([60000 + j, 1 + j % 2, "R%d" % j, None, 1 + j % 2,
                           line(ox, oy + j * step + shift, ox + (GRID - 1) * step, oy + j * step + shift),
                           "2024-02-01"])
    far = (GRID - 1) * step + 20
    area = [[61000, "Area centro", "POLYGON(%s)" % ring(ox - 20, oy - 20, ox + far, oy + far)]]
    civici = []
    for i in range(GRID):
        number = 1 + 2 * i
        civici.append([62000 + i, point(ox + i * step + 10, oy - 12), "%s %d" % (ROWS[0], number), "", TOWN,
                       "", "", "", "Piemonte", number, ROWS[0], "", "civico", "CN", str(number), 2 + i % 4,
                       "", "", "", "", "", 1 + i % 6])
    c = (GRID - 1) / 2
    planimetria = [[63000 + k, line(ox + (c - 0.4) * step, oy + (c + d) * step, ox + (c + 0.4) * step,
                                    oy + (c + d) * step), "marciapiede", "bordo piazza"]
                   for k, d in enumerate((-0.35, 0.35))]

    # Parcels: the blocks between the streets, in sheet 12.
    parcels, owners = [], {}
    for j in range(GRID - 1):
        for i in range(GRID - 1):
            pkid = 70000 + j * GRID + i
            x0, y0 = ox + i * step + 12, oy + j * step + 12
            outline = "MULTIPOLYGON((%s))" % ring(x0, y0, x0 + step - 24, y0 + step - 24)
            parcels.append([pkid, TOWN, "A", "12", str(100 + j * GRID + i), outline])
            if (i + j) % 5 == 0:
                owner = [80000 + pkid, 100.0, "RSSMRA70A01A124X", "Rossi Maria", "", "proprietario"]
                owners[str(pkid)] = [owner]

    description = {"pkid": PROJECT, "code": "ALBA01", "descr": "Alba centro – rilievo cavidotti",
                   "dt_load": STAMP, "id_regi": 1, "id_prov": 4, "status": 0, "groupid": "g1"}
    return {
        "pkid": PROJECT, "project": description, "nodes": nodes, "routes": routes, "route_details": details,
        "node_photos": node_photos, "segment_photos": segment_photos, "photo_files": photo_files,
        "pni": {"pkid": 31, "dt_load": STAMP, "route": pni_routes, "area": area, "civici": civici,
                "planimetria": planimetria},
        "parcels": parcels, "owners": owners,
    }


def deco(*rows):
    return {"json": {"deco": [{"id": pkid, "descr": descr} for pkid, descr in rows]}}


def lookup_tables():
    """The lookup tables; a pkid 0 row is what the forms show for a value not chosen yet."""
    return {
        "DECO_NODE_TYPES": deco((1, "POZZETTO 76X40"), (3, "POZZETTO ALTRI"), (4, "POZZETTO 125X80"),
                                (9, "PALO"), (10, "ARMADIO TELECOM"), (18, "EDIFICIO")),
        "DECO_ROUTE_TYPES": {"json": {"deco": [
            {"id": 0, "descr": "NON DEFINITO"},
            {"id": PRIVATE_NETWORK, "descr": "RETE ED INTERRATA", "attr1": "INTERRATO"},
            {"id": AERIAL, "descr": "RETE AEREA", "attr1": "AEREO"},
            {"id": UNDERGROUND, "descr": "RETE INTERRATA", "attr1": "INTERRATO"}]}},
        "DECO_ROUTE_PAVI": deco((0, "NON DEFINITO"), (1, "ASFALTO"), (2, "PORFIDO"), (3, "STERRATO")),
        "DECO_ROUTE_PROP": deco((0, "NON DEFINITO"), (PUBLIC, "PUBBLICA"), (OPERATOR, "ZIV"),
                                (PRIVATE, "PRIVATA"), (4, "ALTRO")),
        "DECO_ROUTE_POSA": deco((0, "NON DEFINITO"), (1, "SU PALI"), (2, "A FACCIATA")),
        # The states of passability, as the statistics name them.
        "DECO_ROUTE_STATUS": deco((0, "DA COMPILARE"), (1, "PERVIA"), (2, "PARZIALMENTE PERVIA"),
                                  (3, "SATURA"), (4, "NON RILEVATA")),
        "DECO_PNI_TYPES": deco((1, "Primaria"), (2, "Secondaria")),
        "DECO_PNI_RETE": deco((1, "Interrata"), (2, "Aerea")),
        "REGIONI": {"json": {"deco": [{"id": 1, "code": "PIE", "descr": "Piemonte", "used": 1}]}},
        "PROVINCE": {"json": {"deco": [{"id": 4, "code": "CN", "descr": "Cuneo", "regi": 1, "sigla": "CN",
                                        "used": 1}]}},
        "GROUPS": {"json": {"deco": [{"groupid": "g1", "descr": "Squadra Alba"}]}},
    }


def projects_report(project):
    """The projects report of the server: one row per project with its totals, in the members the
    report workbook reads (nothing changed on the server yet)."""
    row = {"reg": "Piemonte", "pro": "Cuneo", "com": project["project"]["descr"], "g": "Squadra Alba", "s": 0,
           "nn": len(project["nodes"]), "mn": 0, "pn": len(project["node_photos"]),
           "nt": len(project["routes"]), "mt": 0, "pt": len(project["segment_photos"])}
    return {"tables": [row]}


def sample_fixture(user, password):
    """The whole fixture: the server's fixed replies, the sample user and the sample project."""
    tables = lookup_tables()
    project = sample_project()
    return {
        "account": {"user": "ignvcQVP", "password": "qvt418_rp"},
        "endpoints": {
            "ver": {"json": {"ver_win": 1, "min_win": 1, "uri_win": ""}},
            "firstRun": {"json": {"client_seed": SEED}},
            "rescue": {"json": {"rows": []}},
            "decoUpdates": {"json": {"tables": [{"table": name, "dt_update": DECO_STAMP}
                                                for name in tables]}},
            "getDeco": {"by": "table", "replies": tables, "default": {"json": {"deco": []}}},
            "report": {"json": projects_report(project)},
        },
        "accounts": {
            "users": [{"id": user, "password": password, "role": "ADMIN", "groups": ["g1"], "is_enabled": 1}],
            "groups": [{"id": "g1", "desc": "Squadra Alba", "is_enabled": 1}],
        },
        "projects": [dict(project["project"])],
        "project": project,
    }


# ---------------------------------------------------------------- files and start

def private_umask():
    os.umask(0o077)


def make_authority(folder):
    """The machine's sample authority: kept once made; it can sign only for 127.0.0.1 and localhost."""
    private_umask()
    os.makedirs(folder, exist_ok=True)
    pem, key = os.path.join(folder, "ca.pem"), os.path.join(folder, "ca.key")
    if os.path.exists(pem) and os.path.exists(key):
        return pem
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", key, "-out", pem, "-days", "3650",
                    "-subj", "/CN=Sample server authority of %s" % os.uname().nodename,
                    "-addext", "basicConstraints=critical,CA:TRUE,pathlen:0",
                    "-addext", "keyUsage=critical,keyCertSign,cRLSign",
                    "-addext", "nameConstraints=critical,permitted;IP:127.0.0.1/255.255.255.255,"
                               "permitted;DNS:localhost"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return pem


def sample_account(folder):
    """The sample user and its password, made once and kept in the folder."""
    path = os.path.join(folder, "account.json")
    try:
        with open(path, encoding="utf-8") as f:
            account = json.load(f)
        if isinstance(account.get("user"), str) and isinstance(account.get("password"), str):
            return account["user"], account["password"]
    except (OSError, ValueError, AttributeError):
        pass
    account = {"user": "tecnico", "password": secrets.token_urlsafe(9)}
    with open(path, "w", encoding="utf-8") as f:
        json.dump(account, f)
    return account["user"], account["password"]


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="what", required=True)
    authority = sub.add_parser("authority")
    authority.add_argument("folder")
    serve = sub.add_parser("serve")
    serve.add_argument("--ca", required=True)
    serve.add_argument("--workdir", required=True)
    serve.add_argument("--port", type=int, default=0)
    args = parser.parse_args()

    if args.what == "authority":
        make_authority(args.folder)
        return
    # Stopped by whoever started it, when it closes our standard input, not by the terminal's Ctrl-C.
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    private_umask()
    os.makedirs(args.workdir, exist_ok=True)
    user, password = sample_account(os.path.dirname(os.path.abspath(args.workdir)))
    fixture = os.path.join(args.workdir, "sample.json")
    with open(fixture, "w", encoding="utf-8") as f:
        json.dump(sample_fixture(user, password), f, ensure_ascii=False)
    sys.stderr.write("Sample server: user \"%s\", password \"%s\"\n" % (user, password))
    sys.stderr.flush()
    project_server.serve(fixture, args.workdir, args.port, args.ca)


if __name__ == "__main__":
    main()
