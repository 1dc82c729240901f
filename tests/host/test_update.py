"""Update check and installation against a loopback HTTPS server with a throwaway signing key."""

import base64
import gzip
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import tembrin_host  # noqa: E402

PORT = 8443


def run(argv, **kw):
    return subprocess.run(argv, check=True, capture_output=True, **kw)


class UpdateTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="tembrin-update-")
        d = cls.dir
        cls.www = os.path.join(d, "www")
        os.mkdir(cls.www)
        # A certificate authority and a server certificate for 127.0.0.1, made now.
        run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
             "-subj", "/CN=Tembrin test CA", "-keyout", f"{d}/ca.key", "-out", f"{d}/ca.pem"])
        run(["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
             "-keyout", f"{d}/server.key", "-out", f"{d}/server.csr"])
        with open(f"{d}/ext.cnf", "w") as f:
            f.write("subjectAltName=IP:127.0.0.1\n")
        run(["openssl", "x509", "-req", "-in", f"{d}/server.csr", "-CA", f"{d}/ca.pem",
             "-CAkey", f"{d}/ca.key", "-CAcreateserial", "-days", "2", "-extfile", f"{d}/ext.cnf",
             "-out", f"{d}/server.pem"])
        # Two throwaway key pairs: the trusted one and another.
        for name in ("good", "other"):
            run(["minisign", "-G", "-W", "-p", f"{d}/{name}.pub", "-s", f"{d}/{name}.key"])
        with open(f"{d}/good.pub", "rb") as f:
            cls.pubkey = base64.b64encode(f.read()).decode()
        cls.ns = tembrin_host.Netns("tu")
        cls.server = subprocess.Popen(
            cls.ns.wrap([sys.executable, os.path.join(os.path.dirname(__file__), "..", "support",
                                                      "update_server.py"),
                         cls.www, str(PORT), f"{d}/server.pem", f"{d}/server.key"]),
            stdout=subprocess.PIPE)
        assert cls.server.stdout.readline().strip() == b"ready"

    @classmethod
    def tearDownClass(cls):
        cls.server.kill()
        cls.server.wait()
        cls.ns.close()
        shutil.rmtree(cls.dir, ignore_errors=True)

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="tembrin-upd-", dir=self.dir)
        self.program = os.path.join(self.work, "tembrin-core-host")
        shutil.copy2(tembrin_host.options().host, self.program)
        self.marker = os.path.join(self.work, "marker")
        self.hosts = []

    def tearDown(self):
        for h in self.hosts:
            h.close()

    def archive(self, name, key="good", sign_as=None, legacy=False, interpreter="/bin/sh"):
        """A gzip of a stand-in program that leaves a marker; returns its manifest signature."""
        script = f"#!{interpreter}\n# {name}\necho started \"$@\" > {self.marker}\n".encode()
        path = os.path.join(self.www, name)
        with open(path, "wb") as f:
            f.write(gzip.compress(script))
        target = path
        if sign_as:
            target = os.path.join(self.www, sign_as)
        argv = ["minisign", "-S", "-s", f"{self.dir}/{key}.key", "-m", target, "-x", path + ".minisig",
                "-t", "Tembrin test"]
        if legacy:
            argv.insert(2, "-l")
        run(argv)
        with open(path + ".minisig", "rb") as f:
            return base64.b64encode(f.read()).decode()

    def manifest(self, name, version="0.3.0", url=None, signature="", notes="Corrections",
                 date="2025-03-01T09:30:00+01:00"):
        doc = {"version": version,
               "platforms": {"linux-x86_64": {"url": url or f"https://127.0.0.1:{PORT}/x",
                                               "signature": signature}}}
        if notes is not None:
            doc["notes"] = notes
        if date is not None:
            doc["pub_date"] = date
        with open(os.path.join(self.www, name), "w") as f:
            json.dump(doc, f)
        return f"https://127.0.0.1:{PORT}/{name}"

    def host(self, endpoint, pubkey=None, env=None):
        h = tembrin_host.Host(netns=self.ns, host_path=self.program, env=env, extra_args=[
            "--update-endpoint", endpoint, "--update-pubkey", pubkey or self.pubkey,
            "--update-ca", f"{self.dir}/ca.pem"])
        self.hosts.append(h)
        return h

    def unchanged(self):
        with open(self.program, "rb") as a, open(tembrin_host.options().host, "rb") as b:
            return a.read() == b.read()

    def test_check_replies(self):
        h = self.host(self.manifest("m1.json"))
        self.assertEqual(h.raw("update_check"),
                         '{"ok":{"version":"0.3.0","current":"0.2.0","notes":"Corrections",'
                         '"date":"2025-03-01 9:30:00.0 +01:00:00"}}')
        h2 = self.host(self.manifest("m2.json", notes=None, date=None))
        self.assertEqual(h2.call("update_check")["notes"], None)
        self.assertEqual(h2.call("update_check")["date"], None)
        for version in ("0.2.0", "0.1.9", "0.2.0-rc.1"):
            h3 = self.host(self.manifest(f"m-{version}.json", version=version))
            self.assertIsNone(h3.call("update_check"))
            self.assertEqual(h3.error("update_install"), "Tembrin DMX est déjà à jour.")

    def test_failures_leave_the_program_unchanged(self):
        good = self.archive("good.gz")
        self.archive("other-file.gz")
        for_other_file = self.archive("victim.gz", sign_as="other-file.gz")
        wrong_key = self.archive("wrongkey.gz", key="other")
        with open(os.path.join(self.www, "tampered.gz"), "wb") as f:
            with open(os.path.join(self.www, "good.gz"), "rb") as g:
                data = bytearray(g.read())
            data[-5] ^= 1
            f.write(data)
        base = f"https://127.0.0.1:{PORT}"
        cases = [
            ("tampered", f"{base}/tampered.gz", good),
            ("wrong key", f"{base}/wrongkey.gz", wrong_key),
            ("other file", f"{base}/victim.gz", for_other_file),
            ("interrupted", f"{base}/cut/good.gz", good),
            ("missing", f"{base}/absent.gz", good),
            ("plain http", f"http://127.0.0.1:{PORT}/good.gz", good),
        ]
        for label, url, signature in cases:
            with self.subTest(label):
                h = self.host(self.manifest(label.replace(" ", "-") + ".json", url=url, signature=signature))
                err = h.error("update_install")
                self.assertTrue(err, label)
                self.assertTrue(self.unchanged(), label)
                self.assertFalse(os.path.exists(self.marker), label)
        h = self.host(f"https://127.0.0.1:{PORT + 1}/latest.json")
        self.assertTrue(h.error("update_check").startswith("Vérification impossible"))

    def install(self, url_path, legacy=False, env=None):
        signature = self.archive("new.gz", legacy=legacy)
        url = f"https://127.0.0.1:{PORT}/{url_path}"
        h = self.host(self.manifest("ok.json", url=url, signature=signature), env=env)
        h.send_raw('{"cmd":"update_install"}')
        deadline = time.time() + 30
        while not os.path.exists(self.marker) and time.time() < deadline:
            time.sleep(0.05)
        self.assertTrue(os.path.exists(self.marker))
        h.proc.wait(timeout=10)
        self.assertTrue(h.lines.get(timeout=5) is None, "no reply on success")
        events = []
        while not h.events.empty():
            events.append(h.events.get())
        self.assertTrue(events)
        self.assertTrue(all(e["event"] == "update-progress" for e in events))
        size = os.path.getsize(os.path.join(self.www, "new.gz"))
        with open(self.marker) as f:
            self.assertTrue(f.read().startswith("started"))
        self.assertTrue(os.access(self.program, os.X_OK))
        self.installed_by = h.proc.pid
        return [e["payload"] for e in events], size

    def test_install_replaces_the_program_and_starts_it(self):
        payloads, size = self.install("new.gz")
        firsts = [p[0] for p in payloads]
        self.assertEqual(firsts, sorted(firsts))
        self.assertEqual(payloads[-1], [size, size])

    def traced(self):
        """The environment that preloads the process trace, and the log it writes."""
        shim = os.path.join(self.work, "process_trace.so")
        source = os.path.join(os.path.dirname(__file__), "..", "support", "process_trace.c")
        run(["cc", "-shared", "-fPIC", "-O1", "-o", shim, source, "-ldl"])
        log = os.path.join(self.work, "trace.log")
        return {"LD_PRELOAD": shim, "TEMBRIN_TRACE_LOG": log}, log

    def test_the_program_is_executable_at_every_instant_and_spawned_anew(self):
        env, log = self.traced()
        self.install("new.gz", env=env)
        with open(log) as f:
            lines = [line.split(" ", 3) for line in f.read().splitlines()]
        own = [line[1:] for line in lines if line[0] == str(self.installed_by)]
        # The file that replaces the program is executable before it takes its place.
        renames = [(line[1], line[2]) for line in own if line[0] == "rename"]
        replacing = [int(mode, 8) for mode, target in renames if target == self.program]
        self.assertEqual(len(replacing), 1, own)
        self.assertEqual(replacing[0], 0o755)
        # A new process from posix_spawn: a forked copy of a process with threads is unsafe.
        self.assertIn(["posix_spawn", self.program], own)
        self.assertNotIn(["fork"], own)

    def test_a_program_that_cannot_start_leaves_this_one_running(self):
        signature = self.archive("cannot-start.gz", interpreter="/nonexistent/sh")
        h = self.host(self.manifest("cannot-start.json", url=f"https://127.0.0.1:{PORT}/cannot-start.gz",
                                    signature=signature))
        self.assertEqual(h.error("update_install"),
                         "Redémarrage impossible : No such file or directory (os error 2)")
        self.assertFalse(os.path.exists(self.marker))
        self.assertIsInstance(h.call("get_status"), dict)

    def test_install_without_length_and_with_legacy_signature(self):
        payloads, size = self.install("nolen/new.gz", legacy=True)
        self.assertTrue(all(p[1] is None for p in payloads))
        self.assertEqual(payloads[-1][0], size)


if __name__ == "__main__":
    tembrin_host.main()
