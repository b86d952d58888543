"""Server accounts and the projects an administrator manages, kept as the clients change them.

Imported by project_server.py. A fixture that holds these members is answered from them, and what
the clients save is kept until the "reset" command (or another fixture); a fixture without them
is answered as before:

  "accounts": {
    "users": [{"id": "mario", "password": "...", "role": "EDIT", "groups": ["g1"], "is_enabled": 1}],
    "groups": [{"id": "g1", "desc": "Squadra nord", "is_enabled": 1}]
  }
      initLogin?userid=       {"seed": n}, a new n for every request, remembered for that user
      doLogin?userid=&pass=[&role=]
                              pass must be md5(md5(password) + seed) of the user's last seed, used
                              once: {"status": "ok", "role": role}, else "PASS", "INACTIVE" for a
                              user that is not active, "ROLE" when role is given and differs
      users[?user=]           GET {"users": [[id, role, [group, ...], is_enabled], ...}
      users?user=&role=[&pass=][&groups=]&is_enabled=
                              POST: adds or changes the user; groups "g1;g2;" or "CLEAR"
      groups[?group=]         GET {"groups": [[id, desc, is_enabled], ...]}
      groups?group=&desc=&is_enabled=
                              POST: adds or changes the group

  "projects": [{"pkid": 12, "code": "...", "descr": "...", "dt_load": "yyyyMMddHHmmss",
                "status": 0, "id_regi": 1, "id_prov": 7, "groupid": "g1"}]
      listProjects?id_regi=&id_prov=&status=
                              the projects of the region, of the province unless it is 0, of the
                              status unless it is -1
      descrProject?pkid=      {"project": {...}} of a listed project (dt_load as "yyyyMMdd"), {}
                              for any other
      editProject             POST {"project": {pkid, descr, id_prov, status, groupid}} changes it
      closeProject?pkid=      status 2
      deleteProject?pkid=     removes it
  The three changes answer {"status": "ok"}, or {"status": "KO"} for a project not listed.
"""

import copy
import hashlib
import json
import random


def forget(state):
    """Drops what the clients changed: the next request starts again from the fixture."""
    state.accounts = None


def handler_for(fixture, endpoint):
    """This module's handler of the endpoint when the fixture has its data, else None."""
    if endpoint in ACCOUNT_HANDLERS and "accounts" in fixture:
        return ACCOUNT_HANDLERS[endpoint]
    if endpoint in PROJECT_HANDLERS and "projects" in fixture:
        return PROJECT_HANDLERS[endpoint]
    return None


def data(state):
    if state.accounts is None or state.accounts["fixture"] is not state.fixture:
        accounts = state.fixture.get("accounts", {})
        state.accounts = {
            "fixture": state.fixture,
            "users": copy.deepcopy(accounts.get("users", [])),
            "groups": copy.deepcopy(accounts.get("groups", [])),
            "projects": copy.deepcopy(state.fixture.get("projects", [])),
            "seeds": {},
        }
    return state.accounts


def md5(text):
    return hashlib.md5(text.encode("latin-1")).hexdigest()


def find(rows, key, value):
    return next((r for r in rows if str(r.get(key)) == value), None)


def status(text, **extra):
    return {"json": dict({"status": text}, **extra)}


def int_param(params, name, default):
    try:
        return int(params.get(name, default))
    except ValueError:
        return default


# ---------------------------------------------------------------- accounts

def init_login(project, request, state):
    seed = random.randint(1, 999999)
    data(state)["seeds"][request["params"].get("userid", "")] = seed
    return {"json": {"seed": seed}}


def do_login(project, request, state):
    params = request["params"]
    store = data(state)
    userid = params.get("userid", "")
    seed = store["seeds"].pop(userid, None)
    user = find(store["users"], "id", userid)
    if user is None or seed is None or params.get("pass") != md5(md5(user.get("password", "")) + str(seed)):
        return status("PASS")
    if not user.get("is_enabled", 1):
        return status("INACTIVE")
    if params.get("role") and params["role"] != user.get("role"):
        return status("ROLE")
    return status("ok", role=user.get("role", "VIEW"))


