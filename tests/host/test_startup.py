"""Start-up from outside: what it reads and writes, the "show.prev.json" copy, the dirty flag, its
threads and their fallbacks, the Art-Net socket and the first polls, the status report on the fake
clock, and every data-folder file damaged in turn."""

import json
import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import artnet_peer  # noqa: E402
import tembrin_host  # noqa: E402
from artnet_peer import ART_POLL, OP_DMX, OP_POLL, node  # noqa: E402
from data_files import (DATA, DataHome, mtime_ms, pretty, pretty_in_order,  # noqa: E402
                        read_bytes, write_text)
from other_user import as_user, chown_tree, setpriv_argv  # noqa: E402
from show_samples import NO_AIM, cue, par, show  # noqa: E402
from status_replies import (DETACHED, FRESH, executor_row, usb_round_made,  # noqa: E402
                            wait_for_status)
from tembrin_host import HOST_IP, PEER_IP  # noqa: E402
from tube_samples import TUBES_CONFIG  # noqa: E402

# Users of their own, so that a thread limit or a permission counts only this test's processes.
FILES_UID, THREADS_UID = 54330, 54331


def tree(root):
    """Every entry below root: mode (with its kind), mtime and a file's bytes; no link followed."""
    entries = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            st = os.lstat(path)
            regular = os.path.isfile(path) and not os.path.islink(path)
            entries[os.path.relpath(path, root)] = (st.st_mode, st.st_mtime_ns,
                                                    read_bytes(path) if regular else None)
    return entries


def thread_names(pid):
    names = []
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/comm") as f:
            names.append(f.read().strip())
    return sorted(names)


class NothingWrittenTest(unittest.TestCase):
    def assert_unchanged(self, roots, host):
        before = {r: tree(r) for r in roots}
        for cmd in ("get_status", "show_file_status", "library_status", "get_show"):
            host.call(cmd)
        self.assertEqual({r: tree(r) for r in roots}, before)

    def test_empty_data_home_and_empty_data_folder_stay_empty(self):
        for make_data_folder in (False, True):
            with self.subTest(data_folder=make_data_folder):
                home = DataHome(self, make_data_folder=make_data_folder)
                tmp = tempfile.mkdtemp(prefix="tembrin-tmpdir-")
                self.addCleanup(shutil.rmtree, tmp, True)
                with tembrin_host.Host(data_home=home.home, env={"TMPDIR": tmp}) as host:
                    # Start-up is over once the first reply comes.
                    self.assertIsNone(host.call("get_show"))
                    self.assertEqual(sorted(tree(home.home)), [DATA] if make_data_folder else [])
                    self.assertEqual(tree(tmp), {})
                    self.assert_unchanged([home.home, tmp], host)
                    self.assertEqual(host.call("show_file_status"), DETACHED)
                    self.assertEqual(host.call("library_status")["dir"],
                                     os.path.join(home.data, "library"))

    @unittest.skipUnless(os.geteuid() == 0, "needs a uid without an account (run as root)")
    def test_without_a_data_folder_nothing_appears_in_the_temporary_folder(self):
        tmp = tempfile.mkdtemp(prefix="tembrin-tmpdir-")
        self.addCleanup(shutil.rmtree, tmp, True)
        os.chmod(tmp, 0o1777)
        # No usable XDG_DATA_HOME, no HOME and a uid without an account: no data folder at all.
        env = {"XDG_DATA_HOME": "relative/share", "HOME": "", "TMPDIR": tmp}
        with as_user(FILES_UID, env=env) as host:
            self.assertEqual(host.call("library_status")["dir"],
                             os.path.join(tmp, "tembrin-dmx", "library"))
            self.assertEqual(tree(tmp), {})
            self.assert_unchanged([tmp], host)

    def test_data_folder_and_library_folder_rules(self):
        home = tempfile.mkdtemp(prefix="tembrin-home-")
        self.addCleanup(shutil.rmtree, home, True)
        xdg = os.path.join(home, "xdg")
        under_home = os.path.join(home, ".local", "share", DATA, "library")
        # The library folder is TEMBRIN_LIBRARY as it stands, else "library" in the data folder.
        cases = [
            ({"XDG_DATA_HOME": xdg, "HOME": home}, os.path.join(xdg, DATA, "library")),
            ({"XDG_DATA_HOME": "", "HOME": home}, under_home),
            ({"XDG_DATA_HOME": "relative", "HOME": home}, under_home),
            ({"TEMBRIN_LIBRARY": "relative/lib"}, "relative/lib"),
            ({"TEMBRIN_LIBRARY": ""}, ""),
            ({"TEMBRIN_LIBRARY": "/abs/lib/"}, "/abs/lib/"),
        ]
        for env, expected in cases:
            with self.subTest(env=env):
                with tembrin_host.Host(env=env) as host:
                    self.assertEqual(host.call("library_status")["dir"], expected)
                self.assertEqual(os.listdir(home), [])

    def test_autosave_keeps_the_start_up_show_as_already_saved(self):
        saved = show(2, 1)
        home = DataHome(self, {"show.json": pretty(saved)})
        with tembrin_host.Host(data_home=home.home, env={"TEMBRIN_AUTOSAVE_SECS": "1"},
                               extra_args=["--manual-clock"]) as host:
            host.call("get_status")
            before = tree(home.home)
            host.call("_advance", {"seconds": 2.5, "step": 0.25})
            self.assertEqual(tree(home.home), before)
            self.assertEqual(host.call("get_show"), saved)
        self.assertEqual(sorted(before), [DATA, f"{DATA}/show.json", f"{DATA}/show.prev.json"])


