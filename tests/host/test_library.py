"""The fixture library through the host: status, profiles, search, and reloading the index."""

import json
import os
import shutil
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import tembrin_host  # noqa: E402

MISSING = "Bibliothèque absente : copie le dossier « library » dans le dossier de l'application."
NO_ITEMS = "Index sans appareils."
UNKNOWN = "Appareil inconnu dans la bibliothèque : {}"
EMPTY_OR_BIG = "Profil vide ou trop grand."
INFLATE = "Profil abîmé (décompression)."
WRONG_DEVICE = "Profil abîmé (mauvais appareil)."
SHORT_BLOCK = "Profil illisible : fin du fichier avant la fin du bloc"


def deflate_raw(data):
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    return packer.compress(data) + packer.flush()


class Library:
    """An "index.json" and a "profiles.dat" written into a folder."""

    def __init__(self, folder, deflate=True):
        self.folder = folder
        self.deflate = deflate
        self.items = []
        self.data = bytearray()
        self.members = {"built": "2024-05-01T10:00:00Z", "sources": {"ofl": "1.2", "notes": [1, 2.5]}}

    def block(self, raw):
        offset = len(self.data)
        self.data += raw
        return offset, len(raw)

    def device(self, id, maker="", model="", kind="", modes="", extra="", multi=0, profile=None):
        if profile is None:
            profile = {"id": id, "name": model, "modes": [{"name": modes, "channels": []}]}
        text = json.dumps(profile, ensure_ascii=False).encode("utf-8")
        offset, length = self.block(deflate_raw(text) if self.deflate else text)
        self.items.append([id, maker, model, kind, modes, offset, length, extra, multi])
        return self

    def write(self, **members):
        os.makedirs(self.folder, exist_ok=True)
        index = dict(self.members, items=self.items, **members)
        if self.deflate:
            index.setdefault("compression", "deflate-raw")
        self.write_index(json.dumps(index, ensure_ascii=False))
        with open(os.path.join(self.folder, "profiles.dat"), "wb") as f:
            f.write(self.data)

    def write_index(self, text):
        with open(os.path.join(self.folder, "index.json"), "w", encoding="utf-8") as f:
            f.write(text)


