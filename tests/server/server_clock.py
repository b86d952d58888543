"""The test project server's clock: the time "syncTime" reports and the master time of every change.

Imported by project_server.py. The clock starts at the fixture's "clock" ("yyyyMMddHHmmss"), or at the
server's local time when the fixture has none, and moves only forward: reading it ("syncTime", the
"clock" command) leaves it where it is; each change of the project records (an accepted upload, a
change asked for by a test) first moves it one second on and is stamped with the new time. So every
change is later than any time read before it, and no time read after it is earlier: a client that
downloads the changes since a time it read sees each change exactly once.

  syncTime                {"dt_local": "yyyyMMddHHmmss"}, the clock's time

Command (one JSON line on the server's standard input):

  {"cmd": "clock"}     -> {"now": "yyyyMMddHHmmss"}, what syncTime answers at this moment
"""

import datetime

WIRE = "%Y%m%d%H%M%S"


class Clock:
    def __init__(self, start=None):
        self.now = parse(start) or datetime.datetime.now().replace(microsecond=0)

    def read(self):
        return self.now.strftime(WIRE)

    def stamp(self):
        """The time of a new change: one second after the last time read or stamped."""
        self.now += datetime.timedelta(seconds=1)
        return self.read()


def parse(text):
    if not isinstance(text, str) or len(text) != 14 or not text.isdigit():
        return None
    try:
        return datetime.datetime.strptime(text, WIRE)
    except ValueError:
        return None


def forget(state):
    """The clock starts again from the fixture at the next reading."""
    state.clock = None


def clock(state):
    if getattr(state, "clock", None) is None:
        state.clock = Clock(state.fixture.get("clock"))
    return state.clock


def sync_time(project, request, state):
    return {"json": {"dt_local": clock(state).read()}}


HANDLERS = {"syncTime": sync_time}


def command(state, cmd):
    """Handles a command of this module; None when the command is not one of them."""
    if cmd.get("cmd") != "clock":
        return None
    return {"now": clock(state).read()}