class ShowCopyTest(unittest.TestCase):
    def start(self, files, mode=0o640):
        home = DataHome(self, files)
        os.chmod(home.path("show.json"), mode)
        host = tembrin_host.Host(data_home=home.home)
        self.addCleanup(host.close)
        return home, host

    def test_copy_only_for_an_object_with_a_non_empty_fixtures_or_scenes_list(self):
        cases = [
            ('{"fixtures": [], "scenes": []}', False, False),
            ('[{"fixtures": [1]}]', False, False),
            ('"show"', False, False),
            ('{"fixtures": {"a": 1}, "scenes": 2}', False, False),
            ('{"fixtures": [1]', False, None),
            ('{"fixtures": [], "scenes": [1]}', True, True),
            # Copied as the bytes stand; the snapshot keeps the last of a repeated key.
            ('{ "scenes" :[] ,\n\t"fixtures":[{"id":1.50}], "scenes": [0] }\r\n\n', True, True),
        ]
        for text, copied, dirty in cases:
            with self.subTest(text=text):
                home, host = self.start({"show.json": text})
                status = host.call("show_file_status")
                if dirty is None:
                    self.assertIsNone(host.call("get_show"))
                    dirty = False
                else:
                    self.assertEqual(host.raw("get_show"), '{"ok":' + json.dumps(
                        json.loads(text), sort_keys=True, separators=(",", ":")) + "}")
                self.assertEqual(status["dirty"], dirty)
                prev = home.path("show.prev.json")
                self.assertEqual(os.path.exists(prev), copied)
                if copied:
                    self.assertEqual(read_bytes(prev), text.encode("utf-8"))
                    self.assertEqual(os.stat(prev).st_mode & 0o7777, 0o640)
                self.assertEqual(sorted(os.listdir(home.data)),
                                 ["show.json", "show.prev.json"] if copied else ["show.json"])

    def test_an_existing_copy_is_replaced_with_the_show_and_its_mode(self):
        home, host = self.start({"show.json": pretty(show(3)),
                                 "show.prev.json": "ancienne copie, bien plus longue que le show"},
                                mode=0o604)
        host.call("get_status")
        prev = home.path("show.prev.json")
        self.assertEqual(read_bytes(prev), read_bytes(home.path("show.json")))
        self.assertEqual(os.stat(prev).st_mode & 0o7777, 0o604)

    def test_an_empty_show_leaves_an_old_copy_alone(self):
        home = DataHome(self, {"show.json": '{"fixtures": []}', "show.prev.json": "old"})
        before = tree(home.home)
        with tembrin_host.Host(data_home=home.home) as host:
            host.call("get_status")
        self.assertEqual(tree(home.home), before)

    def test_a_folder_in_place_of_the_copy_gets_nothing_beside_it(self):
        home = DataHome(self, {"show.json": pretty(show(1)), "show.prev.json/dedans": "x"})
        before = tree(home.home)
        with tembrin_host.Host(data_home=home.home) as host:
            self.assertEqual(host.call("get_show"), show(1))
        self.assertEqual(tree(home.home), before)


