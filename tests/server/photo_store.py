"""Photo files on the test project server: the files that clients send with "uploadPhoto", kept so that
"getPhoto" serves them back, so the same photo can go up from one database and come down into another.
The photo records travel with the other records (change_sets.py, project_records.py).

  uploadPhoto?pkid=&what=&code=&ntt=     the body is the file of that project's photo; "what" is 0 or
  uploadPhoto?pkid=&tbl=&code=...        1 (node or segment), "tbl" in a rescued photo's query
  getPhoto?pkid=&what=node|segment&code= the file last uploaded for that photo, else the fixture
                                         project's "photo_files" entry "node/<code>" or
                                         "segment/<code>"; 404 when there is none

Uploaded files are kept in the server's work folder, one file per photo, and sent from there in
blocks; the folder is emptied at the server's start and at each reset.
"""

import os
import shutil

import project_records

KINDS = {"0": "node", "1": "segment", "node": "node", "segment": "segment"}


class PhotoStore:
    """The files the clients sent; made empty at the server's start and at each reset."""

    def __init__(self, folder):
        self.folder = folder
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        self.files = {}  # "<pkid>/node/<code>" -> file in the folder

    def file_for(self, key):
        # The key comes from the request: name the file by its hex form, never by the key itself.
        return os.path.join(self.folder, key.encode("utf-8").hex())


def photo_key(kind, code):
    return "%s/%s" % (KINDS.get(kind, kind), code)


def upload_photo(project, request, state):
    params = request["params"]
    key = "%s/%s" % (params.get("pkid", ""),
                     photo_key(params.get("tbl", params.get("what", "")), params.get("code", "")))
    path = state.photos.file_for(key)
    with open(path, "wb") as f:
        f.write(request["body"])
    state.photos.files[key] = path
    return {"json": {"status": "ok"}}


def get_photo(project, request, state):
    params = request["params"]
    key = photo_key(params.get("what", ""), params.get("code", ""))
    uploaded = state.photos.files.get("%s/%s" % (params.get("pkid", ""), key))
    if uploaded is not None:
        return {"file": uploaded, "content_type": "image/jpeg"}
    p = project_records.project_of(state, request, "pkid")
    data = p.photo_files.get(key) if p is not None else None
    return None if data is None else {"body_b64": data, "content_type": "image/jpeg"}


HANDLERS = {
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
