"""Show files, recent list, backups and autosave, driven through the host with a temporary data folder."""

import json
import os
import random
import shutil
import signal
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import tembrin_host  # noqa: E402
from data_files import mtime_ms, pretty, read_bytes, write_text  # noqa: E402
from other_user import as_user  # noqa: E402
from show_samples import NO_AIM, show  # noqa: E402
from status_replies import DETACHED  # noqa: E402

NO_FILE = "Aucun fichier : utilise « Enregistrer sous… »."
GONE = "Cette sauvegarde n'existe plus."


def random_doc(rng, depth=0):
    """Nested values whose fractions print the same in both writers (exponents -4..15)."""
    kinds = ["int", "neg", "float", "text", "bool", "null"] + (["list", "object"] * 2 if depth < 4 else [])
    kind = rng.choice(kinds)
    if kind == "int":
        return rng.choice([0, 1, 255, 65535, 2 ** 63, 2 ** 64 - 1])
    if kind == "neg":
        return -rng.randint(1, 2 ** 63)
    if kind == "float":
        return rng.choice([0.5, -2.25, 1e-4, 0.1, 2.0, -0.0, 123456.789, 1e15, 3.14159, 0.3333333333333333])
    if kind == "text":
        return rng.choice(["", "é", "Lumière «x»", "tab\there", "quote\"back\\", "\u2028", "\x01\x1f\x7f", "日本", "🎛"])
    if kind == "bool":
        return rng.random() < 0.5
    if kind == "null":
        return None
    if kind == "list":
        return [random_doc(rng, depth + 1) for _ in range(rng.randint(0, 4))]
    keys = ["a", "B", "é", "~", "z", "0", "Zèbre", "aa", ""]
    return {rng.choice(keys): random_doc(rng, depth + 1) for _ in range(rng.randint(0, 4))}


class ShowFilesCase(unittest.TestCase):
    def setUp(self):
        self.shows = tempfile.mkdtemp(prefix="tembrin-shows-")
        self.data_home = tempfile.mkdtemp(prefix="tembrin-data-")
        self.host = tembrin_host.Host(data_home=self.data_home)
        self.data = self.host.data_dir
        # Start-up is over once the host answers: files placed from here on are not read by it.
        self.host.call("show_file_status")

    def tearDown(self):
        self.host.close()
        shutil.rmtree(self.shows, ignore_errors=True)
        shutil.rmtree(self.data_home, ignore_errors=True)

    def p(self, *names):
        return os.path.join(self.shows, *names)

    def status(self):
        return self.host.call("show_file_status")

    def recent(self):
        return [row["path"] for row in self.host.call("recent_shows")]

    def set_show(self, doc, host=None):
        host = host or self.host
        host.call("set_show", {"show": doc, "fixtures": [], "executors": [], "aim": NO_AIM})