class DirtyAtStartTest(unittest.TestCase):
    def test_current_file_and_dirty_flag(self):
        doc = {"version": 1, "fixtures": [{"id": 1, "level": 1}], "scenes": []}
        same_elsewhere = json.dumps(doc, indent=None, separators=(" ,", " : "))
        as_fraction = pretty(doc).replace('"level": 1', '"level": 1.0')
        empty = '{"version": 1, "fixtures": [], "scenes": []}'
        # (show.json, the current file's text or None for no such file, files.json or None) ->
        # (a current file, dirty)
        cases = [
            ("same show, other layout", pretty(doc), same_elsewhere, "current", (True, False)),
            ("1 against 1.0", pretty(doc), as_fraction, "current", (True, True)),
            ("1.0 against 1", as_fraction, pretty(doc), "current", (True, True)),
            ("no files.json, content", pretty(doc), None, None, (False, True)),
            ("no files.json, no content", empty, None, None, (False, False)),
            ("current file missing", pretty(doc), None, "current", (False, True)),
            ("current file not JSON", pretty(doc), "{oups", "current", (False, True)),
            ("current file any JSON", empty, "[1]", "current", (True, True)),
            ("current not a text", pretty(doc), pretty(doc), '{"current": 5}', (False, True)),
            ("files.json not an object", pretty(doc), pretty(doc), '["x"]', (False, True)),
            ("no show.json", None, pretty(doc), "current", (True, False)),
        ]
        for label, show_text, current_text, files_json, (has_current, dirty) in cases:
            with self.subTest(label):
                home = DataHome(self)
                current = os.path.join(home.home, "Salle des fêtes.tembrin")
                if show_text is not None:
                    home.write("show.json", show_text)
                if current_text is not None:
                    write_text(current, current_text)
                if files_json == "current":
                    files_json = json.dumps({"current": current})
                if files_json is not None:
                    home.write("files.json", files_json)
                with tembrin_host.Host(data_home=home.home) as host:
                    status = host.call("get_status")["file"]
                if has_current:
                    self.assertEqual(status, {"path": current, "fileName": "Salle des fêtes",
                                              "dirty": dirty, "savedAt": mtime_ms(current)})
                else:
                    self.assertEqual(status, dict(DETACHED, dirty=dirty))


