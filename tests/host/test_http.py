"""The host's test-only HTTP mode: pages with the injected bridge, invoke by POST, the event stream."""

import ctypes
import json
import os
import queue
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import tembrin_host  # noqa: E402

CLONE_NEWNET = 0x40000000
_libc = ctypes.CDLL(None, use_errno=True)


def in_network_of(pid, fn):
    """fn() on a thread that entered pid's network namespace (the thread's own, not the test's)."""
    result = {}

    def run():
        fd = os.open(f"/proc/{pid}/ns/net", os.O_RDONLY)
        try:
            if _libc.setns(fd, CLONE_NEWNET) != 0:
                raise OSError(ctypes.get_errno(), "setns")
            result["value"] = fn()
        except BaseException as e:  # handed to the caller
            result["error"] = e
        finally:
            os.close(fd)

    t = threading.Thread(target=run)
    t.start()
    t.join()
    if "error" in result:
        raise result["error"]
    return result["value"]


def answer_of(sock, timeout=10):
    """The status of the response on a raw connection, or None when none comes in time."""
    sock.settimeout(timeout)
    data = b""
    try:
        while b"\r\n" not in data:
            chunk = sock.recv(4096)
            if not chunk:
                break
            data += chunk
    except (TimeoutError, ConnectionResetError):
        pass
    line = data.split(b"\r\n", 1)[0]
    return int(line.split()[1]) if line.startswith(b"HTTP/1.1 ") else None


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
        while head.startswith("HTTP/1.1 100 "):  # the go-ahead for a body the client held back
            head, _, body = body.partition("\r\n\r\n")
        lines = head.split("\r\n")
        status = int(lines[0].split()[1]) if lines and lines[0].startswith("HTTP/") else 0
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        return status, headers, body

    def connect(self, receive_buffer=None):
        """A raw TCP connection to the server, made inside its namespace."""
        def make():
            sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            if receive_buffer:
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
            sock.connect(("127.0.0.1", self.port))
            return sock
        return in_network_of(self.host.proc.pid, make)

    def head(self, method, path, headers=(), host=None):
        """A request head as a client writes it, without a body."""
        lines = [f"{method} {path} HTTP/1.1", f"Host: {host or f'127.0.0.1:{self.port}'}", *headers]
        return ("\r\n".join(lines) + "\r\n\r\n").encode()

    def threads(self, name):
        task = f"/proc/{self.host.proc.pid}/task"
        count = 0
        for tid in os.listdir(task):
            try:
                with open(f"{task}/{tid}/comm") as f:
                    count += f.read().strip() == name
            except FileNotFoundError:
                pass
        return count

    def peak_memory_kib(self):
        with open(f"/proc/{self.host.proc.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        raise AssertionError("no VmHWM")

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


class RequestLimitsTest(unittest.TestCase):
    """What a client may make the server read and hold, answered from the request's head."""

    @classmethod
    def setUpClass(cls):
        # A time-out far longer than any of these tests, so only the limits answer.
        cls.http = HttpHost(extra=["--http-timeout-ms", "60000"])
        cls.good_key = cls.http.key()

    @classmethod
    def tearDownClass(cls):
        cls.http.close()

    def connect(self, receive_buffer=None):
        return self.http.connect(receive_buffer)

    def invoke_head(self, length, key=None, host=None, extra=()):
        return self.http.head("POST", "/invoke", [f"X-Tembrin-Key: {key or self.good_key}",
                                                  f"Content-Length: {length}", *extra], host=host)

    def test_refused_from_the_head_before_any_body(self):
        big = 60_000_000  # under the cap: the key and host checks answer
        cases = [
            ("wrong key", self.invoke_head(big, key="0" * 32), 403),
            ("no key", self.http.head("POST", "/invoke", [f"Content-Length: {big}"]), 403),
            ("other host name", self.invoke_head(big, host=f"rebind.example:{self.http.port}"), 403),
            ("page by POST", self.http.head("POST", "/", [f"Content-Length: {big}"]), 405),
            ("over the cap", self.invoke_head(64 * 1024 * 1024 + 1), 413),
            ("past any number", self.invoke_head("9" * 30), 413),
        ]
        before = self.http.peak_memory_kib()
        for name, head, status in cases:
            with self.connect() as sock:
                sock.sendall(head)
                self.assertEqual(answer_of(sock), status, name)
                # The body the client then pushes is never read.
                try:
                    for _ in range(100):
                        sock.sendall(b"x" * 1_000_000)
                except OSError:
                    pass
        self.assertLess(self.http.peak_memory_kib() - before, 32 * 1024)

    def test_a_body_at_the_cap_is_let_in(self):
        with self.connect() as sock:
            sock.sendall(self.invoke_head(64 * 1024 * 1024, extra=["Expect: 100-continue"]))
            self.assertEqual(answer_of(sock), 100)

    def test_ambiguous_heads_are_refused(self):
        port = self.http.port
        cases = [
            ("Host twice", ["Host: 127.0.0.1:%d" % port]),
            ("another Host after", [f"Host: rebind.example:{port}"]),
            ("Content-Length twice", ["Content-Length: 2", "Content-Length: 5"]),
            ("folded header", ["Accept: text/html", " text/plain"]),
        ]
        for name, headers in cases:
            with self.connect() as sock:
                sock.sendall(self.http.head("GET", "/", headers))
                self.assertEqual(answer_of(sock), 400, name)

    def test_connections_beyond_the_cap_get_no_thread(self):
        cap = 8
        waiting = [self.connect() for _ in range(cap)]
        try:
            for sock in waiting:
                sock.sendall(b"GET / HTTP/1.1\r\n")  # a head that never ends
            deadline = time.monotonic() + 20
            while self.http.threads("http-conn") < cap and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertEqual(self.http.threads("http-conn"), cap)
            for _ in range(2 * cap):
                with self.connect() as sock:
                    sock.sendall(self.http.head("GET", "/"))
                    self.assertEqual(answer_of(sock), 503)
            self.assertEqual(self.http.threads("http-conn"), cap)
        finally:
            for sock in waiting:
                sock.close()
        # Once they are gone, requests are served again.
        deadline = time.monotonic() + 20
        status = None
        while status != 200 and time.monotonic() < deadline:
            status = self.http.curl("/")[0]
        self.assertEqual(status, 200)

    def test_links_out_of_the_folder_are_not_served(self):
        outside = tempfile.mkdtemp(prefix="tembrin-outside-")
        try:
            with open(os.path.join(outside, "secret.txt"), "w", encoding="utf-8") as f:
                f.write("secret")
            assets = os.path.join(self.http.root, "assets")
            os.symlink(os.path.join(outside, "secret.txt"), os.path.join(assets, "out.txt"))
            os.symlink(outside, os.path.join(assets, "outdir"))
            os.symlink(os.path.join(self.http.root, "assets", "app.js"), os.path.join(assets, "in.js"))
            for path, status in [("/assets/out.txt", 404), ("/assets/outdir/secret.txt", 404),
                                 ("/assets/in.js", 200)]:
                self.assertEqual(self.http.curl(path)[0], status, path)
        finally:
            shutil.rmtree(outside, ignore_errors=True)

    def test_a_client_that_stops_reading_events_holds_no_one_up(self):
        key = self.good_key
        stalled = []
        for _ in range(3):
            sock = self.connect(receive_buffer=4096)
            sock.sendall(self.http.head("GET", f"/events?key={key}"))
            self.assertEqual(answer_of(sock), 200)  # subscribed; never read again
            stalled.append(sock)
        reader = self.connect()
        reader.sendall(self.http.head("GET", f"/events?key={key}"))
        self.assertEqual(answer_of(reader), 200)
        count, size = 96, 65536
        received = []

        def read_events():
            reader.settimeout(60)
            data = b""
            while len(received) < count:
                chunk = reader.recv(1 << 20)
                if not chunk:
                    return
                data += chunk
                while b"\n\n" in data:
                    message, data = data.split(b"\n\n", 1)
                    if message.startswith(b"data: "):
                        event = json.loads(message[len(b"data: "):])
                        if event["event"] == "test":
                            received.append(event["payload"][0])

        thread = threading.Thread(target=read_events, daemon=True)
        thread.start()
        started = time.monotonic()
        self.assertIsNone(self.http.host.call("_events", {"count": count, "size": size}, timeout=120))
        thread.join(timeout=120)
        # Far below the 60 s a send may wait: nothing waited on the stalled clients.
        self.assertLess(time.monotonic() - started, 30)
        self.assertEqual(received, list(range(count)))
        for _ in range(count):  # the events also went to standard output
            self.http.host.events.get(timeout=20)
        # The stalled clients were let go: what they were sent ends.
        for sock in stalled:
            sock.settimeout(20)
            while sock.recv(1 << 20):
                pass
            sock.close()
        reader.close()


class SlowRequestTest(unittest.TestCase):
    """A request must arrive whole within the time-out (here 1 s), however it trickles in."""

    @classmethod
    def setUpClass(cls):
        cls.http = HttpHost(extra=["--http-timeout-ms", "1000"])

    @classmethod
    def tearDownClass(cls):
        cls.http.close()

    def trickle(self, start, rest):
        """Sends `start`, then `rest` a byte every 0.2 s; the status that ends it, if any."""
        with self.http.connect() as sock:
            sock.sendall(start)
            deadline = time.monotonic() + 30
            for byte in rest:
                if time.monotonic() > deadline:
                    return None
                readable, _, _ = select.select([sock], [], [], 0.2)
                if readable:
                    return answer_of(sock)
                try:
                    sock.sendall(bytes([byte]))
                except OSError:
                    return answer_of(sock)
            return "sent whole"

    def test_trickling_requests_are_cut(self):
        head = self.http.head("GET", "/")
        key = self.http.key()
        body_head = self.http.head("POST", "/invoke", [f"X-Tembrin-Key: {key}", "Content-Length: 400"])
        cases = [
            ("head", b"", head[:-4] + b"\r\nX: " + b"y" * 400 + b"\r\n\r\n"),
            ("body", body_head, b'{"cmd":"nope","x":"' + b"y" * 360 + b'"}'.ljust(21)),
        ]
        for name, start, rest in cases:
            self.assertEqual(self.trickle(start, rest), 408, name)

    def test_a_prompt_request_is_served(self):
        self.assertEqual(self.http.curl("/")[0], 200)


class OptionsTest(unittest.TestCase):
    def run_host(self, *args):
        tembrin_host.require_root()
        return subprocess.run(["unshare", "-n", tembrin_host.options().host, *args], input=b"",
                              capture_output=True, check=False, timeout=30)

    def test_bad_options_end_at_once(self):
        for args, text in [
            (["--http", "x"], "--http needs a port number from 0 to 65535, not x"),
            (["--http", "70000"], "--http needs a port number from 0 to 65535, not 70000"),
            (["--http-root", "/tmp"], "--http-root needs --http PORT"),
            (["--http-timeout-ms", "500"], "--http-timeout-ms needs --http PORT"),
            (["--http", "0", "--http-timeout-ms", "0"], "--http-timeout-ms needs a number of milliseconds, not 0"),
            (["--http", "0", "--http-root", "/nonexistent/pages"], "--http-root: /nonexistent/pages is not a folder"),
        ]:
            done = self.run_host(*args)
            self.assertEqual(done.returncode, 2, args)
            self.assertEqual(done.stderr.decode().strip(), text)


if __name__ == "__main__":
    tembrin_host.main()
