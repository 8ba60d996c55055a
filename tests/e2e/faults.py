"""Faults made real for the archive replacement: a kill at a chosen system
call (strace's fault injection) or at a random moment, a file system filled
to the byte, an XFS file system shut down as a power cut would leave it.
Each scenario gives the counts of what it found, so that the tests can
assert them and `python3 faults.py BUILD-DIR` can print them for a build.

The area: GAME.ZIP, whose FILE_ID.DIZ is its first member (so that the
rewrite moves every other member), with a second hard link LINK.ZIP (so that
the new version is copied back in place), and a list that gives it a new
description for `ztag /F`."""

import atexit
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zipfile
from pathlib import Path

import support
from support import make_zip

# A long description, which makes the archive grow by some blocks.
LIST = b"GAME.ZIP     123456  01-03-93  A new description from the list\r\n" + b"".join(
    b"                               | " + bytes(65 + (i * 7 + j * 13) % 26 for j in range(45)) + b"\r\n"
    for i in range(80))
OLD_DIZ = b"The old description\r\n" * 3
WHEN = (1996, 2, 3, 4, 0, 0)


def member_data(index, size):
    return bytes((i * 131 + index * 17 + (i >> 7)) & 0xFF for i in range(size))


def make_archive(path, members=12, size=20000, linked=True):
    """GAME.ZIP with FILE_ID.DIZ first, and LINK.ZIP beside it when `linked`."""
    entries = [("FILE_ID.DIZ", OLD_DIZ, WHEN, zipfile.ZIP_STORED)]
    entries += [(f"DATA{i:03d}.BIN", member_data(i, size), WHEN, zipfile.ZIP_STORED) for i in range(members)]
    archive = make_zip(path, entries, comment=OLD_DIZ)
    stamp = time.mktime((*WHEN, 0, 0, -1))
    os.utime(archive, (stamp, stamp))
    if linked:
        os.link(archive, archive.parent / "LINK.ZIP")
    return archive


# The runs' own state directory (their run key), outside every area, for the whole process.
STATE_HOME = tempfile.mkdtemp(prefix="ztools-faults-state-")
atexit.register(shutil.rmtree, STATE_HOME, ignore_errors=True)


def environment():
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_")}
    env["XDG_STATE_HOME"] = STATE_HOME
    env.update({"LC_CTYPE": "C", "TZ": "UTC", "PATH": support.SYSTEM_PATH + ":/usr/sbin:/sbin"})
    # The leak checker of a sanitized build cannot work under strace (ptrace) and fails the run.
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
    return env


def run(argv, cwd, **kwargs):
    return subprocess.run(argv, cwd=cwd, capture_output=True, env=environment(), timeout=300, **kwargs)


def ztag_command(area):
    return [support.program("ztag"), str(area / "*.ZIP"), str(area / "FILELIST.TXT"), "/F"]


class Area:
    """An area to break, its old and new versions known."""

    def __init__(self, root, members=12, size=20000, linked=True):
        self.root = Path(root)
        self.members, self.size, self.linked = members, size, linked
        reference = self.root / "reference"
        reference.mkdir(parents=True)
        old = make_archive(reference / "GAME.ZIP", members, size, linked=False)
        self.old = old.read_bytes()
        (reference / "FILELIST.TXT").write_bytes(LIST)
        result = run(ztag_command(reference), reference)
        assert result.returncode == 0, result
        self.new = (reference / "GAME.ZIP").read_bytes()
        self.work = self.root / "home"
        self.work.mkdir()
        self.area = self.root / "area"

    def fresh(self):
        shutil.rmtree(self.area, ignore_errors=True)
        self.area.mkdir()
        make_archive(self.area / "GAME.ZIP", self.members, self.size, self.linked)
        (self.area / "FILELIST.TXT").write_bytes(LIST)
        return self.area

    def state(self):
        """"old", "new" or "mixed" for the archive (and its link), and what else lies in the area."""
        data = (self.area / "GAME.ZIP").read_bytes()
        if self.linked and os.stat(self.area / "GAME.ZIP").st_ino != os.stat(self.area / "LINK.ZIP").st_ino:
            return "unlinked", []
        kind = "old" if data == self.old else "new" if data == self.new else "mixed"
        others = sorted(set(os.listdir(self.area)) - {"GAME.ZIP", "LINK.ZIP", "FILELIST.TXT"})
        return kind, others

    def next_run(self):
        """A later run of another program in the area: it finishes or clears what was left."""
        return run([support.program("zindent"), str(self.area)], self.work)


def copy_back_calls(area, trace_path):
    """Every system call of a ztag run from the making of the temporary on,
    as (name, how many of that name the run had made by then)."""
    result = run(["strace", "-f", "-qq", "-o", str(trace_path)] + ztag_command(area), area.parent)
    assert result.returncode == 0, result
    counts, calls, started = {}, [], False
    for line in trace_path.read_text(errors="replace").splitlines():
        match = re.match(r"\d+\s+(\w+)\(", line)
        if not match:
            continue
        name = match.group(1)
        counts[name] = counts.get(name, 0) + 1
        if "O_TMPFILE" in line or ".ztools-" in line:
            started = True
        if started and name not in ("exit_group",):
            calls.append((name, counts[name]))
    return calls


