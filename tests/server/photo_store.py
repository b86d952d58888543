"""Photos on the test project server: the records that clients upload with "uploadEdit" and the files
they send with "uploadPhoto", kept so that "relPhotos" and "getPhoto" serve them back. The same photo
can so go up from one database and come down into another.

Uploaded records are stored in the form the record download sends: the server gives each code an id
("pkid", kept when the code comes again), stamps "dt_master" with its own time and turns the GeoJSON
point "g" into WKT. Uploaded files are kept in the server's work folder, one file per photo, and
served from there; the fixture's "photo_files" answer for photos nobody uploaded.
"""

import json
import os
import shutil
import time

PHOTO_TABLES = ("node_photos", "segment_photos")
KINDS = {"0": "node", "1": "segment", "node": "node", "segment": "segment"}
FIRST_ID = 900001


class PhotoStore:
    """What the clients sent; made empty at the server's start and at each reset."""

    def __init__(self, folder):
        self.folder = folder
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        self.records = {table: {} for table in PHOTO_TABLES}  # code -> record as downloaded
        self.files = {}  # "node/<code>" -> file in the folder
        self.next_id = FIRST_ID

    def file_for(self, key):
        # The key comes from the request: name the file by its hex form, never by the key itself.
        return os.path.join(self.folder, key.encode("utf-8").hex())


def photo_key(kind, code):
    return "%s/%s" % (KINDS.get(kind, kind), code)


def wkt_point(geometry):
    """A GeoJSON point (object or text) as "POINT(x y)"; None when it is not one."""
    if isinstance(geometry, str):
        try:
            geometry = json.loads(geometry)
        except ValueError:
            return None
    coordinates = geometry.get("coordinates") if isinstance(geometry, dict) else None
    if not isinstance(coordinates, list) or len(coordinates) < 2:
        return None
    return "POINT(%r %r)" % (float(coordinates[0]), float(coordinates[1]))


def handlers(is_project, rows_since, ok):
    """The photo endpoints, built on the project server's own helpers."""

    def rel_photos(project, request, state):
        what = request["params"].get("what")
        if what not in PHOTO_TABLES or not is_project(project, request, "pkid"):
            return {"json": {"photos": []}}
        uploaded = state.photos.records[what]
        rows = [r for r in project.get(what, []) if not (isinstance(r, dict) and r.get("code") in uploaded)]
        rows += list(uploaded.values())
        return {"json": {"photos": rows_since(rows, request)}}

    def upload_edit(project, request, state):
        what = request["params"].get("what")
        if what not in PHOTO_TABLES:
            return ok()
        try:
            photos = json.loads(request["body"].decode("utf-8"))["photos"]
        except (ValueError, KeyError, TypeError, UnicodeDecodeError):
            return {"status": 400, "json": {"status": "bad change set"}}
        store = state.photos.records[what]
        stamp = time.strftime("%Y%m%d%H%M%S")
        for photo in photos:
            record = {k: v for k, v in photo.items() if k not in ("p_path", "g")}
            code = record.get("code", "")
            if code in store:
                record["pkid"] = store[code]["pkid"]
            else:
                record["pkid"] = state.photos.next_id
                state.photos.next_id += 1
            record["dt_master"] = stamp
            record["active"] = 1
            point = wkt_point(photo.get("g"))
            if point is not None:
                record["g"] = point
            store[code] = record
        return ok()

    def upload_photo(project, request, state):
        params = request["params"]
        key = photo_key(params.get("tbl", params.get("what", "")), params.get("code", ""))
        path = state.photos.file_for(key)
        with open(path, "wb") as f:
            f.write(request["body"])
        state.photos.files[key] = path
        return ok()

    def get_photo(project, request, state):
        if not is_project(project, request, "pkid"):
            return None
        key = photo_key(request["params"].get("what", ""), request["params"].get("code", ""))
        if key in state.photos.files:
            return {"file": state.photos.files[key], "content_type": "image/jpeg"}
        data = project.get("photo_files", {}).get(key)
        return None if data is None else {"body_b64": data, "content_type": "image/jpeg"}

    return {
        "relPhotos": rel_photos,
        "uploadEdit": upload_edit,
        "uploadPhoto": upload_photo,
        "getPhoto": get_photo,
    }


def send_file(wfile, path, block=1 << 16):
    """Writes a stored file to the client in blocks."""
    with open(path, "rb") as f:
        while True:
            data = f.read(block)
            if not data:
                return
            wfile.write(data)