def user_row(user):
    return [user["id"], user.get("role", "VIEW"), list(user.get("groups", [])), user.get("is_enabled", 1)]


def users(project, request, state):
    params = request["params"]
    store = data(state)
    if request["method"] != "POST":
        wanted = params.get("user")
        return {"json": {"users": [user_row(u) for u in store["users"] if wanted in (None, u["id"])]}}
    if not params.get("user"):
        return status("KO")
    user = find(store["users"], "id", params["user"])
    if user is None:
        user = {"id": params["user"], "password": ""}
        store["users"].append(user)
    user["role"] = params.get("role", "VIEW")
    user["is_enabled"] = int_param(params, "is_enabled", 1)
    if "pass" in params:
        user["password"] = params["pass"]
    groups = params.get("groups")
    if groups == "CLEAR":
        user["groups"] = []
    elif groups is not None:
        user["groups"] = [g for g in groups.split(";") if g]
    return status("ok")


def groups(project, request, state):
    params = request["params"]
    store = data(state)
    if request["method"] != "POST":
        wanted = params.get("group")
        return {"json": {"groups": [[g["id"], g.get("desc", ""), g.get("is_enabled", 1)]
                                    for g in store["groups"] if wanted in (None, g["id"])]}}
    if not params.get("group"):
        return status("KO")
    group = find(store["groups"], "id", params["group"])
    if group is None:
        group = {"id": params["group"]}
        store["groups"].append(group)
    group["desc"] = params.get("desc", "")
    group["is_enabled"] = int_param(params, "is_enabled", 1)
    return status("ok")


ACCOUNT_HANDLERS = {
    "initLogin": init_login,
    "doLogin": do_login,
    "users": users,
    "groups": groups,
}


# ---------------------------------------------------------------- managed projects

def list_projects(project, request, state):
    params = request["params"]
    region = int_param(params, "id_regi", 0)
    province = int_param(params, "id_prov", 0)
    wanted = int_param(params, "status", -1)
    listed = [p for p in data(state)["projects"]
              if p.get("id_regi") == region and province in (0, p.get("id_prov"))
              and wanted in (-1, p.get("status", 0))]
    keys = ("pkid", "code", "descr", "dt_load", "status")
    return {"json": {"projects": [{k: p[k] for k in keys if k in p} for p in listed]}}


def describe_project(project, request, state):
    found = find(data(state)["projects"], "pkid", request["params"].get("pkid", ""))
    if found is None:
        return {"json": {}}
    described = dict(found)
    described["dt_load"] = str(found.get("dt_load", ""))[:8]
    return {"json": {"project": described}}


def edit_project(project, request, state):
    try:
        sent = json.loads(request["body"].decode("utf-8"))["project"]
        pkid = str(sent["pkid"])
    except (ValueError, KeyError, TypeError):
        return {"status": 400, "body": "bad project"}
    found = find(data(state)["projects"], "pkid", pkid)
    if found is None:
        return status("KO")
    for key in ("descr", "id_prov", "status", "groupid"):
        if key in sent:
            found[key] = sent[key]
    return status("ok")


def close_project(project, request, state):
    found = find(data(state)["projects"], "pkid", request["params"].get("pkid", ""))
    if found is None:
        return status("KO")
    found["status"] = 2
    return status("ok")


def delete_project(project, request, state):
    projects = data(state)["projects"]
    found = find(projects, "pkid", request["params"].get("pkid", ""))
    if found is None:
        return status("KO")
    projects.remove(found)
    return status("ok")


PROJECT_HANDLERS = {
    "listProjects": list_projects,
    "descrProject": describe_project,
    "editProject": edit_project,
    "closeProject": close_project,
    "deleteProject": delete_project,
}