class ThreadsTest(unittest.TestCase):
    def wait_for_threads(self, host, want):
        deadline = time.monotonic() + 30
        while thread_names(host.proc.pid) != want and time.monotonic() < deadline:
            time.sleep(0.05)
        return thread_names(host.proc.pid)

    def test_named_threads_the_fake_clock_runs_none_for_output_or_autosave(self):
        main = "tembrin-core-ho"  # the process's own name, cut by the kernel
        every = sorted([main, "artnet-rx", "artnet-tx", "usb-dmx", "autosave"])
        # Without Art-Net (every UDP bind refused) the frame loop runs all the same.
        no_udp = {"LD_PRELOAD": os.path.join(tembrin_host.options().build, "librefuse_udp_bind.so")}
        cases = (([], None, every),
                 (["--manual-clock"], None, [n for n in every if n not in ("artnet-tx", "autosave")]),
                 ([], no_udp, [n for n in every if n != "artnet-rx"]))
        for extra, env, want in cases:
            with self.subTest(extra=extra, env=env):
                with tembrin_host.Host(extra_args=extra, env=env) as host:
                    self.assertEqual(host.call("get_status")["artnetOk"], env is None)
                    self.assertEqual(self.wait_for_threads(host, want), want)

    @unittest.skipUnless(os.geteuid() == 0, "a thread limit needs a user of its own (run as root)")
    def test_threads_that_cannot_start_leave_the_core_running(self):
        # One process slot for the host alone: no thread at all; two: "artnet-rx" only, so
        # Art-Net exists but "artnet-tx" is missing and nothing ever ticks.
        for nproc, artnet, names in ((1, False, []), (2, True, ["artnet-rx"])):
            with self.subTest(nproc=nproc):
                home = DataHome(self, {"show.json": pretty(show(1))})
                chown_tree(home.home, THREADS_UID)
                host = tembrin_host.Host(
                    data_home=home.home, host_path="prlimit",
                    extra_args=[f"--nproc={nproc}"] + setpriv_argv(THREADS_UID),
                    env={"TEMBRIN_AUTOSAVE_SECS": "1"})
                with host:
                    time.sleep(0.5)
                    status = host.call("get_status")
                    self.assertEqual((status["artnetOk"], status["artnetBound"], status["nodes"]),
                                     (artnet, artnet, []))
                    self.assertEqual(status["usb"], {"state": "off", "message": "Désactivé",
                                                     "port": None, "kind": None, "fps": 0.0})
                    self.assertEqual(thread_names(host.proc.pid),
                                     sorted(names + ["tembrin-core-ho"]))
                    self.assertIsNone(host.call("set_master", {"value": 0.5}))
                    self.assertEqual(host.call("get_status")["master"], 0.5)
                self.assertEqual(host.proc.returncode, 0)


class ArtNetAtStartTest(unittest.TestCase):
    def setUp(self):
        self.ns_host = tembrin_host.Netns("tdsu")
        self.ns_peer = tembrin_host.Netns("tdsu")
        self.addCleanup(self.ns_peer.close)
        self.addCleanup(self.ns_host.close)
        tembrin_host.veth_pair(self.ns_host, self.ns_peer)
        self.agent = artnet_peer.Agent(self.ns_peer)
        self.addCleanup(self.agent.close)
        config = {"fps": 40, "nodes": [node("scene", PEER_IP)]}
        self.home = DataHome(self, {"artnet.json": pretty(config)})

    def start_host(self):
        host = tembrin_host.Host(data_home=self.home.home, netns=self.ns_host)
        self.addCleanup(host.close)
        return host

    def from_host(self, op):
        return [p for p in self.agent.packets(op) if p["src"][0] == HOST_IP]

    def test_first_polls_and_art_dmx_leave_from_6454(self):
        self.start_host()
        self.agent.wait_for(
            lambda got: self.from_host(OP_DMX) and len(self.from_host(OP_POLL)) >= 4)
        polls = [(p["src"][1] == 6454, p["dst"], p["data"]) for p in self.from_host(OP_POLL)]
        # The Art-Net socket polls the configured node and the interface's broadcast; the
        # interface's own socket then polls both broadcasts.
        sent = [(True, PEER_IP, ART_POLL), (True, "192.0.2.255", ART_POLL),
                (False, "255.255.255.255", ART_POLL), (False, "192.0.2.255", ART_POLL)]
        self.assertCountEqual(polls[:4], sent)
        # The unicast poll may wait for the peer's address to resolve; the broadcasts keep
        # the order they were sent in.
        self.assertEqual([p for p in polls[:4] if p[1] != PEER_IP], sent[1:])
        self.assertEqual({p["src"][1] for p in self.from_host(OP_DMX)}, {6454})

    def test_a_held_6454_gives_a_free_port_for_polls_and_art_dmx(self):
        self.addCleanup(artnet_peer.PortHolder(self.ns_host).close)
        host = self.start_host()
        self.agent.wait_for(lambda got: self.from_host(OP_DMX) and self.from_host(OP_POLL))
        status = host.call("get_status")
        self.assertEqual((status["artnetOk"], status["artnetBound"]), (True, False))
        unicast_poll = [p for p in self.from_host(OP_POLL) if p["dst"] == PEER_IP]
        self.assertEqual(len(unicast_poll), 1)
        port = unicast_poll[0]["src"][1]
        self.assertNotEqual(port, 6454)
        self.assertEqual({p["src"][1] for p in self.from_host(OP_DMX)}, {port})
        self.assertEqual(artnet_peer.parse_art_dmx(self.from_host(OP_DMX)[0]["data"])[1], 0)


