"""The host's test-only HTTP mode: pages with the injected bridge, invoke by POST, the event stream."""

import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import tembrin_host  # noqa: E402

INDEX = '<!doctype html>\n<html lang="fr">\n  <head>\n    <title>Tembrin DMX</title>\n  </head>\n  <body></body>\n</html>\n'


class HttpHost:
    """A host with --http 0 over a small page folder; HTTP requests go from inside its namespace."""

    def __init__(self, extra=()):
        self.root = tempfile.mkdtemp(prefix="tembrin-pages-")
        os.makedirs(os.path.join(self.root, "assets"))
        with open(os.path.join(self.root, "index.html"), "w", encoding="utf-8") as f:
            f.write(INDEX)
        with open(os.path.join(self.root, "assets", "app.js"), "w", encoding="utf-8") as f:
            f.write("console.log('ok');\n")
        self.host = tembrin_host.Host(extra_args=["--http", "0", "--http-root", self.root, *extra])
        try:
            event = self.host.events.get(timeout=20)
        except queue.Empty:
            self.close()
            raise
        assert event["event"] == "http", event
        self.port = event["payload"]
        self.base = f"http://127.0.0.1:{self.port}"

    def curl(self, path, *args, base=None, timeout=10):
        """(status, headers, body) of one request made inside the host's network namespace."""
        argv = ["nsenter", "-t", str(self.host.proc.pid), "-n", "curl", "-s", "-i", "--path-as-is",
                "--max-time", str(timeout), *args, (base or self.base) + path]
        out = subprocess.run(argv, capture_output=True, check=False).stdout.decode("utf-8", "replace")
        head, _, body = out.partition("\r\n\r\n")
        lines = head.split("\r\n")
        status = int(lines[0].split()[1]) if lines and lines[0].startswith("HTTP/") else 0
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        return status, headers, body

    def key(self):
        _, _, page = self.curl("/")
        start = page.index('const KEY = "') + len('const KEY = "')
        return page[start:page.index('"', start)]

    def invoke(self, body, key=None):
        return self.curl("/invoke", "-X", "POST", "-H", "Content-Type: application/json",
                         "-H", f"X-Tembrin-Key: {key if key is not None else self.key()}", "--data-binary", body)

    def close(self):
        self.host.close()
        shutil.rmtree(self.root, ignore_errors=True)


class HttpModeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.http = HttpHost()

    @classmethod
    def tearDownClass(cls):
        cls.http.close()

    def test_page_carries_the_bridge_first_in_its_head(self):
        status, headers, page = self.http.curl("/")
        self.assertEqual(status, 200)
        self.assertEqual(headers["content-type"], "text/html; charset=utf-8")
        self.assertTrue(page.startswith('<!doctype html>\n<html lang="fr">\n  <head><script>(() => {'), page[:120])
        self.assertIn('const VERSION = "0.2.0";', page)
        self.assertIn('os: "linux"', page)
        self.assertIn("isFullscreen: () => Promise.resolve(false)", page)
        self.assertTrue(page.endswith("</script>\n    <title>Tembrin DMX</title>\n  </head>\n  <body></body>\n</html>\n"))
        self.assertEqual(self.http.curl("/index.html")[2], page)
        key = self.http.key()
        self.assertRegex(key, r"^[0-9a-f]{32}$")

    def test_each_run_has_its_own_key(self):
        other = HttpHost()
        try:
            self.assertNotEqual(other.key(), self.http.key())
        finally:
            other.close()

    def test_assets_by_path_and_nothing_outside_the_folder(self):
        status, headers, body = self.http.curl("/assets/app.js")
        self.assertEqual((status, headers["content-type"], body), (200, "text/javascript; charset=utf-8", "console.log('ok');\n"))
        for path in ["/assets/none.js", "/assets/../../etc/passwd", "/../index.html", "/assets/", "/assets\\app.js"]:
            self.assertEqual(self.http.curl(path)[0], 404, path)

    def test_folder_files_typed_by_exact_extension(self):
        cases = [
            ("a.css", "text/css; charset=utf-8"),
            ("a.mjs", "text/javascript; charset=utf-8"),
            ("a.txt", "text/plain; charset=utf-8"),
            ("a.json", "application/json"),
            ("a.woff2", "font/woff2"),
            ("a.svg", "image/svg+xml"),
            # Types the embedded pages know but the folder never named, another case, no extension.
            ("a.ttf", "application/octet-stream"),
            ("a.map", "application/octet-stream"),
            ("a.PNG", "application/octet-stream"),
            (".js", "application/octet-stream"),
            ("a", "application/octet-stream"),
        ]
        for name, _ in cases:
            with open(os.path.join(self.http.root, "assets", name), "w", encoding="utf-8") as f:
                f.write("x")
        for name, content_type in cases:
            status, headers, _ = self.http.curl("/assets/" + name)
            self.assertEqual((status, headers.get("content-type")), (200, content_type), name)

    def test_invoke_answers_like_standard_input(self):
        line = self.http.host.raw("get_artnet_config")
        status, headers, body = self.http.invoke('{"cmd":"get_artnet_config"}')
        self.assertEqual((status, headers["content-type"]), (200, "application/json"))
        self.assertEqual(body, line)
        self.assertEqual(self.http.invoke('{"id":9,"cmd":"nope","args":{}}')[2], '{"id":9,"err":"Command nope not found"}')
        self.assertEqual(self.http.invoke('{"cmd":"set_artnet_config","args":{}}')[2],
                         self.http.host.raw("set_artnet_config", {}))
        self.assertIn('"err"', self.http.invoke("not json")[2])
        # Standard input keeps working beside it.
        self.assertEqual(self.http.host.raw("nope"), '{"err":"Command nope not found"}')

    def test_invoke_reads_a_large_body_whole(self):
        with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
            json.dump({"cmd": "nope", "args": {"show": "x" * 3_000_000}}, f)
        try:
            status, _, body = self.http.invoke("@" + f.name)
        finally:
            os.unlink(f.name)
        self.assertEqual((status, body), (200, '{"err":"Command nope not found"}'))

    def test_invoke_needs_the_key_and_a_post(self):
        self.assertEqual(self.http.invoke('{"cmd":"get_artnet_config"}', key="0" * 32)[0], 403)
        self.assertEqual(self.http.curl("/invoke", "-X", "POST", "--data-binary", '{"cmd":"get_artnet_config"}')[0], 403)
        self.assertEqual(self.http.curl("/invoke")[0], 405)
        self.assertEqual(self.http.curl("/", "-X", "POST", "--data-binary", "x")[0], 405)

    def test_refuses_other_host_names(self):
        self.assertEqual(self.http.curl("/", "-H", f"Host: rebind.example:{self.http.port}")[0], 403)
        self.assertEqual(self.http.curl("/", "-H", f"Host: localhost:{self.http.port}")[0], 200)

    def test_listens_on_127_0_0_1_only(self):
        status, _, _ = self.http.curl("/", base=f"http://127.0.0.2:{self.http.port}", timeout=3)
        self.assertEqual(status, 0)

    def test_event_stream_needs_the_key(self):
        self.assertEqual(self.http.curl("/events")[0], 403)
        self.assertEqual(self.http.curl("/events?key=" + "f" * 32)[0], 403)
        status, headers, body = self.http.curl("/events?key=" + self.http.key(), "-N", timeout=1)
        self.assertEqual((status, headers["content-type"]), (200, "text/event-stream"))
        self.assertEqual(body, ": tembrin\n\n")


class OptionsTest(unittest.TestCase):
    def run_host(self, *args):
        return subprocess.run(["unshare", "-n", tembrin_host.options().host, *args], input=b"",
                              capture_output=True, check=False, timeout=30)

    def test_bad_options_end_at_once(self):
        for args, text in [
            (["--http", "x"], "--http needs a port number from 0 to 65535, not x"),
            (["--http", "70000"], "--http needs a port number from 0 to 65535, not 70000"),
            (["--http-root", "/tmp"], "--http-root needs --http PORT"),
            (["--http", "0", "--http-root", "/nonexistent/pages"], "--http-root: /nonexistent/pages is not a folder"),
        ]:
            done = self.run_host(*args)
            self.assertEqual(done.returncode, 2, args)
            self.assertEqual(done.stderr.decode().strip(), text)


if __name__ == "__main__":
    tembrin_host.main()
