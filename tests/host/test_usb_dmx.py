"""The USB DMX output through the host, with socat pty pairs and fake widgets as the interfaces.

The engine's universes stay zero here (nothing plays), so every frame carries 512 zero slots;
one test plays a cue with Art-Net refused. The real-time frame rates are measured by
bench/usb_output_rates.py, not here.
"""

import json
import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import fake_dmx_widget as fw  # noqa: E402
import tembrin_host  # noqa: E402
from show_samples import NO_AIM, cue, par  # noqa: E402

ZERO_SLOTS = bytes(512)


def frames_of(widget):
    return len(fw.pro_frames(widget.received()))


def probes_of(widget):
    return fw.probe_count(widget.received())


class UsbDmxTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tembrin-usb-")
        self.closers = []

    def tearDown(self):
        for close in reversed(self.closers):
            close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def pair(self, name="dmx"):
        pair = fw.SerialPair(self.folder, name)
        self.closers.append(pair.close)
        return pair

    def widget(self, pair, pro):
        widget = fw.FakeWidget(pair, pro)
        self.closers.append(widget.close)
        return widget

    def host(self, ports=(), usb=None):
        """ports: --extra-serial-port values; usb: the USB settings in artnet.json at start."""
        data_home = os.path.join(self.folder, "data")
        if usb is not None:
            os.makedirs(os.path.join(data_home, "fr.tembrin.dmx"), exist_ok=True)
            config = {"fps": 40, "nodes": [], "usb": usb}
            with open(os.path.join(data_home, "fr.tembrin.dmx", "artnet.json"), "w") as f:
                json.dump(config, f)
        extra = []
        for spec in ports:
            extra += ["--extra-serial-port", spec]
        host = tembrin_host.Host(extra_args=extra, data_home=data_home)
        self.closers.append(host.close)
        return host

    def set_usb(self, host, **changes):
        config = host.call("get_artnet_config")
        config["usb"].update(changes)
        host.call("set_artnet_config", {"config": config})

    def assert_pro_stream(self, data):
        """Probe requests and well-formed zero frames only, nothing else."""
        items = fw.split_stream(data)
        self.assertEqual([i[0] for i in items if i[0] not in ("probe", "pro")], [])
        for item in items:
            if item[0] == "pro":
                frame = item[2]
                self.assertEqual(len(frame), 518)
                self.assertEqual(frame[:5], bytes([0x7E, 0x06, 0x01, 0x02, 0x00]))
                self.assertEqual(frame[5:517], ZERO_SLOTS)
                self.assertEqual(frame[517], 0xE7)

    def test_usb_ports_lists_extra_ports_and_only_likely_ones_are_chosen(self):
        prolific, ftdi = self.pair("pl"), self.pair("ft")
        quiet = self.widget(prolific, pro=True)
        chosen = self.widget(ftdi, pro=True)
        missing = os.path.join(self.folder, "nothing")
        host = self.host([
            f"{prolific.port},067b,2303,Prolific Technology Inc.,USB-Serial Controller,",
            f"{ftdi.port},0403,6001,,,A10K",
            f"{missing},0403,6001,FTDI,FT232R,X",
        ])
        raw = host.raw("usb_ports")
        listed = [p for p in json.loads(raw)["ok"] if p["name"].startswith(self.folder)]
        self.assertEqual(listed, [
            {"name": ftdi.port, "label": "USB 0403:6001 · n° A10K", "likely": True},
            {"name": prolific.port, "label": "Prolific Technology Inc. USB-Serial Controller",
             "likely": False},
        ])
        self.assertIn('{"name":%s,"label":"USB 0403:6001 · n° A10K","likely":true}'
                      % json.dumps(ftdi.port), raw)
        # With no port configured the likely one is used; the other is never opened.
        self.assertTrue(fw.wait_for(lambda: frames_of(chosen) >= 3))
        time.sleep(0.5)
        self.assertEqual(quiet.received(), b"")

    def test_pro_is_probed_then_streamed(self):
        pair = self.pair()
        widget = self.widget(pair, pro=True)
        self.host([f"{pair.port},0403,6001,ENTTEC,DMX USB PRO,EN055"])
        self.assertTrue(fw.wait_for(lambda: frames_of(widget) >= 5), widget.received()[:40])
        self.assertEqual(widget.received()[:7], bytes.fromhex("7E 03 02 00 00 00 E7"))
        self.assertEqual(fw.split_stream(widget.received())[0][0], "probe")
        self.assertEqual(fw.line_settings(pair.port), (115200, False))
        self.assert_pro_stream(widget.received())
        self.assertEqual(probes_of(widget), 1)

    def test_silent_interface_gets_open_dmx(self):
        pair = self.pair()
        widget = self.widget(pair, pro=False)
        self.host([f"{pair.port},0403,6001,,,"])
        self.assertTrue(fw.wait_for(lambda: len(widget.received()) >= 7 + 5 * 513))
        data = widget.received()
        self.assertEqual(data[:7], fw.PROBE)
        # Nothing until the probe's 450 ms window has passed, then raw frames of zeros.
        self.assertGreaterEqual(widget.arrival_of(7) - widget.arrival_of(0), 0.44)
        self.assertEqual(data[7:], bytes(len(data) - 7))
        self.assertEqual(fw.line_settings(pair.port), (250000, True))
        self.assertEqual(fw.probe_count(widget.received()), 1)

    def test_configured_kind_skips_the_probe(self):
        pair = self.pair()
        widget = self.widget(pair, pro=True)
        self.host([f"{pair.port},10c4,ea60,Acme,Bridge,"],
                  usb={"enabled": True, "port": pair.port, "kind": "pro", "universe": 3})
        self.assertTrue(fw.wait_for(lambda: frames_of(widget) >= 3))
        self.assertEqual(widget.received()[:4], fw.PRO_HEADER)
        self.assertEqual(probes_of(widget), 0)

    def test_universe_change_keeps_the_port_other_changes_reopen_it(self):
        first, second = self.pair("one"), self.pair("two")
        a = self.widget(first, pro=True)
        b = self.widget(second, pro=True)
        host = self.host([f"{first.port},0403,6001,,,A", f"{second.port},0403,6001,,,B"],
                         usb={"enabled": True, "port": first.port, "kind": "auto",
                              "universe": 1})
        self.assertTrue(fw.wait_for(lambda: frames_of(a) >= 3))

        # Universe 65 and 0 send zeros on the same connection: no new probe.
        for universe in (65, 0, 2):
            self.set_usb(host, universe=universe)
            before = frames_of(a)
            self.assertTrue(fw.wait_for(lambda: frames_of(a) >= before + 10))
        self.assertEqual(probes_of(a), 1)

        # Disabled: the frames stop; enabled again: a new round probes again.
        self.set_usb(host, enabled=False)
        time.sleep(0.2)
        stopped = frames_of(a)
        time.sleep(0.6)
        self.assertEqual(frames_of(a), stopped)
        self.set_usb(host, enabled=True)
        self.assertTrue(fw.wait_for(lambda: probes_of(a) == 2 and frames_of(a) > stopped + 3))

        # Another port: probed and fed, the first one left alone.
        self.set_usb(host, port=second.port)
        self.assertTrue(fw.wait_for(lambda: frames_of(b) >= 3))
        self.assertEqual(probes_of(b), 1)
        left = len(a.received())
        time.sleep(0.3)
        self.assertEqual(len(a.received()), left)

        # Another kind: the same port reopened for Open DMX, without a probe.
        self.set_usb(host, kind="openDmx")
        pro_frames = frames_of(b)
        self.assertTrue(fw.wait_for(lambda: sum(
            len(i[1]) for i in fw.split_stream(b.received()) if i[0] == "other") >= 5 * 513))
        self.assertEqual(probes_of(b), 1)
        self.assertLessEqual(frames_of(b), pro_frames + 1)
        self.assert_pro_stream(a.received())

    def test_unplugged_interface_comes_back(self):
        pair = self.pair()
        widget = self.widget(pair, pro=True)
        self.host([f"{pair.port},0403,6001,ENTTEC,DMX USB PRO,EN1"])
        self.assertTrue(fw.wait_for(lambda: frames_of(widget) >= 5))
        self.assert_pro_stream(widget.received())

        pair.kill()
        self.assertTrue(fw.wait_for(lambda: widget.gone, 5))
        time.sleep(1.5)  # a failed write, then a round that finds no port
        pair.start()
        back = self.widget(pair, pro=True)
        self.assertTrue(fw.wait_for(lambda: frames_of(back) >= 5, 10), back.received()[:20])
        self.assertEqual(back.received()[:7], fw.PROBE)
        self.assert_pro_stream(back.received())

    def test_unlisted_port_is_never_opened(self):
        pair = self.pair()
        widget = self.widget(pair, pro=True)
        host = self.host([], usb={"enabled": True, "port": pair.port, "kind": "pro",
                                  "universe": 1})
        self.assertNotIn(pair.port, [p["name"] for p in host.call("usb_ports")])
        time.sleep(1.5)
        self.set_usb(host, kind="auto", port="")
        time.sleep(1.0)
        self.assertEqual(widget.received(), b"")

    def test_without_artnet_the_widget_gets_a_cue_and_follows_its_crossfade(self):
        pair = self.pair()
        widget = self.widget(pair, pro=True)
        shim = os.path.join(tembrin_host.options().build, "librefuse_udp_bind.so")
        self.assertTrue(os.path.exists(shim), shim)
        data_home = os.path.join(self.folder, "data")
        os.makedirs(os.path.join(data_home, "fr.tembrin.dmx"))
        with open(os.path.join(data_home, "fr.tembrin.dmx", "artnet.json"), "w") as f:
            json.dump({"fps": 40, "nodes": [], "usb": {"enabled": True, "port": pair.port,
                                                      "kind": "pro", "universe": 1}}, f)
        host = tembrin_host.Host(
            data_home=data_home, env={"LD_PRELOAD": shim},
            extra_args=["--extra-serial-port", f"{pair.port},0403,6001,ENTTEC,DMX USB PRO,EN7"])
        self.closers.append(host.close)
        status = host.call("get_status")
        self.assertEqual((status["artnetOk"], status["artnetBound"]), (False, False))

        # Slot 1 the dimmer, slot 2 the colour, which fades.
        host.call("set_show", {"show": {"version": 1, "fixtures": [1]},
                               "fixtures": [par(1, universe=1, address=1)], "aim": NO_AIM,
                               "executors": [{"id": 1, "cues": [
                                   cue([(1, "dimmer", 65535), (1, "color", 0)]),
                                   cue([(1, "dimmer", 65535), (1, "color", 65535)], fade=2)]}]})

        def slots():
            return [frame[1][:2] for frame in fw.pro_frames(widget.received())]

        host.call("exec_go", {"id": 1})
        self.assertTrue(fw.wait_for(lambda: bytes([255, 0]) in slots()), slots()[-3:])
        seen = len(slots())
        host.call("exec_go", {"id": 1})
        self.assertTrue(fw.wait_for(lambda: bytes([255, 255]) in slots()[seen:]),
                        slots()[-3:])
        colours = [s[1] for s in slots()[seen:]]
        colours = colours[:colours.index(255) + 1]
        self.assertTrue(any(0 < c < 255 for c in colours), colours)
        self.assertEqual(colours, sorted(colours), "the fade only rises")
        self.assertEqual({s[0] for s in slots()[seen:]}, {255})

    def test_without_artnet_advance_still_ticks_the_fake_clock(self):
        shim = os.path.join(tembrin_host.options().build, "librefuse_udp_bind.so")
        host = tembrin_host.Host(env={"LD_PRELOAD": shim}, extra_args=["--manual-clock"])
        self.closers.append(host.close)
        self.assertFalse(host.call("get_status")["artnetOk"])
        host.call("set_show", {"show": {"version": 1, "fixtures": [1]},
                               "fixtures": [par(1, universe=1, address=1)], "aim": NO_AIM,
                               "executors": [{"id": 1, "cues": [
                                   cue([(1, "dimmer", 65535), (1, "color", 0)]),
                                   cue([(1, "dimmer", 65535), (1, "color", 65535)], fade=2)]}]})
        host.call("exec_go", {"id": 1})
        host.call("_advance", {"seconds": 0.5, "step": 0.25})
        host.call("exec_go", {"id": 1})
        host.call("_advance", {"seconds": 1, "step": 0.25})  # half of the 2 s fade
        self.assertEqual(host.call("get_output")["1.color"], 32768)
        self.assertEqual(host.call("_universe", {"u": 1})[:2], [255, 128])

    def test_malformed_extra_port_is_refused(self):
        for value in ["only-a-path", f"{self.folder}/x,zz,6001,,,", f"{self.folder}/x,0403,16001,,,",
                      ",0403,6001,,,", f"{self.folder}/x,0403,6001,,"]:
            host = tembrin_host.Host(extra_args=["--extra-serial-port", value],
                                     data_home=os.path.join(self.folder, "data"))
            self.assertEqual(host.proc.wait(timeout=10), 2, value)
            self.assertIn(b"--extra-serial-port", host.proc.stderr.read())
            host.close()


if __name__ == "__main__":
    tembrin_host.main()
