"""The working file FILE_ID.DIZ in a directory that others may write: another
user swapping a symbolic link to a root-only file in under its name while
root runs ZTAG and ZLIST; a killed run's own working file, which the next run
removes, told from a user's FILE_ID.DIZ, which it keeps (FILE_ID.BAK,
FILE_ID.001 ... FILE_ID.999); links of any kind kept, never deleted."""

import os
import shutil
import signal
import subprocess
import sys
import time
import unittest
import zipfile

import faults
from support import AreaTest, make_zip, posix_only, program, shown
from test_linux_areas import entry

KEPT = b"FILE_ID.DIZ trouv\x82 dans le r\x82pertoire courant: gard\x82 sous "
REMOVED = b" : fichier de travail abandonn\x82 supprim\x82\n"
SECRET = b"ROOT ONLY: the sysop's private notes\r\n"
NOBODY = 65534

# Swaps a link to the file named by argv[1] in under the name FILE_ID.DIZ, as
# fast as it can, until it is ended: a link made beside it and renamed over
# whatever stands there (the directory has no sticky bit), then, a moment
# later, the name cleared again, so that runs find it free as often as taken.
SWAPPER = r"""
import os, random, sys, time
target = sys.argv[1]
spare = "FILE_ID.DIZ.%d" % os.getpid()
print("swapping", flush=True)
while True:
    try:
        os.symlink(target, spare)
        os.rename(spare, "FILE_ID.DIZ")
    except OSError:
        pass
    time.sleep(random.uniform(0, 0.002))
    try:
        os.unlink("FILE_ID.DIZ")
    except OSError:
        pass
    time.sleep(random.uniform(0, 0.002))
"""


def is_root():
    return hasattr(os, "geteuid") and os.geteuid() == 0