class SaveTest(ShowFilesCase):
    def test_saved_file_is_byte_for_byte_the_pretty_form(self):
        rng = random.Random(7)
        docs = [show(2, 1, title="Gala d'été «2025»", levels=[0.5, 2.0, -0.0, 1e-4, 65535])]
        docs += [dict(show(1), extra=random_doc(rng)) for _ in range(25)]
        target = self.p("Gala.tembrin")
        for doc in docs:
            status = self.host.call("save_show_file", {"path": target, "show": doc})
            self.assertEqual(read_bytes(target), pretty(doc).encode("utf-8"))
            self.assertEqual(list(status), ["path", "fileName", "dirty", "savedAt"])
            self.assertEqual(status["path"], target)
            self.assertEqual(status["fileName"], "Gala")
            self.assertFalse(status["dirty"])
            self.assertAlmostEqual(status["savedAt"], time.time() * 1000, delta=5000)
        self.assertEqual([n for n in os.listdir(self.shows) if n.endswith(".tmp")], [])
        self.assertEqual(read_bytes(os.path.join(self.data, "files.json")),
                         pretty({"current": target}).encode("utf-8"))
        self.assertEqual(self.host.raw("show_file_status"),
                         json.dumps({"ok": self.status()}, ensure_ascii=False, separators=(",", ":")))

    def test_extension_rule(self):
        cases = [("Gala.TEMBRIN", "Gala.TEMBRIN.tembrin", "Gala.TEMBRIN"),
                 ("Gala.json", "Gala.json.tembrin", "Gala.json"),
                 ("Gala", "Gala.tembrin", "Gala"),
                 (".tembrin", ".tembrin.tembrin", ".tembrin"),
                 ("Gala.final.tembrin", "Gala.final.tembrin", "Gala.final")]
        for given, written, name in cases:
            status = self.host.call("save_show_file", {"path": self.p(given), "show": show()})
            self.assertEqual(status["path"], self.p(written), given)
            self.assertEqual(status["fileName"], name, given)
            self.assertTrue(os.path.isfile(self.p(written)), given)
            self.assertEqual(self.recent()[0], self.p(written))
        # Path null or empty while attached: the current file, its name kept.
        for path in (None, ""):
            status = self.host.call("save_show_file", {"path": path, "show": show(3)})
            self.assertEqual(status["path"], self.p("Gala.final.tembrin"))
        self.assertEqual(json.loads(read_bytes(self.p("Gala.final.tembrin"))), show(3))

    def test_save_without_any_path_is_refused(self):
        for args in ({"show": show()}, {"path": None, "show": show()}, {"path": "", "show": show()}):
            self.assertEqual(self.host.error("save_show_file", args), NO_FILE)
        self.assertFalse(os.path.exists(self.data))
        self.assertTrue(self.host.error("save_show_file", {"path": 5, "show": show()}).startswith(
            "invalid args `path` for command `save_show_file`"))
        self.assertTrue(self.host.error("save_show_file", {"path": self.p("x")}).startswith(
            "invalid args `show` for command `save_show_file`"))

    def test_eleven_saves_keep_ten_recents(self):
        paths = [self.p(f"Show{i}.tembrin") for i in range(11)]
        for path in paths:
            self.host.call("save_show_file", {"path": path, "show": show()})
        self.assertEqual(self.recent(), list(reversed(paths))[:10])
        self.host.call("save_show_file", {"path": paths[5], "show": show()})
        self.host.call("save_show_file", {"path": paths[5], "show": show()})
        got = self.recent()
        self.assertEqual(got[0], paths[5])
        self.assertEqual(got.count(paths[5]), 1)
        self.assertEqual(len(got), 10)
        self.host.call("save_show_file", {"path": self.p("show5.tembrin"), "show": show()})
        self.assertEqual(self.recent()[:2], [self.p("show5.tembrin"), paths[5]])
        with open(os.path.join(self.data, "recent.json"), encoding="utf-8") as f:
            self.assertEqual(json.load(f), self.recent())

    def test_recent_rows_and_bad_recent_file(self):
        write_text(self.p("real.tembrin"), "{}")
        os.symlink(self.p("real.tembrin"), self.p("link.tembrin"))
        os.mkdir(self.p("folder.tembrin"))
        listed = [self.p("link.tembrin"), self.p("missing.tembrin"), self.p("folder.tembrin")]
        write_text(os.path.join(self.data, "recent.json"), json.dumps(listed))
        self.assertEqual(self.host.raw("recent_shows"), json.dumps({"ok": [
            {"path": listed[0], "name": "link", "exists": True},
            {"path": listed[1], "name": "missing", "exists": False},
            {"path": listed[2], "name": "folder", "exists": False}]}, separators=(",", ":")))

        for bad in ("5", '["a", 1]', "{", '{"a": "b"}'):
            write_text(os.path.join(self.data, "recent.json"), bad)
            self.assertEqual(self.host.call("recent_shows"), [], bad)
        self.host.call("save_show_file", {"path": self.p("New"), "show": show()})
        self.assertEqual(self.recent(), [self.p("New.tembrin")])

        self.assertIsNone(self.host.call("clear_recent_shows"))
        self.assertEqual(read_bytes(os.path.join(self.data, "recent.json")), b"[]")
        self.assertEqual(self.host.call("recent_shows"), [])

    def test_dirty_flag_across_save(self):
        self.set_show(show(1))
        self.assertTrue(self.status()["dirty"])
        self.host.call("save_show_file", {"path": self.p("Gala"), "show": show(1)})
        self.assertFalse(self.status()["dirty"])
        self.set_show(show(1))
        self.assertFalse(self.status()["dirty"])
        self.set_show(show(2))
        self.assertTrue(self.status()["dirty"])
        self.assertFalse(self.host.call("save_show_file", {"show": show(2)})["dirty"])
        self.set_show(show(2))
        self.assertFalse(self.status()["dirty"])

    def test_two_versus_two_point_zero(self):
        saved = show(1, level=2)
        self.host.call("save_show_file", {"path": self.p("Gala"), "show": saved})
        self.assertIn(b'"level": 2,', read_bytes(self.p("Gala.tembrin")))
        self.host.send_raw(json.dumps({"cmd": "set_show", "args": {
            "show": saved, "fixtures": [], "executors": [], "aim": NO_AIM}}).replace(
            '"level": 2', '"level": 2.0'))
        reply = json.loads(self.host.next_line())
        self.assertNotIn("err", reply)
        self.assertTrue(self.status()["dirty"])
        self.set_show(saved)
        self.assertFalse(self.status()["dirty"])
        fraction = dict(saved, level=2.0)
        self.host.send_raw(json.dumps({"cmd": "save_show_file", "args": {"show": fraction}}))
        self.assertNotIn("err", json.loads(self.host.next_line()))
        self.assertIn(b'"level": 2.0,', read_bytes(self.p("Gala.tembrin")))