def kill_at_each_call(root):
    """SIGKILL at each system call of the replacement, then a later run.
    Counts of what the archive was after the kill and after the next run."""
    area = Area(root)
    calls = copy_back_calls(area.fresh(), Path(root) / "trace")
    found = {"calls": len(calls), "mixed after the kill": 0, "mixed after the next run": 0,
             "left after the next run": 0, "old": 0, "new": 0, "finished by the next run": 0}
    for name, occurrence in calls:
        area.fresh()
        run(["strace", "-f", "-qq", "-o", "/dev/null", "-e", f"trace={name}",
                      "-e", f"inject={name}:signal=SIGKILL:when={occurrence}"] + ztag_command(area.area),
                     area.root)
        kind, _ = area.state()
        found["mixed after the kill"] += kind == "mixed"
        later = area.next_run()
        kind, others = area.state()
        found["finished by the next run"] += b"mise \x85 jour interrompue termin\x82e" in later.stderr
        if kind in ("old", "new"):
            found[kind] += 1
        else:
            found["mixed after the next run"] += 1
        found["left after the next run"] += bool(others)
    return found


def kill_at_each_call_in_the_area(root):
    """The same kills with ztag run in the area itself, as a BBS's upload
    event runs it, so that its working file FILE_ID.DIZ lies among the
    uploads; then a zlist of the area in the area. Counts of the kills after
    which a FILE_ID.DIZ or a kept copy of it (FILE_ID.BAK, .001, ...) was
    left there, and after which zlist listed one as an upload."""
    area = Area(root)
    calls = copy_back_calls(area.fresh(), Path(root) / "trace")
    found = {"calls": len(calls), "working file left": 0, "listed as an upload": 0, "old": 0, "new": 0}
    for name, occurrence in calls:
        area.fresh()
        run(["strace", "-f", "-qq", "-o", "/dev/null", "-e", f"trace={name}",
             "-e", f"inject={name}:signal=SIGKILL:when={occurrence}"] + ztag_command(area.area), area.area)
        listed = run([support.program("zlist"), str(area.area)], area.area)
        left = [entry for entry in os.listdir(area.area) if entry.upper().startswith("FILE_ID.")]
        found["working file left"] += bool(left)
        found["listed as an upload"] += b"FILE_ID." in listed.stdout
        kind, _ = area.state()
        if kind in ("old", "new"):
            found[kind] += 1
    return found


def kill_at_random(root, rounds=20, seed=1994):
    """SIGKILL at a random moment of a ztag /F over a larger archive."""
    area = Area(root, members=40, size=200000)
    chooser = random.Random(seed)
    # The kills fall within the time a whole run takes here.
    area.fresh()
    started = time.monotonic()
    run(ztag_command(area.area), area.root)
    duration = time.monotonic() - started
    found = {"rounds": rounds, "mixed after the kill": 0, "mixed after the next run": 0,
             "left after the next run": 0, "old": 0, "new": 0}
    for _ in range(rounds):
        area.fresh()
        process = subprocess.Popen(ztag_command(area.area), cwd=area.root, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, env=environment())
        time.sleep(chooser.uniform(0, duration))
        process.send_signal(signal.SIGKILL)
        process.wait()
        kind, _ = area.state()
        found["mixed after the kill"] += kind == "mixed"
        area.next_run()
        kind, others = area.state()
        found["mixed after the next run"] += kind not in ("old", "new")
        found["left after the next run"] += bool(others)
        if kind in ("old", "new"):
            found[kind] += 1
    return found


class Mount:
    """A small file system of `kind` (tmpfs, ext4, xfs) mounted for a test; None where it cannot be."""

    SIZES = {"tmpfs": "6m", "ext4": 24 << 20, "xfs": 300 << 20}

    def __init__(self, root, kind):
        self.root, self.kind = Path(root), kind
        self.point = self.root / f"mount-{kind}"
        self.image = self.root / f"{kind}.img"

    def __enter__(self):
        self.point.mkdir(exist_ok=True)
        if self.kind == "tmpfs":
            command = ["mount", "-t", "tmpfs", "-o", f"size={self.SIZES['tmpfs']}", "tmpfs", str(self.point)]
        else:
            with open(self.image, "wb") as image:
                image.truncate(self.SIZES[self.kind])
            # No blocks kept for root: what the programs may use is what the file system says is free.
            maker = ["mkfs.ext4", "-q", "-F", "-m", "0"] if self.kind == "ext4" else ["mkfs.xfs", "-q", "-f"]
            if run(maker + [str(self.image)], self.root).returncode != 0:
                return None
            command = ["mount", "-o", "loop", str(self.image), str(self.point)]
        if run(command, self.root).returncode != 0:
            return None
        return self.point

    def remount(self):
        run(["umount", str(self.point)], self.root)
        return run(["mount", "-o", "loop", str(self.image), str(self.point)], self.root).returncode == 0

    def __exit__(self, *exc):
        run(["umount", "-l", str(self.point)], self.root)


