"""Helpers for the end-to-end tests: a temporary directory per test, ZIP
archives made with Python's zipfile, and the built programs run in it.

With ZTOOLS_PLATFORM=windows (ZTOOLS_BIN the Windows build, ZTOOLS_WINE_PREFIX
its wine prefix) every program is the .exe, run through scripts/wine-run: a
Path argument goes as its Z:\\ form, shown() gives a path as the programs
show it, and the messages' CR LF line ends come back as LF (lists stay as
written, byte for byte).

With ZTOOLS_EMULATOR (a cross build's, cmake/aarch64-linux-gnu.cmake) the
programs are another architecture's, started directly all the same: the
kernel hands them to that emulator (qemu-user through binfmt_misc)."""

import errno
import functools
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile
from pathlib import Path, PurePath

SOURCE = Path(__file__).resolve().parents[2]
BIN = Path(os.environ.get("ZTOOLS_BIN", SOURCE / "build"))
WRAPPERS = Path(__file__).resolve().parent / "wrappers"
REALDATA = Path(__file__).resolve().parents[3] / "shared" / "realdata"
SYSTEM_PATH = "/usr/local/bin:/usr/bin:/bin"

WINDOWS = os.environ.get("ZTOOLS_PLATFORM", "posix") == "windows"
WINE_RUN = SOURCE / "scripts" / "wine-run"
WINE_PREFIX = Path(os.environ.get("ZTOOLS_WINE_PREFIX", BIN / "wine"))
# The programs whose standard output is a list, written as the list file is.
LISTERS = ("zlist", "zindent")
# The usage banner names the platform.
PLATFORM_NAME = b"Windows" if WINDOWS else b"POSIX"
# Win32 error codes whose text the tests take from the system (system_text).
ERROR_FILE_NOT_FOUND = 2
ERROR_ACCESS_DENIED = 5
ERROR_SHARING_VIOLATION = 32
ERROR_DISK_FULL = 112


@functools.lru_cache(maxsize=None)
def system_text(posix_error, windows_error):
    """The system's own words for an error, as the programs show them in a
    file: strerror's on POSIX; on Windows FormatMessage's for the Win32 code
    (wine's own words under wine), asked of the system by the probe that the
    Windows build makes, in code page 437."""
    if not WINDOWS:
        return os.strerror(posix_error).encode()
    probe = BIN / "e2e-windows" / "system_text.exe"
    if not probe.is_file():
        raise unittest.SkipTest(f"{probe} is missing: the Windows build makes it")
    said = subprocess.run(windows_command(probe, str(windows_error)), capture_output=True, check=True).stdout
    return said.decode("utf-8").rstrip("\r\n").encode("cp437", errors="replace")


def no_such_file():
    return system_text(errno.ENOENT, ERROR_FILE_NOT_FOUND)


def access_denied():
    return system_text(errno.EACCES, ERROR_ACCESS_DENIED)


def disk_full():
    return system_text(errno.ENOSPC, ERROR_DISK_FULL)


def directory_as_file():
    """What the system says when a file's name is a directory: Windows refuses
    the directory as a file (ERROR_ACCESS_DENIED); POSIX names it."""
    return system_text(errno.EISDIR, ERROR_ACCESS_DENIED)

# Each skipped test is written, with why, to the file ZTOOLS_SKIP_REPORT
# names, so that scripts/run-tests can count what did not run.
SKIP_REPORT = os.environ.get("ZTOOLS_SKIP_REPORT")
if SKIP_REPORT:
    _add_skip = unittest.TextTestResult.addSkip

    def _report_skip(self, test, reason):
        with open(SKIP_REPORT, "a", encoding="utf-8") as report:
            report.write(f"{test.id()}: {reason}\n")
        _add_skip(self, test, reason)
    unittest.TextTestResult.addSkip = _report_skip

# The tests and the programs they run share one time zone, so that the dates
# they compare are the same local dates (wine follows TZ too).
os.environ["TZ"] = "UTC"
time.tzset()


# The emulator that runs a cross build's programs, or "".
EMULATOR = os.environ.get("ZTOOLS_EMULATOR", "")