class OpenTest(ShowFilesCase):
    def test_refusals_change_nothing(self):
        write_text(self.p("v2.tembrin"), json.dumps({"version": 2, "fixtures": []}))
        write_text(self.p("float.tembrin"), '{"version": 1.0, "fixtures": []}')
        write_text(self.p("nofix.tembrin"), '{"version": 1}')
        write_text(self.p("truncated.tembrin"), pretty(show(3))[:-20])
        write_text(self.p("empty.tembrin"), "")
        write_text(self.p("two.tembrin"), "{} {}")
        write_text(self.p("deep.tembrin"), "[" * 600 + "]" * 600)
        write_text(self.p("text.tembrin"), "Gala")
        os.mkdir(self.p("dir.tembrin"))
        before = self.host.raw("show_file_status")
        for name in ("v2", "float", "nofix"):
            path = self.p(name + ".tembrin")
            self.assertEqual(self.host.error("open_show_file", {"path": path}),
                             f"{path} n'est pas un show Tembrin DMX.")
        for name in ("truncated", "empty", "two", "deep", "text"):
            path = self.p(name + ".tembrin")
            self.assertEqual(self.host.error("open_show_file", {"path": path}),
                             f"{path} n'est pas un show lisible.")
        missing = self.p("missing.tembrin")
        self.assertEqual(self.host.error("open_show_file", {"path": missing}),
                         f"Lecture impossible ({missing}) : No such file or directory (os error 2)")
        self.assertEqual(self.host.error("open_show_file", {"path": self.p("dir.tembrin")}),
                         f"Lecture impossible ({self.p('dir.tembrin')}) : Is a directory (os error 21)")
        self.assertEqual(self.host.error("open_show_file", {"path": None}),
                         "invalid args `path` for command `open_show_file`: "
                         "invalid type: unit value, expected a string")
        self.assertEqual(self.host.raw("show_file_status"), before)
        self.assertFalse(os.path.exists(self.data))

    def test_open_mark_clean_and_restart(self):
        path = self.p("Bal.tembrin")
        write_text(path, '{"version": 1, "fixtures": [], "z": 1.5, "a": "é"}')
        opened = self.host.raw("open_show_file", {"path": path})
        self.assertEqual(opened, '{"ok":{"a":"é","fixtures":[],"version":1,"z":1.5}}')
        status = self.status()
        self.assertEqual(status, {"path": path, "fileName": "Bal", "dirty": False, "savedAt": mtime_ms(path)})
        self.assertEqual(self.recent(), [path])
        doc = json.loads(opened)["ok"]
        self.assertFalse(self.host.call("mark_show_clean", {"show": doc})["dirty"])
        self.assertFalse(self.host.call("mark_show_clean", {"show": show(4)})["dirty"])

        self.host.close()
        again = tembrin_host.Host(data_home=self.data_home)
        try:
            self.assertEqual(again.call("show_file_status"), status)
            self.assertTrue(again.call("forget_show_file")["path"] is None)
            self.assertEqual(json.loads(read_bytes(os.path.join(self.data, "files.json"))), {"current": None})
            self.assertEqual(again.call("recent_shows")[0]["path"], path)
        finally:
            again.close()
        # A current file that went away leaves the show detached.
        write_text(os.path.join(self.data, "files.json"), json.dumps({"current": path}))
        os.remove(path)
        again = tembrin_host.Host(data_home=self.data_home)
        try:
            self.assertEqual(again.call("show_file_status"), DETACHED)
            self.assertEqual(read_bytes(os.path.join(self.data, "files.json")),
                             json.dumps({"current": path}).encode())
        finally:
            again.close()

    def test_mark_clean_while_detached(self):
        self.assertFalse(self.host.call("mark_show_clean", {"show": show(0)})["dirty"])
        self.assertTrue(self.host.call("mark_show_clean", {"show": show(1)})["dirty"])
        self.assertTrue(self.host.call("mark_show_clean", {"show": show(0, 1)})["dirty"])
        self.assertTrue(self.host.error("mark_show_clean", {}).startswith(
            "invalid args `show` for command `mark_show_clean`"))

    def test_open_backs_up_the_previous_show(self):
        path = self.p("Bal.tembrin")
        write_text(path, json.dumps(show(1)))
        self.set_show(show(2))
        self.host.call("open_show_file", {"path": path})
        names = os.listdir(os.path.join(self.data, "autosaves"))
        self.assertEqual(len(names), 1)
        self.assertTrue(names[0].startswith("avant-ouverture-"), names)