class LibraryCase(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.mkdtemp(prefix="tembrin-library-")
        self.folder = os.path.join(self.temp, "lib")
        self.hosts = []

    def tearDown(self):
        for h in self.hosts:
            h.close()
        shutil.rmtree(self.temp, ignore_errors=True)

    def host(self, library=True, **kw):
        env = {"TEMBRIN_LIBRARY": self.folder} if library else {}
        h = tembrin_host.Host(env=env, **kw)
        self.hosts.append(h)
        return h

    def status(self, host):
        return host.call("library_status")


class StatusTest(LibraryCase):
    def test_default_folder_is_found_once_copied_in(self):
        host = self.host(library=False)
        folder = os.path.join(host.data_dir, "library")
        absent = {"available": False, "count": 0, "built": "", "dir": folder, "sources": None,
                  "message": MISSING}
        self.assertEqual(self.status(host), absent)
        self.assertEqual(host.error("library_search", {"query": ""}), MISSING)
        self.assertEqual(host.error("library_profile", {"id": "a"}), MISSING)
        Library(folder).device("a", "Acme", "Spot").device("b").write()
        self.assertEqual(
            host.raw("library_status"),
            '{"ok":{"available":true,"count":2,"built":"2024-05-01T10:00:00Z","dir":'
            + json.dumps(folder) + ',"sources":{"notes":[1,2.5],"ofl":"1.2"},"message":""}}')

    def test_environment_folder_used_even_when_missing(self):
        host = self.host()
        self.assertEqual(host.raw("library_status"), json.dumps(
            {"ok": {"available": False, "count": 0, "built": "", "dir": self.folder,
                    "sources": None, "message": MISSING}}, ensure_ascii=False, separators=(",", ":")))

    def test_folder_that_is_not_utf8(self):
        raw = os.fsencode(self.temp) + b"/lib\xff\xfe"
        self.folder = os.fsdecode(raw)
        Library(self.folder).device("a").write()
        status = self.status(self.host())
        self.assertEqual(status["dir"], self.temp + "/lib\ufffd\ufffd")
        self.assertTrue(status["available"])

    def test_index_shapes(self):
        host = self.host()
        lib = Library(self.folder)
        lib.write()
        self.assertEqual(self.status(host)["count"], 0)
        self.assertTrue(self.status(host)["available"])
        self.assertEqual(host.call("library_search", {"query": ""}), [])
        for n, text in enumerate(['{"built": "x"}', '{"items": {}}', '[]', '"items"', '{"items": null}']):
            lib.write_index(text)
            os.utime(os.path.join(self.folder, "index.json"), ns=(1, n + 1))
            status = self.status(host)
            self.assertEqual(status, {"available": False, "count": 0, "built": "",
                                      "dir": self.folder, "sources": None, "message": NO_ITEMS}, text)
            self.assertEqual(host.error("library_search", {"query": "x"}), NO_ITEMS)
        lib.write_index("{\"items\": [")
        message = self.status(host)["message"]
        self.assertTrue(message.startswith("Index illisible : ") and len(message) > 18, message)
        os.remove(os.path.join(self.folder, "index.json"))
        os.mkdir(os.path.join(self.folder, "index.json"))
        self.assertEqual(self.status(host)["message"], "Index illisible : Is a directory (os error 21)")
        self.assertEqual(host.error("library_profile", {"id": "a"}),
                         "Index illisible : Is a directory (os error 21)")

    def test_skipped_items_and_column_kinds(self):
        host = self.host()
        lib = Library(self.folder, deflate=False)
        lib.items = [["a"], [""], [5], {"0": "b"}, [], ["m1", "", "", "", "", 0, 0, "", 1],
                     ["m2", "", "", "", "", 0, 0, "", True], ["m3", "", "", "", "", 0, 0, "", 1.0],
                     ["m4", "", "", "", "", 0, 0, "", 2], ["w", 5, None, ["spot"], 7, -1, 1.0, 3, 1, "x"]]
        lib.write(built=5)
        status = self.status(host)
        self.assertEqual((status["count"], status["built"]), (6, ""))
        rows = {r["id"]: r for r in host.call("library_search", {"query": "", "limit": 50})}
        self.assertEqual(rows["a"], {"id": "a", "maker": "", "model": "", "kind": "", "modes": "",
                                     "parts": False})
        self.assertEqual(rows["w"], dict(rows["a"], id="w", parts=True))
        self.assertEqual([k for k in ["m1", "m2", "m3", "m4"] if rows[k]["parts"]], ["m1"])
        self.assertEqual(host.error("library_profile", {"id": "a"}), EMPTY_OR_BIG)
        self.assertEqual(host.error("library_profile", {"id": "w"}), EMPTY_OR_BIG)


class ProfileTest(LibraryCase):
    def build(self, deflate):
        lib = Library(self.folder, deflate=deflate)
        lib.device("spot", "Acme", "Spot", "spot", profile={"id": "spot", "z": 1, "a": {"y": 1.0, "b": [3]}, "é": "ü"})
        lib.device("dup", "Acme", "First", profile={"id": "dup", "which": "first"})
        lib.device("dup", "Acme", "Second", profile={"id": "dup", "which": "second"})
        lib.device("liar", profile={"id": "someone-else"})
        lib.device("list", profile=["id", "list"])
        lib.device("numid", profile={"id": 5})
        offset, _ = lib.block(b"0123")
        lib.items += [["empty", "", "", "", "", offset, 0],
                      ["huge", "", "", "", "", 0, 64 * 1024 * 1024 + 1],
                      ["far", "", "", "", "", 1 << 40, 4],
                      ["unseekable", "", "", "", "", 1 << 63, 4]]
        other = json.dumps({"id": "other-encoding"}).encode()
        offset, length = lib.block(other if deflate else deflate_raw(other))
        lib.items.append(["other-encoding", "", "", "", "", offset, length])
        packed = deflate_raw(json.dumps({"id": "cut", "pad": list(range(300))}).encode())
        offset, length = lib.block(packed[:len(packed) // 2] if deflate else b'{"id":"cut"')
        lib.items.append(["cut", "", "", "", "", offset, length])
        lib.items.append(["past-end", "", "", "", "", len(lib.data) - 2, 3])
        lib.write()
        return lib

    def check_texts(self, deflate):
        self.build(deflate)
        host = self.host()
        self.assertEqual(host.raw("library_profile", {"id": "spot"}),
                         '{"ok":{"a":{"b":[3],"y":1.0},"id":"spot","z":1,"é":"ü"}}')
        self.assertEqual(host.call("library_profile", {"id": "dup"})["which"], "first")
        cases = {
            "nobody": UNKNOWN.format("nobody"),
            "SPOT": UNKNOWN.format("SPOT"),
            "": UNKNOWN.format(""),
            "empty": EMPTY_OR_BIG,
            "huge": EMPTY_OR_BIG,
            "past-end": SHORT_BLOCK,
            "far": SHORT_BLOCK,
            "unseekable": "Invalid argument (os error 22)",
            "liar": WRONG_DEVICE,
            "list": WRONG_DEVICE,
            "numid": WRONG_DEVICE,
        }
        for id, text in cases.items():
            self.assertEqual(host.error("library_profile", {"id": id}), text, id)
        if deflate:
            self.assertEqual(host.error("library_profile", {"id": "other-encoding"}), INFLATE)
            self.assertEqual(host.error("library_profile", {"id": "cut"}), INFLATE)
        else:
            for id in ["other-encoding", "cut"]:
                text = host.error("library_profile", {"id": id})
                self.assertTrue(text.startswith("Profil illisible : ") and text != SHORT_BLOCK, text)
        os.rename(os.path.join(self.folder, "profiles.dat"), os.path.join(self.folder, "gone"))
        self.assertEqual(host.error("library_profile", {"id": "spot"}),
                         "Profils illisibles : No such file or directory (os error 2)")

    def test_plain_blocks(self):
        self.check_texts(deflate=False)

    def test_deflate_blocks(self):
        self.check_texts(deflate=True)

    def test_arguments_refused_by_the_bridge(self):
        self.build(True)
        host = self.host()
        self.assertEqual(host.error("library_profile", {}),
                         "invalid args `id` for command `library_profile`: "
                         "command library_profile missing required key id")
        self.assertTrue(host.error("library_profile", {"id": 5}).startswith(
            "invalid args `id` for command `library_profile`: invalid type: integer `5`"))

    def test_inflating_past_256_mib_is_refused(self):
        lib = Library(self.folder)
        packer = zlib.compressobj(9, zlib.DEFLATED, -15)
        chunk = b" " * (1 << 20)
        head = b'{"id":"bomb","pad":"'
        body = packer.compress(head)
        for _ in range(256):
            body += packer.compress(chunk)
        body += packer.compress(b'"}') + packer.flush()
        offset, length = lib.block(body)
        lib.items.append(["bomb", "", "", "", "", offset, length])
        lib.device("fine", profile={"id": "fine", "pad": " " * 100000})
        lib.write()
        host = self.host()
        self.assertEqual(host.error("library_profile", {"id": "bomb"}), INFLATE)
        self.assertEqual(len(host.call("library_profile", {"id": "fine"})["pad"]), 100000)


class SearchTest(LibraryCase):
    def setUp(self):
        super().setUp()
        lib = Library(self.folder)
        lib.device("gen", "Générique", "Spot 250", "spot", "12/16")
        lib.device("vary", "Varytec", "Spot Pro", "spot")
        lib.device("equi-pro", "EQUINOX", "Spot Pro", "spot")
        lib.device("equi-360", "Équinox", "Spot 360", "spot", multi=1)
        lib.device("par", "Stairville", "Par 64", "par", "7")
        lib.device("ledbar", "Eurolite", "Bar 12", "bar", extra="Barre à LED")
        lib.device("flat", "Cameo", "Flat LED Par", "par", multi=1)
        lib.device("ledj", "Ledj", "Slim Par", "par")
        lib.device("wash", "Robe", "Robin 600", "wash")
        lib.device("fog", "Antari", "Z-1000", "fog", "1")
        lib.device("beam", "Beamz", "Panther", "beam")
        lib.device("dimmer", "Showtec", "Dimmer 4", "dimmer")
        lib.write()
        self.h = self.host()

    def ids(self, query, **args):
        return [r["id"] for r in self.h.call("library_search", dict(args, query=query))]

    def test_ranking_accents_and_synonyms(self):
        self.assertEqual(self.ids("Spot 250"), ["gen"])
        self.assertEqual(self.ids("GÉNÉRIQUE spot"), ["gen"])
        # Equal scores: normalised maker (EQUINOX = Équinox), then model ("360" before "pro").
        self.assertEqual(self.ids("spot"), ["equi-360", "equi-pro", "gen", "vary"])
        self.assertEqual(self.ids("lyre"), ["beam", "equi-360", "equi-pro", "gen", "wash", "vary"])
        self.assertEqual(self.ids("moving head"), self.ids("lyre"))
        self.assertEqual(self.ids("led"), ["flat", "ledj", "ledbar", "par"])
        self.assertEqual(self.ids("ash"), ["wash"])
        self.assertEqual(self.ids("fumée"), ["fog"])
        self.assertEqual(self.ids("Z 1000"), ["fog"])
        self.assertEqual(self.ids("gradateur"), ["dimmer"])
        self.assertEqual(self.ids("barre a"), ["ledbar"])
        self.assertEqual(self.ids("spot 300"), [])
        self.assertEqual(self.ids("beam"), ["beam"])

    def test_result_rows(self):
        self.assertEqual(self.h.raw("library_search", {"query": "spot 250"}),
                         '{"ok":[{"id":"gen","maker":"Générique","model":"Spot 250","kind":"spot",'
                         '"modes":"12/16","parts":false}]}')

    def test_empty_query_lists_by_maker_then_model(self):
        everything = ["fog", "beam", "flat", "equi-360", "equi-pro", "ledbar", "gen", "ledj",
                      "wash", "dimmer", "par", "vary"]
        self.assertEqual(self.ids(""), everything)
        self.assertEqual(self.ids(" ... !"), everything)

    def test_kinds(self):
        self.assertEqual(self.ids("", kinds=["beam", "spot", "wash"]),
                         ["beam", "equi-360", "equi-pro", "gen", "wash", "vary"])
        self.assertEqual(self.ids("", kinds=["multi"]), ["flat", "equi-360"])
        self.assertEqual(self.ids("", kinds=["par", "multi"]), ["flat"])
        self.assertEqual(self.ids("", kinds=["Par"]), [])
        self.assertEqual(self.ids("", kinds=[]), self.ids(""))
        self.assertEqual(self.ids("", kinds=None), self.ids(""))
        self.assertEqual(self.ids("led", kinds=["bar"]), ["ledbar"])

    def test_argument_refusals(self):
        prefix = "invalid args `{}` for command `library_search`: "
        self.assertEqual(self.h.error("library_search", {}),
                         prefix.format("query") + "command library_search missing required key query")
        for args, key in [({"query": 1}, "query"), ({"query": "", "limit": -1}, "limit"),
                          ({"query": "", "limit": 1.5}, "limit"), ({"query": "", "limit": "5"}, "limit"),
                          ({"query": "", "kinds": "spot"}, "kinds"), ({"query": "", "kinds": [1]}, "kinds")]:
            self.assertTrue(self.h.error("library_search", args).startswith(prefix.format(key)), args)


class LimitTest(LibraryCase):
    def test_limits(self):
        lib = Library(self.folder)
        for i in range(2100):
            lib.items.append([f"d{i:04}", f"Maker {i:04}", "Par", "par", "", 0, 0])
        lib.write()
        host = self.host()
        count = lambda **a: len(host.call("library_search", dict(a, query="par")))  # noqa: E731
        self.assertEqual(count(), 200)
        self.assertEqual(count(limit=None), 200)
        self.assertEqual(count(limit=0), 1)
        self.assertEqual(count(limit=1), 1)
        self.assertEqual(count(limit=1999), 1999)
        self.assertEqual(count(limit=5000), 2000)
        self.assertEqual(count(limit=18446744073709551615), 2000)
        first = host.call("library_search", {"query": "", "limit": 3})
        self.assertEqual([r["id"] for r in first], ["d0000", "d0001", "d0002"])


class ReloadTest(LibraryCase):
    def index_path(self):
        return os.path.join(self.folder, "index.json")

    def test_reload_after_the_index_changes(self):
        lib = Library(self.folder)
        lib.device("a", "Acme", "One")
        lib.write()
        host = self.host()
        self.assertEqual(self.status(host)["count"], 1)
        stamp = os.stat(self.index_path())

        # Copied in with its times kept, but another size: read again.
        lib.device("b", "Acme", "Two")
        lib.write()
        os.utime(self.index_path(), ns=(stamp.st_atime_ns, stamp.st_mtime_ns))
        self.assertEqual(self.status(host)["count"], 2)
        self.assertEqual(host.call("library_profile", {"id": "b"})["name"], "Two")

        # A new time alone is enough too.
        lib.write(built="again")
        os.utime(self.index_path(), ns=(1, 1_000_000_007))
        self.assertEqual(self.status(host)["built"], "again")

        # Unreadable: every command fails until a readable index is in place.
        lib.write_index('{"items": [["a"]')
        status = self.status(host)
        self.assertFalse(status["available"])
        self.assertTrue(status["message"].startswith("Index illisible : "), status)
        self.assertTrue(host.error("library_search", {"query": ""}).startswith("Index illisible : "))
        self.assertTrue(host.error("library_profile", {"id": "a"}).startswith("Index illisible : "))
        lib.items = lib.items[:1]
        lib.write(built="fixed")
        self.assertEqual(self.status(host)["built"], "fixed")
        self.assertEqual(self.ids(host), ["a"])

        # Gone: absent, whatever is cached.
        os.rename(self.index_path(), self.index_path() + ".old")
        self.assertEqual(self.status(host)["message"], MISSING)
        self.assertEqual(host.error("library_search", {"query": ""}), MISSING)

    def ids(self, host):
        return [r["id"] for r in host.call("library_search", {"query": ""})]


if __name__ == "__main__":
    tembrin_host.main()