def reports_failed_starts(reason):
    """For a test of a program that cannot be started: qemu-user runs
    posix_spawn's child as a plain fork, so the C library cannot hand the
    failed exec back, and such a program looks started (status 127)."""
    return unittest.skipIf(bool(EMULATOR), f"posix_spawn under {Path(EMULATOR).name} reports no failed start: " +
                           reason)


def posix_only(reason):
    return unittest.skipIf(WINDOWS, "POSIX only: " + reason)


def windows_only(reason):
    return unittest.skipUnless(WINDOWS, "Windows only: " + reason)


def program(name):
    file_name = name + ".exe" if WINDOWS else name
    for candidate in (BIN / file_name, BIN / "ztag" / file_name, BIN / "listers" / file_name,
                      BIN / "tests" / file_name):
        if candidate.is_file():
            return str(candidate)
    raise FileNotFoundError(file_name)


def native(path):
    """A path as the programs take it: on Windows an absolute path is on drive Z:."""
    text = str(path)
    if not WINDOWS:
        return text
    return ("Z:" if text.startswith("/") else "") + text.replace("/", "\\")


def windows_allows(name):
    """Whether Windows can name a file so: no control character, none of
    "*:<>?\\|, and no dot or space at the end. Wine shows other Unix names as
    they are."""
    return (not any(c in name for c in '"*:<>?\\|') and all(ord(c) >= 32 for c in name)
            and not name.endswith((".", " ")))


def unix_path(text):
    """The Unix path of a path that a program wrote: on Windows one on drive Z:."""
    if WINDOWS and text[:3].upper() == "Z:\\":
        return text[2:].replace("\\", "/")
    return text


def shown(path):
    """A path as the programs show it: on Windows in code page 437, '?' for
    what it cannot spell (a Unix name that is no UTF-8 among them)."""
    if isinstance(path, bytes):
        return path
    if not WINDOWS:
        return os.fsencode(str(path))
    return native(path).encode("cp437", errors="replace")


def argument(value):
    if isinstance(value, bytes):
        return value
    return native(value) if isinstance(value, PurePath) else str(value)


def command(executable, *args):
    """The command line that runs `executable` (a program's own file) with `args`."""
    if WINDOWS:
        return windows_command(executable, *args)
    return [str(executable), *map(argument, args)]


def restore_interrupt():
    """For Popen's preexec_fn, in a run that a test interrupts: SIGINT back to
    its default action, also where the tests run with it ignored (as a
    background job does), since the runner, a shell, cannot trap a signal
    that was ignored when it started."""
    signal.signal(signal.SIGINT, signal.SIG_DFL)


def failed_to_start(result):
    """Whether a Windows program's run is one that wine failed before any of
    its code ran, as it does now and then on a loaded machine: status 1 and
    not a byte written. Every program of ours that ends with status 1 says
    why, so such a run is made again alone."""
    return result.returncode == 1 and not result.stdout and not result.stderr


def windows_command(*args):
    """A Windows program (its Unix path, or a command of wine's own: cmd) through the runner."""
    return ["sh", str(WINE_RUN), str(WINE_PREFIX), *map(argument, args)]


def messages(data):
    """Message output with the platform's line ends made LF."""
    return data.replace(b"\r\n", b"\n") if WINDOWS else data


def on_terminal(argv, cwd, env, all_streams=False):
    """Runs the command with its standard output (and with all_streams its
    input and error too) on a terminal: its status and all that it showed."""
    import pty
    main, side = pty.openpty()
    streams = {"stdin": side, "stderr": side} if all_streams else {}
    process = subprocess.Popen(argv, stdout=side, cwd=cwd, env=env, **streams)
    os.close(side)
    shown_text = b""
    while True:
        try:
            chunk = os.read(main, 4096)
        except OSError:
            break
        if not chunk:
            break
        shown_text += chunk
    os.close(main)
    return process.wait(60), shown_text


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


def write_hook(path, posix, windows, interpreter=b"#!/bin/sh"):
    """A hook: on POSIX a shell script with an execute bit, on Windows a batch
    file (CR LF, no echo of its commands); `posix` and `windows` are its lines."""
    path = Path(path)
    if WINDOWS:
        path.write_bytes(b"".join(line + b"\r\n" for line in [b"@echo off", *windows]))
    else:
        path.write_bytes(b"".join(line + b"\n" for line in [interpreter, *posix] if line is not None))
        os.chmod(path, 0o755)
    return path