@posix_only("another user through setpriv, and symbolic links")
@unittest.skipUnless(is_root() and shutil.which("setpriv"), "needs root and setpriv to act as another user")
class SwappedLinks(AreaTest):
    """Root runs ZTAG (with /F and without) and ZLIST 20 times each in a
    directory that nobody may write too, while nobody swaps in a link to a
    root-only file under the name FILE_ID.DIZ: no run writes the root-only
    file, and its text is never in an archive or a list."""

    RUNS = 20
    COUNT = 12

    def setUp(self):
        super().setUp()
        os.chmod(self.dir, 0o755)
        private = self.dir / "private"
        private.mkdir(mode=0o700)
        self.secret = private / "NOTES.TXT"
        self.secret.write_bytes(SECRET)
        os.chmod(self.secret, 0o600)
        self.secret_before = os.stat(self.secret)
        self.work = self.dir / "shared"
        self.work.mkdir()
        os.chmod(self.work, 0o777)
        self.area = self.dir / "area"
        self.area.mkdir()
        listing = b""
        for i in range(self.COUNT):
            name = f"G{i:03d}.ZIP"
            make_zip(self.area / name, [("README.TXT", b"data " * 50)] +
                     ([("FILE_ID.DIZ", f"Own {i}\r\n".encode())] if i % 2 else []))
            listing += entry(name, f"Listed {i}".encode())
        (self.dir / "FILELIST.TXT").write_bytes(listing)

    def start_swapper(self):
        swapper = subprocess.Popen(["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
                                    sys.executable, "-c", SWAPPER, str(self.secret)], cwd=self.work,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.assertEqual(swapper.stdout.readline(), b"swapping\n")

        def stop():
            swapper.send_signal(signal.SIGTERM)
            swapper.wait(30)
        self.addCleanup(stop)
        return stop

    def assert_no_secret(self, data, what):
        self.assertNotIn(b"ROOT ONLY", data, what)

    def test_no_run_writes_or_reads_the_file_a_link_leads_to(self):
        stop = self.start_swapper()
        statuses, refused = {}, 0
        for run in range(self.RUNS):
            for args in (["/F"], []):
                result = self.run_program("ztag", self.area / "*.ZIP", self.dir / "FILELIST.TXT", *args, cwd=self.work)
                statuses[result.returncode] = statuses.get(result.returncode, 0) + 1
                refused += result.stdout.count(b"FILE_ID.DIZ n'est pas celui du programme (lien symbolique)")
                self.assertIn(result.returncode, (0, 2, 4), result.stderr)
                self.assert_no_secret(result.stdout + result.stderr, f"ztag {args} run {run}")
            listed = self.run_program("zlist", self.area, cwd=self.work)
            self.assertEqual(listed.returncode, 0, listed.stderr)
            self.assert_no_secret(listed.stdout, f"zlist run {run}")
            self.assertEqual(listed.stdout.count(b".ZIP"), self.COUNT)
            for path in self.area.iterdir():
                with zipfile.ZipFile(path) as z:
                    self.assertIsNone(z.testzip())
                    self.assert_no_secret(z.comment, path.name)
                    for member in z.namelist():
                        self.assert_no_secret(z.read(member), f"{path.name} {member}")
        stop()
        after = os.stat(self.secret)
        self.assertEqual(self.secret.read_bytes(), SECRET)
        self.assertEqual((after.st_ino, after.st_mtime_ns, after.st_ctime_ns),
                         (self.secret_before.st_ino, self.secret_before.st_mtime_ns, self.secret_before.st_ctime_ns))
        # The race was really run: runs met links where their working file was, refused as it was read
        # back, or where it was to be made (that run stops with status 2; a run writes its own file over
        # in place while the name still stands for it, so the second is the more usual).
        print(f"\nztag statuses over {2 * self.RUNS} runs: {statuses}; read-backs refused as links: {refused}",
              flush=True)
        self.assertGreater(refused + statuses.get(2, 0), 0, statuses)


class KilledRunsWorkingFile(AreaTest):
    """A run killed while its working file stands leaves it; the next run in
    that directory knows it by the run's note and removes it, but keeps any
    other FILE_ID.DIZ."""

    def setUp(self):
        super().setUp()
        self.area = self.dir / "area"
        self.area.mkdir()
        for i in range(300):
            make_zip(self.area / f"F{i:04d}.ZIP", [("README.TXT", os.urandom(3000))])
        (self.dir / "FILELIST.TXT").write_bytes(b"".join(entry(f"F{i:04d}.ZIP", f"Listed {i}".encode())
                                                          for i in range(300)))

    def killed_run(self):
        """A ztag /F in the area killed while its working file stands; the working file's bytes."""
        for _ in range(50):
            run = subprocess.Popen([program("ztag"), str(self.area / "*.ZIP"), str(self.dir / "FILELIST.TXT"), "/F"],
                                   cwd=self.area, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                   env=self.environment())
            # Once a few archives are done, the working file stands most of the time.
            for _ in range(3):
                run.stdout.readline()
            deadline = time.time() + 30
            while time.time() < deadline and not (self.area / "FILE_ID.DIZ").exists():
                time.sleep(0.001)
            run.kill()
            run.wait(30)
            run.stdout.close()
            if (self.area / "FILE_ID.DIZ").exists():
                return (self.area / "FILE_ID.DIZ").read_bytes()
        self.fail("no kill left the working file")

    @posix_only("strace's fault injection")
    @unittest.skipUnless(shutil.which("strace"), "strace is not installed")
    def test_a_kill_at_each_system_call_of_a_run_in_the_area_leaves_nothing_there(self):
        found = faults.kill_at_each_call_in_the_area(self.dir / "kills")
        self.assertGreater(found["calls"], 40, found)
        self.assertEqual((found["working file left"], found["listed as an upload"]), (0, 0), found)
        self.assertEqual(found["old"] + found["new"], found["calls"], found)

    @posix_only("SIGKILL; on Windows the console handler removes the working file")
    def test_the_next_run_removes_it_and_lists_no_copy_of_it(self):
        for lister in ("zlist", "ztag"):
            with self.subTest(next_run=lister):
                self.killed_run()
                args = [self.area] if lister == "zlist" else [self.area / "*.ZIP", self.dir / "FILELIST.TXT"]
                result = self.run_program(lister, *args, cwd=self.area)
                self.assertEqual(result.returncode, 0, result.stderr)
                # Beside what the recovery says of the killed run's temporary, if any.
                self.assertIn(shown(self.area / "FILE_ID.DIZ") + REMOVED, result.stderr)
                self.assertNotIn(KEPT, result.stderr)
                self.assertEqual([n for n in os.listdir(self.area) if n.startswith("FILE_ID")], [])

    @posix_only("SIGKILL; on Windows the console handler removes the working file")
    def test_a_users_file_written_after_the_kill_is_kept(self):
        for label in ("a new file", "the same size", "edited"):
            with self.subTest(label):
                data = self.killed_run()
                path = self.area / "FILE_ID.DIZ"
                if label == "a new file":
                    path.unlink()
                    path.write_bytes(b"The sysop's own draft\r\n")
                elif label == "the same size":  # rewritten in place with other bytes of its length
                    path.write_bytes(data.upper() if data.upper() != data else data.lower())
                else:  # the killed run's file, which the user went on writing
                    with open(path, "ab") as out:
                        out.write(b"A line of the sysop's\r\n")
                kept = path.read_bytes()
                result = self.run_program("zlist", self.area, cwd=self.area)
                self.assertEqual(result.returncode, 0)
                self.assertIn(KEPT + shown(self.area / "FILE_ID.BAK") + b"\n", result.stderr)
                self.assertNotIn(REMOVED, result.stderr)
                self.assertEqual((self.area / "FILE_ID.BAK").read_bytes(), kept)
                os.remove(self.area / "FILE_ID.BAK")


class UsersFileIdDiz(AreaTest):
    """What a run finds under the name FILE_ID.DIZ when it starts, and no note
    of a killed run knows, is kept: a file under the first free name of
    FILE_ID.BAK, FILE_ID.001 ... FILE_ID.999, a link of any kind likewise."""

    def make_archive(self):
        make_zip(self.dir / "GAME.ZIP", [("FILE_ID.DIZ", b"Own\r\n")])

    def test_the_backups_go_up_to_999_and_no_further(self):
        self.make_archive()
        backups = self.dir / "backups"
        backups.mkdir()
        for number in range(999):
            (backups / ("FILE_ID.BAK" if number == 0 else f"FILE_ID.{number:03d}")).write_bytes(b"older")
        self.write("backups/FILE_ID.DIZ", b"the last draft")
        result = self.run_program("zindent", self.dir / "GAME.ZIP", cwd=backups)
        self.assertEqual((result.returncode, result.stderr), (0, KEPT + shown(backups / "FILE_ID.999") + b"\n"))
        self.assertEqual((backups / "FILE_ID.999").read_bytes(), b"the last draft")
        self.write("backups/FILE_ID.DIZ", b"one draft too many")
        result = self.run_program("zindent", self.dir / "GAME.ZIP", cwd=backups)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stdout, b"")
        self.assertTrue(result.stderr.startswith(b"FILE_ID.DIZ trouv\x82 dans le r\x82pertoire courant ne peut "
                                                 b"\x88tre gard\x82: " + shown(backups / "FILE_ID.DIZ")), result.stderr)
        self.assertEqual((backups / "FILE_ID.DIZ").read_bytes(), b"one draft too many")
        self.assertEqual(len(os.listdir(backups)), 1001)

    @posix_only("symbolic links: wine shows a Unix one as the file it points to")
    def test_a_link_of_any_kind_is_kept_never_deleted(self):
        self.make_archive()
        (self.dir / "somewhere").mkdir()
        (self.dir / "somewhere" / "inside.txt").write_bytes(b"kept")
        (self.dir / "target.txt").write_bytes(b"the target")
        targets = {"directory": self.dir / "somewhere", "file": self.dir / "target.txt",
                   "nothing": self.dir / "missing"}
        for name in ("zlist", "zindent", "ztag"):
            for kind, target in targets.items():
                with self.subTest(name, link_to=kind):
                    work = self.dir / f"work-{name}-{kind}"
                    work.mkdir()
                    os.symlink(target, work / "FILE_ID.DIZ")
                    result = self.run_program(name, self.dir / "GAME.ZIP", cwd=work)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stderr, KEPT + shown(work / "FILE_ID.BAK") + b"\n")
                    self.assertEqual(os.readlink(work / "FILE_ID.BAK"), str(target))
                    self.assertEqual(sorted(os.listdir(work)), ["FILE_ID.BAK"])
        self.assertEqual((self.dir / "target.txt").read_bytes(), b"the target")
        self.assertEqual(os.listdir(self.dir / "somewhere"), ["inside.txt"])


class WhatTheListersOpen(AreaTest):
    @posix_only("symbolic links and FIFOs")
    def test_archives_are_read_through_links_and_nothing_else_blocks(self):
        """A sysop links archives into an area: they are read. A FIFO is opened
        without blocking and, being no regular file, read not at all."""
        store = self.dir / "store"
        store.mkdir()
        make_zip(store / "REAL.ZIP", [("FILE_ID.DIZ", b"Through the link\r\n")])
        area = self.dir / "area"
        area.mkdir()
        os.symlink(store / "REAL.ZIP", area / "LINKED.ZIP")
        os.mkfifo(area / "PIPE.ZIP")
        for lister in ("zlist", "zindent"):
            with self.subTest(lister):
                result = self.run_program(lister, area, timeout=60)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertIn(b"Through the link", result.stdout)
                self.assertIn(b"PIPE.ZIP", result.stdout)
                self.assertEqual(os.listdir(self.dir / "store"), ["REAL.ZIP"])


if __name__ == "__main__":
    unittest.main()