def free_bytes(path):
    info = os.statvfs(path)
    return info.f_bavail * info.f_frsize


def fill_to(point, free):
    """Fills the file system until `free` bytes are left (as near as its blocks allow)."""
    filler = point / "filler"
    chunk = 1 << 20
    with open(filler, "ab", buffering=0) as out:
        while chunk >= 512:
            left = free_bytes(point) - free
            if left <= 0:
                break
            try:
                out.write(b"\0" * min(left, chunk))
                os.fsync(out.fileno())
            except OSError:
                chunk //= 2  # the file's own blocks need room too: smaller steps near the end


def fill_levels(root, kind):
    """ztag /F on a hard-linked archive with free space from a little less than
    the temporary needs to a little more than the temporary and the archive's
    growth need together: the archive is old or new, never anything else."""
    found = {"levels": 0, "old": 0, "new": 0, "damaged": 0, "left": 0, "status 4": 0, "said as done": 0}
    with Mount(root, kind) as point:
        if point is None:
            return None
        probe = Area(Path(root) / f"probe-{kind}")
        new_size, growth = len(probe.new), len(probe.new) - len(probe.old)
        block = os.statvfs(point).f_frsize
        # Around the window where the temporary fits but the archive cannot grow, a block at a time.
        levels = [new_size + step * block for step in range(-3, growth // block + 5)]
        for free in levels:
            for entry in os.listdir(point):
                path = point / entry
                shutil.rmtree(path) if path.is_dir() else path.unlink()
            area = point / "area"
            area.mkdir()
            make_archive(area / "GAME.ZIP", probe.members, probe.size)
            (area / "FILELIST.TXT").write_bytes(LIST)
            fill_to(point, free)
            result = run(ztag_command(area), probe.work)
            data = (area / "GAME.ZIP").read_bytes()
            kind_found = "old" if data == probe.old else "new" if data == probe.new else "damaged"
            found["levels"] += 1
            found[kind_found] += 1
            found["status 4"] += result.returncode == 4
            found["said as done"] += b"ZIP Comment ajout\x82" in result.stdout and kind_found != "new"
            found["left"] += bool(set(os.listdir(area)) - {"GAME.ZIP", "LINK.ZIP", "FILELIST.TXT"})
    return found


def shutdown_after_success(root, rounds=8, linked=False):
    """ztag /F on an XFS file system, shut down (its log not flushed, as a
    power cut leaves it) the moment the run has said it is done: after the
    file system is mounted again the archive is the new version."""
    found = {"rounds": 0, "new": 0, "old": 0, "other": 0, "left": 0}
    with Mount(root, "xfs") as point:
        if point is None:
            return None
        probe = Area(Path(root) / "probe-xfs", linked=linked)
        for _ in range(rounds):
            area = point / "area"
            shutil.rmtree(area, ignore_errors=True)
            area.mkdir()
            make_archive(area / "GAME.ZIP", probe.members, probe.size, linked)
            (area / "FILELIST.TXT").write_bytes(LIST)
            # What the area was made of reaches the disk first: only the change is to be lost, or not.
            run(["sync", "-f", str(point)], probe.work)
            result = run(ztag_command(area), probe.work)
            if result.returncode != 0 or b"ZIP Comment ajout\x82" not in result.stdout:
                found["other"] += 1
                continue
            run(["xfs_io", "-x", "-c", "shutdown", str(point)], probe.work)
            if not Mount.remount(Mount(root, "xfs")):
                return None
            data = (area / "GAME.ZIP").read_bytes()
            found["rounds"] += 1
            found["new" if data == probe.new else "old" if data == probe.old else "other"] += 1
            found["left"] += any(name.startswith(".ztools-") for name in os.listdir(area))
    return found


if __name__ == "__main__":
    # python3 faults.py BUILD-DIR: the figures of each scenario for that build.
    support.BIN = Path(sys.argv[1]).resolve()
    with tempfile.TemporaryDirectory(prefix="ztools-faults-") as scratch:
        scratch = Path(scratch)
        for name, scenario in [("kill at each call", kill_at_each_call),
                               ("kill at each call, ztag in the area", kill_at_each_call_in_the_area),
                               ("kill at random", kill_at_random),
                               ("fill tmpfs", lambda r: fill_levels(r, "tmpfs")),
                               ("fill ext4", lambda r: fill_levels(r, "ext4")),
                               ("fill xfs", lambda r: fill_levels(r, "xfs")),
                               ("xfs shutdown", shutdown_after_success),
                               ("xfs shutdown, linked", lambda r: shutdown_after_success(r, linked=True))]:
            root = scratch / name.replace(" ", "-").replace(",", "")
            root.mkdir()
            print(f"{name}: {scenario(root)}", flush=True)