def fresh_with(executors=None, nodes=None, frozen=False):
    """The fresh-start reply with other executor rows, node statuses (text) or frozen flag."""
    line = FRESH
    for key, items in (("executors", executors and ",".join(executors)), ("nodes", nodes)):
        if items is not None:
            # Neither a node status nor an executor row holds a list of its own.
            start = line.index(f'"{key}":[') + len(key) + 4
            line = line[:start] + items + line[line.index('],"', start):]
    return line.replace('"frozen":false', '"frozen":true') if frozen else line


class StatusOnTheFakeClockTest(unittest.TestCase):
    def setUp(self):
        self.host = tembrin_host.Host(extra_args=["--manual-clock"])
        self.addCleanup(self.host.close)

    def wait_for_usb(self):
        return wait_for_status(self.host, usb_round_made, "a round of the USB thread")

    def advance(self, seconds):
        self.host.call("_advance", {"seconds": seconds, "step": 0.25})

    def test_fresh_start_before_and_after_the_first_tick(self):
        # No tick yet: no node statuses; everything else as after it.
        self.assertEqual(self.wait_for_usb(), fresh_with(nodes=""))
        self.advance(0.25)
        self.assertEqual(self.host.raw("get_status"), FRESH)

    def test_crossfade_progress_and_output_levels(self):
        self.host.call("set_show", {
            "show": {"version": 1, "fixtures": []}, "aim": NO_AIM,
            "fixtures": [par(1), par(2), par(3)],
            "executors": [{"id": 2, "cues": [cue([(3, "dimmer", 65535)])]},
                          {"id": 3, "cues": [
                              cue([(1, "dimmer", 65535)]),
                              cue([(1, "dimmer", 0), (2, "dimmer", 65535)], fade=3)]}]})
        self.wait_for_usb()
        self.advance(0.25)
        self.host.call("exec_go", {"id": 2})
        self.host.call("exec_level", {"id": 2, "level": 0.5})
        self.host.call("exec_go", {"id": 3})
        self.advance(0.25)
        self.host.call("exec_go", {"id": 3})

        def expect(row3, frozen=False):
            rows = [executor_row(i) for i in range(1, 11)]
            rows[1] = executor_row(2, 0, 0, "1.0", True, "0.5", "0.5")
            rows[2] = row3
            self.assertEqual(self.host.raw("get_status"), fresh_with(rows, frozen=frozen))

        # One second into a three-second fade: cue 1 at two thirds, cue 2 at one third.
        self.advance(1)
        expect(executor_row(3, 1, 0, "0.33333334", True, "1.0", "0.6666667"))
        # Frozen clocks hold the progress and the levels.
        self.host.call("set_frozen", {"frozen": True})
        self.advance(1)
        expect(executor_row(3, 1, 0, "0.33333334", True, "1.0", "0.6666667"), frozen=True)
        self.host.call("set_frozen", {"frozen": False})
        self.advance(1.5)
        expect(executor_row(3, 1, 0, "0.8333333", True, "1.0", "0.8333333"))
        self.advance(0.5)
        expect(executor_row(3, 1, 0, "1.0", True, "1.0", "1.0"))


# The files each damaged case starts from: every one valid and different from its default.
GOOD_ARTNET = {"fps": 25, "nodes": [node("scene", "192.0.2.50", count=2)],
               "usb": {"enabled": False, "port": "", "kind": "pro", "universe": 3}}
GOOD_TUBES = TUBES_CONFIG
GOOD_SHOW = show(2, 1)
GOOD_PLANS = {"plans": [{"name": "Salle", "items": []}]}
FOLDER, UNREADABLE = object(), object()