def echo_hook(path, word):
    """A hook that prints `word`, its first argument and what tells that it got only one."""
    return write_hook(path, [b"echo " + word + b' "$1" "$#"'], [b"echo " + word + b" %1 [%2]"])


def batch_argument(text):
    """An argument as a batch file's %1 holds it: in quotes unless it is made
    only of letters, digits and #$*+-./:?@\\_ (and not empty, no final \\)."""
    plain = b"#$*+-./:?@\\_"
    if text and not text.endswith(b"\\") and all(c >= 0x80 or chr(c).isalnum() or c in plain for c in text):
        return text
    return b'"' + text + b'"'


def hook_line(word, path):
    """What echo_hook(word) prints for the archive `path`."""
    if WINDOWS:
        return word + b" " + batch_argument(shown(path)) + b" []\n"
    return word + b" " + shown(path) + b" 1\n"


def wait_for_text(path, text, seconds=60):
    """Polls the file (a run's standard error) until it holds the text, for
    at most that long: whether it came."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if text in messages(Path(path).read_bytes()):
            return True
        time.sleep(0.02)
    return False


class AreaTest(unittest.TestCase):
    """A test in a temporary directory of its own."""

    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="ztools-e2e-"))
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        # The user's state (the run key) of the test's own, outside its area.
        self.state_home = Path(tempfile.mkdtemp(prefix="ztools-state-"))
        self.addCleanup(shutil.rmtree, self.state_home, ignore_errors=True)

    def state_home_of(self, uid):
        """A state directory (XDG_STATE_HOME) of the user `uid`'s own, for runs as that user."""
        home = getattr(self, "_state_homes", {}).get(uid)
        if home is None:
            home = Path(tempfile.mkdtemp(prefix="ztools-state-"))
            self.addCleanup(shutil.rmtree, home, ignore_errors=True)
            os.chown(home, uid, uid)
            self._state_homes = {**getattr(self, "_state_homes", {}), uid: home}
        return home

    def environment(self, wrappers=False, utf8=False, extra=None, traced=False):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("LC_") and k not in ("LANG", "WINEPATH")}
        env["PATH"] = (str(WRAPPERS) + ":" if wrappers and not WINDOWS else "") + SYSTEM_PATH
        env["LC_CTYPE"] = "C.UTF-8" if utf8 else "C"
        env["TZ"] = "UTC"
        env["XDG_STATE_HOME"] = str(self.state_home)
        if traced:  # the leak checker of a sanitized build cannot work under strace (ptrace) and fails the run
            env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
        extra = dict(extra or {})
        if wrappers and WINDOWS:
            import windows_standins
            archivers = windows_standins.archiver_environment()
            if "WINEPATH" in extra:  # the stand-ins first, then the test's own directories
                archivers["WINEPATH"] += ";" + extra.pop("WINEPATH")
            env.update(archivers)
        env.update(extra)
        return env

    def run_program(self, name, *args, cwd=None, wrappers=False, utf8=False, env=None, stdin=None,
                    list_output=None, timeout=120):
        """Runs a program (a name, or the Path of a copy of one). Standard
        error is messages; so is standard output, except a list builder's,
        unless list_output says otherwise."""
        executable = name if isinstance(name, PurePath) else program(name)
        for attempt in range(3):
            result = subprocess.run(command(executable, *args), cwd=cwd or self.dir, capture_output=True,
                                    env=self.environment(wrappers, utf8, env), stdin=stdin or subprocess.DEVNULL,
                                    timeout=timeout)
            if not (WINDOWS and failed_to_start(result)):
                break
            print(f"support: {Path(executable).name} did not start under wine: run again", file=sys.stderr)
        if list_output is None:
            list_output = Path(executable).name.split(".")[0] in LISTERS
        result.raw_stdout, result.raw_stderr = result.stdout, result.stderr
        result.stderr = messages(result.stderr)
        if not list_output:
            result.stdout = messages(result.stdout)
        return result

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