class ChooseTest(ShowFilesCase):
    def test_without_dialogs_the_answer_is_null(self):
        self.assertIsNone(self.host.call("choose_show_path", {"save": True, "name": "Mon show: été"}))
        self.assertIsNone(self.host.call("choose_show_path", {"save": False}))
        self.assertEqual(self.host.error("choose_show_path", {}),
                         "invalid args `save` for command `choose_show_path`: "
                         "command choose_show_path missing required key save")
        self.assertTrue(self.host.error("choose_show_path", {"save": True, "name": 3}).startswith(
            "invalid args `name` for command `choose_show_path`"))


class BackupTest(ShowFilesCase):
    def place(self, rel, doc, ms):
        path = os.path.join(os.fsencode(self.data), os.fsencode(rel) if isinstance(rel, str) else rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(doc.encode() if isinstance(doc, str) else json.dumps(doc).encode())
        os.utime(path, ns=(ms * 1_000_000, ms * 1_000_000))

    def test_labels_and_order_with_odd_names(self):
        full = show(2, 1, executors=[{"cues": [1]}, {"cues": []}, 5])
        self.place("show.json", full, 9_000)
        self.place("show.prev.json", show(1), 5_000)
        self.place("show.avant-vide-17.json", show(1), 8_000)
        self.place("show.avant-maj-2.json", show(1), 8_500)
        self.place("show.sauvegarde.json", show(1), 1_000)
        self.place("notes.json", show(1), 9_500)
        self.place("autosaves/auto-5000.json", full, 5_000)
        self.place("autosaves/avant-restauration-1.json", show(1), 7_000)
        self.place("autosaves/avant-generation-1.json", show(1), 6_500)
        self.place("autosaves/avant-vidage-1.json", show(1), 6_400)
        self.place("autosaves/avant-modele-1.json", show(1), 6_300)
        self.place("autosaves/avant-ouverture-1.json", show(1), 6_200)
        self.place(b"autosaves/odd \xff name.json", show(1), 4_000)
        self.place("autosaves/Zèbre «x».json", show(0), 3_000)
        self.place("autosaves/float.json", '{"version": 1.0, "fixtures": []}', 9_000)
        self.place("autosaves/nofix.json", '{"version": 1}', 9_000)
        self.place("autosaves/broken.json", "{", 9_000)
        self.place("autosaves/notes.txt", show(1), 9_000)
        self.place("autosaves/UPPER.JSON", show(1), 9_000)
        rows = self.host.call("list_backups")
        self.assertEqual([(r["id"], r["label"], r["time"]) for r in rows], [
            ("show.avant-maj-2.json", "Avant une mise à jour", 8500),
            ("show.avant-vide-17.json", "Avant un show vide", 8000),
            ("autosaves/avant-restauration-1.json", "Avant une restauration", 7000),
            ("autosaves/avant-generation-1.json", "Avant une programmation automatique", 6500),
            ("autosaves/avant-vidage-1.json", "Avant de vider les exécuteurs", 6400),
            ("autosaves/avant-modele-1.json", "Avant un show à partir d'un modèle", 6300),
            ("autosaves/avant-ouverture-1.json", "Avant d'ouvrir un autre show", 6200),
            ("show.prev.json", "Copie au démarrage", 5000),
            ("autosaves/auto-5000.json", "Automatique (toutes les 10 min)", 5000),
            ("autosaves/odd \ufffd name.json", "Sauvegarde", 4000),
            ("autosaves/Zèbre «x».json", "Sauvegarde", 3000),
            ("show.sauvegarde.json", "Sauvegarde de secours", 1000),
        ])
        self.assertTrue(self.host.raw("list_backups").startswith(
            '{"ok":[{"id":"show.avant-maj-2.json","label":"Avant une mise à jour","time":8500,'
            '"fixtures":1,"scenes":0,"executors":0},'))
        auto = next(r for r in rows if r["id"] == "autosaves/auto-5000.json")
        self.assertEqual((auto["fixtures"], auto["scenes"], auto["executors"]), (2, 1, 1))

    def test_restore_refuses_ids_outside_the_listing(self):
        self.place("show.json", show(1), 1_000)
        self.place("autosaves/auto-1.json", dict(show(0), x=1.0), 2_000)
        self.place("autosaves/float.json", '{"version": 1.0, "fixtures": []}', 3_000)
        self.place("elsewhere.json", show(1), 3_000)
        for bad in ("show.json", "autosaves/../show.json", "autosaves/float.json", "elsewhere.json",
                    "autosaves/none.json", "auto-1.json", "/autosaves/auto-1.json", "autosaves/auto-1.json ",
                    "AUTOSAVES/auto-1.json", ""):
            self.assertEqual(self.host.error("restore_backup", {"id": bad}), GONE, bad)
        self.assertEqual(self.host.raw("restore_backup", {"id": "autosaves/auto-1.json"}),
                         '{"ok":{"fixtures":[],"scenes":[],"version":1,"x":1.0}}')
        self.assertEqual(sorted(os.listdir(os.path.join(self.data, "autosaves"))), ["auto-1.json", "float.json"])

    def test_backup_show_reasons(self):
        for reason in ("avant-ouverture", "Avant-vidage", "auto", "avant-restauration", ""):
            self.assertEqual(self.host.error("backup_show", {"reason": reason}), "raison inconnue")
        # No snapshot yet: nothing to write.
        self.assertIsNone(self.host.call("backup_show", {"reason": "avant-vidage"}))
        self.assertFalse(os.path.exists(os.path.join(self.data, "autosaves")))

    def test_rotation_keeps_thirty_with_the_tie_break(self):
        for i in range(28):
            self.place(f"autosaves/auto-{1000 + i}.json", show(1), 1_000_000 + i * 1000)
        self.place("autosaves/b-old.json", show(1), 500)
        self.place("autosaves/a-old.json", show(1), 500)
        self.place("autosaves/keep.txt", "x", 1)
        self.set_show(show(3))
        self.assertIsNone(self.host.call("backup_show", {"reason": "avant-generation"}))
        names = os.listdir(os.path.join(self.data, "autosaves"))
        self.assertEqual(len([n for n in names if n.endswith(".json")]), 30)
        self.assertNotIn("a-old.json", names)
        self.assertIn("b-old.json", names)
        self.assertIn("keep.txt", names)

    def test_autosave_writes_only_on_change(self):
        # The fake clock carries autosave's period: each _advance of 2.5 s passes it twice.
        host = tembrin_host.Host(env={"TEMBRIN_AUTOSAVE_SECS": "1"}, extra_args=["--manual-clock"])
        try:
            folder = os.path.join(host.data_dir, "autosaves")

            def autosaves():
                return sorted(os.listdir(folder)) if os.path.isdir(folder) else []

            self.set_show(show(1, 0, b=1), host)
            host.call("_advance", {"seconds": 2.5, "step": 0.25})
            first = autosaves()
            self.assertEqual(len(first), 1, first)
            self.assertRegex(first[0], r"^auto-[1-9][0-9]*\.json$")
            with open(os.path.join(folder, first[0]), encoding="utf-8") as f:
                self.assertEqual(f.read(), pretty(show(1, 0, b=1)))
            # The same document with its members in another order is no change.
            host.send_raw('{"cmd":"set_show","args":{"aim":{"points":[],"fixtures":[]},"executors":[],'
                          '"fixtures":[],"show":{"scenes":[],"b":1,"fixtures":[{"name":"Lyre 1","id":1}],'
                          '"version":1}}}')
            self.assertNotIn("err", json.loads(host.next_line()))
            host.call("_advance", {"seconds": 2.5, "step": 0.25})
            self.assertEqual(autosaves(), first)
            self.set_show(show(1, 0, b=1.0), host)
            host.call("_advance", {"seconds": 2.5, "step": 0.25})
            self.assertEqual(len(autosaves()), 2)
            self.set_show(show(0, 0, b=2), host)
            host.call("_advance", {"seconds": 2.5, "step": 0.25})
            self.assertEqual(len(autosaves()), 2)
        finally:
            host.close()


class PrivateFallbackTest(unittest.TestCase):
    """Without a data folder the base folder is TMPDIR/tembrin-dmx, which must be the user's own."""

    UID = 54321

    def setUp(self):
        tembrin_host.require_root()
        self.tmp = tempfile.mkdtemp(prefix="tembrin-tmpdir-")
        os.chmod(self.tmp, 0o1777)
        self.base = os.path.join(self.tmp, "tembrin-dmx")
        self.shows = os.path.join(self.tmp, "shows")
        os.mkdir(self.shows)
        os.chown(self.shows, self.UID, self.UID)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def host(self):
        return as_user(self.UID, env={"XDG_DATA_HOME": "", "HOME": "", "TMPDIR": self.tmp})

    def test_created_private_on_first_write(self):
        with self.host() as host:
            self.assertFalse(os.path.exists(self.base))
            path = os.path.join(self.shows, "Gala.tembrin")
            host.call("save_show_file", {"path": path, "show": show()})
            st = os.lstat(self.base)
            self.assertEqual((st.st_mode & 0o777, st.st_uid), (0o700, self.UID))
            self.assertEqual(json.loads(read_bytes(os.path.join(self.base, "files.json"))), {"current": path})
            self.assertEqual([r["path"] for r in host.call("recent_shows")], [path])
        with self.host() as host:
            self.assertEqual(host.call("show_file_status")["path"], path)

    def test_foreign_or_open_folder_is_left_alone(self):
        current = os.path.join(self.shows, "Old.tembrin")
        write_text(current, json.dumps(show()))
        for owner, mode in ((0, 0o755), (self.UID, 0o777), (self.UID, 0o775)):
            shutil.rmtree(self.base, ignore_errors=True)
            os.mkdir(self.base)
            write_text(os.path.join(self.base, "files.json"), json.dumps({"current": current}))
            write_text(os.path.join(self.base, "recent.json"), json.dumps([current]))
            write_text(os.path.join(self.base, "show.prev.json"), json.dumps(show()))
            for name in os.listdir(self.base):
                os.chmod(os.path.join(self.base, name), 0o666)
            os.chown(self.base, owner, owner)
            os.chmod(self.base, mode)
            before = {n: read_bytes(os.path.join(self.base, n)) for n in os.listdir(self.base)}
            with self.host() as host:
                self.assertIsNone(host.call("show_file_status")["path"], (owner, oct(mode)))
                self.assertEqual(host.call("recent_shows"), [])
                self.assertEqual(host.call("list_backups"), [])
                path = os.path.join(self.shows, "New.tembrin")
                self.assertEqual(host.call("save_show_file", {"path": path, "show": show()})["path"], path)
                self.assertIsNone(host.call("clear_recent_shows"))
                host.call("forget_show_file")
            after = {n: read_bytes(os.path.join(self.base, n)) for n in os.listdir(self.base)}
            self.assertEqual(after, before, (owner, oct(mode)))


class KillDuringSaveTest(unittest.TestCase):
    def test_a_killed_save_never_leaves_an_unreadable_file(self):
        shows = tempfile.mkdtemp(prefix="tembrin-kill-")
        rng = random.Random(3)
        big_a = show(4000, 200, mark="A" * 1000)
        big_b = show(5000, 100, mark="B" * 1000)
        target = os.path.join(shows, "Gros.tembrin")
        try:
            host = tembrin_host.Host()
            data_home = host.data_home
            host.call("save_show_file", {"path": target, "show": big_a})
            host.close()
            requests = [json.dumps({"cmd": "save_show_file", "args": {"path": target, "show": doc}})
                        for doc in (big_a, big_b)]
            for round_ in range(25):
                host = tembrin_host.Host(data_home=data_home)
                for i in range(6):
                    host.send_raw(requests[(round_ + i) % 2])
                time.sleep(rng.uniform(0.0, 0.4))
                os.kill(host.proc.pid, signal.SIGKILL)
                host.proc.wait()
                host.close()
                with open(target, encoding="utf-8") as f:
                    doc = json.load(f)
                self.assertIn(doc, (big_a, big_b), f"round {round_}")
                files = os.path.join(data_home, "fr.tembrin.dmx", "files.json")
                with open(files, encoding="utf-8") as f:
                    self.assertEqual(json.load(f), {"current": target})
            with tembrin_host.Host(data_home=data_home) as host:
                self.assertEqual(host.call("show_file_status")["path"], target)
                self.assertIn(host.call("open_show_file", {"path": target}), (big_a, big_b))
            shutil.rmtree(data_home, ignore_errors=True)
        finally:
            shutil.rmtree(shows, ignore_errors=True)


if __name__ == "__main__":
    tembrin_host.main()