def damages(good, wrong_kinds):
    return ([("truncated", good[:len(good) // 2]), ("empty", ""), ("not JSON", "<show/>"),
             ("byte order mark", "\ufeff" + good), ("trailing text", good + "\n]")]
            + [(f"wrong kinds {w[:20]}", w) for w in wrong_kinds]
            + [("folder", FOLDER), ("unreadable", UNREADABLE)])


class DamagedFilesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with tembrin_host.Host() as host:
            cls.default_artnet = host.call("get_artnet_config")
            cls.default_tubes = host.call("get_tubes_config")
        cls.shows = tempfile.mkdtemp(prefix="tembrin-shows-")
        cls.current = os.path.join(cls.shows, "Gala.tembrin")
        write_text(cls.current, pretty(GOOD_SHOW))
        chown_tree(cls.shows, FILES_UID)
        cls.good = {
            "artnet.json": pretty(GOOD_ARTNET), "tubes.json": pretty_in_order(GOOD_TUBES),
            "show.json": pretty(GOOD_SHOW), "files.json": pretty({"current": cls.current}),
            "plans.json": pretty(GOOD_PLANS)}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.shows, ignore_errors=True)

    def damaged_data_home(self, name, how):
        home = DataHome(self, self.good)
        path = home.path(name)
        if how is FOLDER:
            os.remove(path)
            home.write(f"{name}/dedans", "x")
        elif how is UNREADABLE:
            os.chmod(path, 0)
        else:
            home.write(name, how)
        chown_tree(home.home, FILES_UID)
        return home

    def expected(self, name, how):
        """What the host reports with `name` damaged: (artnet, tubes, show, current, dirty)."""
        artnet, tubes = GOOD_ARTNET, GOOD_TUBES
        show, current, dirty = GOOD_SHOW, self.current, False
        if name == "artnet.json":
            artnet = self.default_artnet
        elif name == "tubes.json":
            tubes = self.default_tubes
        elif name == "show.json":
            try:
                show = json.loads(how) if isinstance(how, str) else None
                dirty = isinstance(how, str)  # any JSON is the working show, which then differs
            except ValueError:
                show = None
        elif name == "files.json":
            current, dirty = None, True
        return artnet, tubes, show, current, dirty

    def test_each_file_damaged_in_turn(self):
        cases = {
            "artnet.json": [
                '{"fps": "40", "nodes": []}', "[]", '{"fps": 40, "nodes": {}}',
                # Read, but refused as a whole by the validation (universe 0).
                pretty({"fps": 40, "nodes": [node("a", "192.0.2.5", start=0)]})],
            "tubes.json": ['{"nodeId": 1}', "[]", pretty_in_order(dict(GOOD_TUBES, gamma=3.5))],
            "show.json": ["[1, 2]", '{"fixtures": 3}', "null"],
            "files.json": ['{"current": 5}', '["x"]', '{"current": "/nulle/part.tembrin"}',
                           '{"current": "/etc"}'],
            "plans.json": ['{"plans": 1}', "[]"],
        }
        for name, wrong_kinds in cases.items():
            for label, how in damages(self.good[name], wrong_kinds):
                with self.subTest(file=name, damage=label):
                    self.check_one(name, how)

    def check_one(self, name, how):
        home = self.damaged_data_home(name, how)
        before = tree(home.home)
        artnet, tubes, show, current, dirty = self.expected(name, how)
        with as_user(FILES_UID, data_home=home.home) as host:
            self.assertEqual(host.call("get_artnet_config"), artnet)
            self.assertEqual(host.call("get_tubes_config"), tubes)
            self.assertEqual(host.call("get_show"), show)
            file_status = host.call("get_status")["file"]
            self.assertEqual((file_status["path"], file_status["dirty"]), (current, dirty))
        self.assertEqual(host.proc.returncode, 0)
        after = tree(home.home)
        prev = f"{DATA}/show.prev.json"
        copied = name != "show.json"
        self.assertEqual(prev in after, copied)
        if copied:
            self.assertEqual(after.pop(prev)[2], self.good["show.json"].encode("utf-8"))
            # The new entry moved the folder's own time; what it holds is compared entry by entry.
            after[DATA] = before[DATA]
        self.assertEqual(after, before)


if __name__ == "__main__":
    tembrin_host.main()
