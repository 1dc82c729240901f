"""The set-up's choice of Node: an old, broken or missing node on PATH gives way to the one the
set-up brings into the build tree, a good one is used as it is, and the interface's pages are built
on the chosen node through cmake/ui.cmake's own commands."""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

REPO = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
SETUP = os.path.join(REPO, "scripts", "setup.sh")
TOOLS = ("vite", "vitest", "playwright-core")
OPTIONS = argparse.Namespace(build=None, cmake="cmake")


def version_tuple(text):
    return tuple(int(p) for p in re.match(r"v?(\d+)\.(\d+)\.(\d+)", text).groups())


def lowest_node_of(lock_path):
    """The strictest of the tools' lowest accepted Node versions, read from the lock."""
    with open(lock_path, encoding="utf-8") as f:
        packages = json.load(f)["packages"]
    lowest = []
    for tool in TOOLS:
        found = packages[f"node_modules/{tool}"]["engines"]["node"]
        bounds = [re.match(r"\s*(?:>=|\^|~)?\s*(\d+)(?:\.(\d+))?(?:\.(\d+))?", alt).groups()
                  for alt in found.split("||")]
        lowest.append(min(tuple(int(p or 0) for p in b) for b in bounds))
    return max(lowest)


class NodeChoice(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="tembrin-node-choice-")
        cls.real_node = shutil.which("node")
        assert cls.real_node, "a node is needed to stand behind the fake old one"
        # The download stays in the build tree between runs; the build's own one seeds it.
        cls.work = os.path.join(os.path.realpath(OPTIONS.build), "node-choice")
        cls.downloaded = os.path.join(cls.work, "node", "node_modules", "node", "bin", "node")
        seed = os.path.join(os.path.realpath(OPTIONS.build), "node")
        if not os.path.exists(os.path.join(cls.work, "node")) and os.path.isdir(seed):
            os.makedirs(cls.work, exist_ok=True)
            shutil.copytree(seed, os.path.join(cls.work, "node"), symlinks=True, copy_function=os.link)
        cls.fake_log = os.path.join(cls.tmp, "fake.log")
        cls.old = cls.fake_node("v18.20.4")
        cls.first = cls.choose([cls.old])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    @classmethod
    def fake_node(cls, version, broken=False):
        """A folder holding a node that reports VERSION and otherwise runs the real one."""
        folder = tempfile.mkdtemp(dir=cls.tmp, prefix=f"node-{version}-")
        path = os.path.join(folder, "node")
        answer = "exit 1" if broken else f"echo {version}; exit 0"
        run = "exit 1" if broken else f'exec "{cls.real_node}" "$@"'
        with open(path, "w", encoding="utf-8") as f:
            f.write(textwrap.dedent(f"""\
                #!/bin/sh
                echo "$0 $*" >> "{cls.fake_log}"
                case "$1" in --version|-v) {answer} ;; esac
                {run}
                """))
        os.chmod(path, 0o755)
        return folder

    @classmethod
    def env(cls, first_dirs, path=None):
        env = dict(os.environ)
        env["PATH"] = os.pathsep.join([*first_dirs, path if path is not None else env["PATH"]])
        env["XDG_DATA_HOME"] = os.path.join(cls.tmp, "data")
        env.pop("NODE_OPTIONS", None)
        return env

    @classmethod
    def choose(cls, first_dirs, setup=SETUP, path=None):
        """(exit status, output, the node linked as chosen) of the set-up's Node choice."""
        proc = subprocess.run(["bash", setup, "node", cls.work], env=cls.env(first_dirs, path),
                              capture_output=True, text=True, timeout=900, check=False)
        link = os.path.join(cls.work, "node-bin", "node")
        chosen = os.readlink(link) if os.path.islink(link) else None
        return proc.returncode, proc.stdout + proc.stderr, chosen

    def assert_chose(self, result, node):
        status, output, chosen = result
        self.assertEqual(status, 0, output)
        self.assertEqual(chosen, node, output)
        version = subprocess.run([node, "--version"], capture_output=True, text=True,
                                 check=True).stdout.strip()
        self.assertIn(f"setup: node {version} at {node}", output)

    def test_old_node_gives_way_to_one_the_tools_accept(self):
        self.assert_chose(self.first, self.downloaded)
        version = subprocess.run([self.downloaded, "--version"], capture_output=True, text=True,
                                 check=True).stdout
        self.assertGreaterEqual(version_tuple(version),
                                lowest_node_of(os.path.join(REPO, "ui", "package-lock.json")))

    def test_download_is_reused_when_node_is_missing_or_broken(self):
        before = os.stat(self.downloaded)
        # A PATH of everything the usual one holds but node.
        no_node = os.path.join(self.tmp, "no-node")
        os.makedirs(no_node, exist_ok=True)
        for folder in os.environ["PATH"].split(os.pathsep):
            if not os.path.isdir(folder):
                continue
            for name in os.listdir(folder):
                target = os.path.join(no_node, name)
                if name not in ("node", "nodejs") and not os.path.lexists(target):
                    os.symlink(os.path.join(folder, name), target)
        self.assert_chose(self.choose([], path=no_node), self.downloaded)
        self.assert_chose(self.choose([self.fake_node("broken", broken=True)]), self.downloaded)
        after = os.stat(self.downloaded)
        self.assertEqual((before.st_ino, before.st_mtime_ns), (after.st_ino, after.st_mtime_ns))

    def test_every_range_of_the_tools_must_hold(self):
        # The same script beside a lock of known ranges; another package's range does not count.
        repo = os.path.join(self.tmp, "repo")
        os.makedirs(os.path.join(repo, "scripts"), exist_ok=True)
        os.makedirs(os.path.join(repo, "ui"), exist_ok=True)
        shutil.copy(SETUP, os.path.join(repo, "scripts"))
        ranges = {"vite": "^20.19.0 || >=22.12.0", "vitest": "^20.0.0 || ^22.0.0 || >=24.0.0",
                  "playwright-core": ">=20", "other": ">=30"}
        lock = {"lockfileVersion": 3, "packages": {
            f"node_modules/{name}": {"version": "1.0.0", "engines": {"node": r}}
            for name, r in ranges.items()}}
        with open(os.path.join(repo, "ui", "package-lock.json"), "w", encoding="utf-8") as f:
            json.dump(lock, f, indent=2)
        setup = os.path.join(repo, "scripts", "setup.sh")
        for version, accepted in [("v20.19.0", True), ("v20.18.1", False), ("v21.7.3", False),
                                  ("v22.11.0", False), ("v22.12.0", True), ("v23.4.0", False),
                                  ("v24.1.0", True)]:
            with self.subTest(version=version):
                fake = self.fake_node(version)
                want = os.path.join(fake, "node") if accepted else self.downloaded
                self.assert_chose(self.choose([fake], setup=setup), want)

    def test_pages_are_built_by_the_chosen_node(self):
        self.assert_chose(self.choose([self.old]), self.downloaded)
        # A project of the interface alone, through the very commands the console's build runs.
        project = os.path.join(self.tmp, "ui-project")
        build = os.path.join(self.tmp, "ui-build")
        os.makedirs(project)
        with open(os.path.join(project, "CMakeLists.txt"), "w", encoding="utf-8") as f:
            f.write(textwrap.dedent(f"""\
                cmake_minimum_required(VERSION 3.25)
                project(ui_only NONE)
                include({os.path.join(REPO, "cmake", "ui.cmake")})
                add_custom_target(pages ALL DEPENDS ${{TEMBRIN_UI_STAMP}})
                """))
        marks = os.path.join(self.tmp, "marks.jsonl")
        marker = os.path.join(self.tmp, "mark.cjs")
        with open(marker, "w", encoding="utf-8") as f:
            f.write("require('fs').appendFileSync(process.env.NODE_CHOICE_MARKS, JSON.stringify("
                    "{exec: process.execPath, version: process.version, script: process.argv[1]})"
                    " + '\\n');\n")
        source_pages = os.path.join(REPO, "ui", "dist", "index.html")
        before = os.stat(source_pages).st_mtime_ns if os.path.exists(source_pages) else None
        env = self.env([self.old])
        subprocess.run([OPTIONS.cmake, "-S", project, "-B", build,
                        f"-DTEMBRIN_NODE_DIR={os.path.join(self.work, 'node-bin')}"],
                       env=env, check=True, capture_output=True, timeout=120)
        open(self.fake_log, "w", encoding="utf-8").close()
        env["NODE_OPTIONS"] = f"--require={marker}"
        env["NODE_CHOICE_MARKS"] = marks
        proc = subprocess.run([OPTIONS.cmake, "--build", build], env=env, capture_output=True,
                              text=True, timeout=600, check=False)
        self.assertEqual(proc.returncode, 0, proc.stdout + proc.stderr)
        self.assertTrue(os.path.isfile(os.path.join(build, "ui-dist", "index.html")))
        after = os.stat(source_pages).st_mtime_ns if os.path.exists(source_pages) else None
        self.assertEqual(before, after, "the build wrote into ui/dist")
        with open(self.fake_log, encoding="utf-8") as f:
            self.assertEqual(f.read(), "", "the old node ran during the build")
        with open(marks, encoding="utf-8") as f:
            runs = [json.loads(line) for line in f]
        self.assertTrue(any("/vite/" in os.path.realpath(r["script"] or "") for r in runs), runs)
        self.assertEqual({r["exec"] for r in runs}, {os.path.realpath(self.downloaded)})


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--cmake", default="cmake")
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
