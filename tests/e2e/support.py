"""Helpers for the end-to-end tests: a temporary directory per test, ZIP
archives made with Python's zipfile, and the built programs run in it."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest
import zipfile
from pathlib import Path

BIN = Path(os.environ.get("ZTOOLS_BIN", Path(__file__).resolve().parents[2] / "build"))
WRAPPERS = Path(__file__).resolve().parent / "wrappers"
REALDATA = Path(__file__).resolve().parents[3] / "shared" / "realdata"
SYSTEM_PATH = "/usr/local/bin:/usr/bin:/bin"

# The tests and the programs they run share one time zone, so that the dates
# they compare are the same local dates.
os.environ["TZ"] = "UTC"
time.tzset()


def program(name):
    for candidate in (BIN / name, BIN / "ztag" / name, BIN / "listers" / name, BIN / "tests" / name):
        if candidate.is_file():
            return str(candidate)
    raise FileNotFoundError(name)


def dos_time(year, month, day, hour=12, minute=0, second=0):
    return (year, month, day, hour, minute, second)


def make_zip(path, members=(), comment=b"", date_time=dos_time(1994, 5, 6)):
    """members: (name, bytes) pairs, or (name, bytes, date_time, compress_type)."""
    with zipfile.ZipFile(path, "w") as z:
        for member in members:
            name, data = member[0], member[1]
            when = member[2] if len(member) > 2 else date_time
            info = zipfile.ZipInfo(name, date_time=when)
            info.compress_type = member[3] if len(member) > 3 else zipfile.ZIP_DEFLATED
            z.writestr(info, data)
        z.comment = comment
    return Path(path)


def members_of(path):
    with zipfile.ZipFile(path) as z:
        return {i.filename: z.read(i) for i in z.infolist()}


def comment_of(path):
    with zipfile.ZipFile(path) as z:
        return z.comment


def info_of(path, name):
    with zipfile.ZipFile(path) as z:
        return z.getinfo(name)


def unzip_test(path):
    """Info-ZIP's integrity check of an archive."""
    return subprocess.run(["unzip", "-tqq", str(path)], capture_output=True).returncode == 0


class AreaTest(unittest.TestCase):
    """A test in a temporary directory of its own."""

    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="ztools-e2e-"))
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def environment(self, wrappers=False, utf8=False, extra=None):
        env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANG"}
        env["PATH"] = (str(WRAPPERS) + ":" if wrappers else "") + SYSTEM_PATH
        env["LC_CTYPE"] = "C.UTF-8" if utf8 else "C"
        env["TZ"] = "UTC"
        env.update(extra or {})
        return env

    def run_program(self, name, *args, cwd=None, wrappers=False, utf8=False, env=None, stdin=None):
        return subprocess.run([program(name), *(a if isinstance(a, bytes) else str(a) for a in args)], cwd=cwd or self.dir, capture_output=True,
                              env=self.environment(wrappers, utf8, env), stdin=stdin or subprocess.DEVNULL,
                              timeout=120)

    def write(self, name, data):
        path = self.dir / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        return path

    def read(self, name):
        return (self.dir / name).read_bytes()

    def listing(self, directory=None):
        """Every name below the directory, for spotting stray files."""
        base = Path(directory or self.dir)
        return sorted(str(p.relative_to(base)) for p in base.rglob("*"))

    def set_mtime(self, name, year, month, day, hour=12):
        stamp = time.mktime((year, month, day, hour, 0, 0, 0, 0, -1))
        os.utime(self.dir / name, (stamp, stamp))
