"""The host's files as tests write and read them: their text forms, and a data folder to start on."""

import json
import os
import shutil
import tempfile

DATA = "fr.tembrin.dmx"


def pretty(doc):
    """The core's file form for documents whose numbers stay in the plain range."""
    return json.dumps(doc, indent=2, sort_keys=True, ensure_ascii=False)


def pretty_in_order(value):
    """The tubes file form: two-space indent, UTF-8 as it is, members in their order."""
    return json.dumps(value, indent=2, ensure_ascii=False)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def write_text(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def mtime_ms(path):
    return os.stat(path).st_mtime_ns // 1_000_000


class DataHome:
    """A temporary XDG_DATA_HOME whose "fr.tembrin.dmx" holds the given files (text or bytes)."""

    def __init__(self, test, files=None, make_data_folder=True):
        self.home = tempfile.mkdtemp(prefix="tembrin-data-home-")
        test.addCleanup(shutil.rmtree, self.home, True)
        self.data = os.path.join(self.home, DATA)
        if make_data_folder or files:
            os.mkdir(self.data)
        for name, content in (files or {}).items():
            self.write(name, content)

    def path(self, name):
        return os.path.join(self.data, name)

    def write(self, name, content):
        path = self.path(name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content.encode("utf-8") if isinstance(content, str) else content)
        return path
