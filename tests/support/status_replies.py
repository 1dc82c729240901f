""""get_status" replies: a fresh start's line byte for byte, its rows, and waiting for a status."""

import json
import time


def executor_row(eid, current=None, next_cue=None, progress="1.0", active=False, level="0.0",
                 out="0.0"):
    null = lambda v: "null" if v is None else str(v)  # noqa: E731
    return (f'{{"id":{eid},"current":{null(current)},"next":{null(next_cue)},'
            f'"progress":{progress},"active":{str(active).lower()},"level":{level},"out":{out}}}')


NODE = ('{{"id":"{}","state":"unconfigured","message":"Renseigner l\'adresse IP du boîtier",'
        '"fps":0.0,"detected":null}}')
FRESH = ('{"ok":{"master":1.0,"blackout":false,"artnetBound":true,"artnetOk":true,'
         '"nodes":[' + NODE.format("lumieres") + "," + NODE.format("tubes") + "],"
         '"usb":{"state":"unconfigured","message":"Aucun boîtier DMX USB branché","port":null,'
         '"kind":null,"fps":0.0},'
         '"tests":[],"tubeTest":null,'
         '"executors":[' + ",".join(executor_row(i) for i in range(1, 11)) + "],"
         '"frozen":false,'
         '"file":{"path":null,"fileName":null,"dirty":false,"savedAt":null}}}')
# The show-file status with no current file.
DETACHED = {"path": None, "fileName": None, "dirty": False, "savedAt": None}


def usb_round_made(status):
    """The USB thread has made its first round once it no longer shows its initial "off"."""
    return status["usb"]["state"] != "off"


def wait_for_status(host, ready, what, timeout=5):
    """The "get_status" line once ready(status) holds."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        raw = host.raw("get_status")
        if ready(json.loads(raw)["ok"]):
            return raw
        time.sleep(0.05)
    raise AssertionError(f"no status with {what} after {timeout} s")
