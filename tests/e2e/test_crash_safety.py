"""The replacement of an archive with the faults made real (faults.py): a
kill at each system call of the copy in place and at random moments, a file
system filled to the byte around the room the copy needs, an XFS file system
shut down right after a run said it was done; the order of the flushes; and
many runs side by side over hard-linked archives. After each, the archive is
its old or its new version, never a mix, and nothing is left."""

import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest
import zipfile
from pathlib import Path

import faults
from support import WINDOWS, AreaTest, make_zip, program

COMMENT_SET = b"ZIP Comment ajout\x82\n"


def is_root():
    return hasattr(os, "geteuid") and os.geteuid() == 0


needs_strace = unittest.skipUnless(shutil.which("strace"), "strace is not installed")
needs_root = unittest.skipUnless(is_root(), "needs root to mount file systems")


@unittest.skipIf(WINDOWS, "POSIX only: strace, loop devices and flock")
class CrashSafety(AreaTest):
    @needs_strace
    def test_a_kill_at_each_system_call_of_the_copy_in_place(self):
        found = faults.kill_at_each_call(self.dir)
        self.assertGreater(found["calls"], 40, found)
        self.assertEqual((found["mixed after the next run"], found["left after the next run"]), (0, 0), found)
        self.assertEqual(found["old"] + found["new"], found["calls"], found)
        # Kills after the record was written and before it went: the next run finished each.
        self.assertGreater(found["finished by the next run"], 0, found)

    def test_kills_at_random_moments(self):
        found = faults.kill_at_random(self.dir, rounds=24)
        self.assertEqual((found["mixed after the next run"], found["left after the next run"]), (0, 0), found)
        self.assertEqual(found["old"] + found["new"], found["rounds"], found)

    @needs_root
    def test_a_file_system_filled_to_the_byte(self):
        for kind in ("tmpfs", "ext4", "xfs"):
            with self.subTest(kind):
                root = self.dir / kind
                root.mkdir()
                found = faults.fill_levels(root, kind)
                if found is None:
                    self.skipTest(f"{kind} cannot be mounted here")
                self.assertEqual((found["damaged"], found["left"], found["said as done"]), (0, 0, 0), found)
                self.assertEqual(found["old"], found["status 4"], found)
                self.assertGreater(found["new"], 0, found)

    @needs_root
    def test_a_change_said_done_survives_a_shutdown(self):
        for linked in (False, True):
            with self.subTest(linked=linked):
                root = self.dir / f"linked-{linked}"
                root.mkdir()
                found = faults.shutdown_after_success(root, linked=linked)
                if found is None:
                    self.skipTest("XFS cannot be mounted here")
                self.assertEqual(found, {"rounds": 8, "new": 8, "old": 0, "other": 0, "left": 0})

    @needs_strace
    def test_the_new_version_and_the_directory_are_flushed_before_the_change_is_said(self):
        area = self.dir / "area"
        area.mkdir()
        faults.make_archive(area / "GAME.ZIP", linked=False)
        (area / "FILELIST.TXT").write_bytes(faults.LIST)
        trace = self.dir / "trace"
        # arm64 has no rename call: its C library renames with renameat.
        result = faults.run(["strace", "-f", "-qq", "-y", "-o", str(trace), "-e",
                             "trace=fsync,rename,renameat,renameat2,write"] + faults.ztag_command(area), self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        steps = []
        for line in trace.read_text(errors="replace").splitlines():
            # A file made nameless shows the name it had then.
            if re.search(r"fsync\(\d+<" + re.escape(str(area)) + r"/[^>]+>", line):
                steps.append("temporary flushed")
            # Renamed by path, or by name within the directory's descriptor.
            elif re.search(r"rename(at2?)?\((\S+, )?\"(?:[^\"]*/)?\.ztools-\w+\", (\S+, )?\"(?:[^\"]*/)?GAME\.ZIP\"", line):
                steps.append("renamed")
            elif re.search(r"fsync\(\d+<" + re.escape(str(area)) + r">", line):
                steps.append("directory flushed")
            elif re.search(r"write\(1<[^>]*>, \"ZIP Comment ajout", line):
                steps.append("said")
        self.assertEqual(steps, ["temporary flushed", "renamed", "directory flushed", "said"])

    def test_runs_side_by_side_over_hard_linked_archives(self):
        # More rounds for the figures: ZTOOLS_SIDE_BY_SIDE_ROUNDS=20.
        count, rounds = 12, int(os.environ.get("ZTOOLS_SIDE_BY_SIDE_ROUNDS", "3"))
        first, second = self.dir / "first", self.dir / "second"
        first.mkdir()
        second.mkdir()
        lists = []
        for k in range(4):
            lists.append(self.dir / f"list{k}.txt")
            lists[k].write_bytes(b"".join(f"F{i:03d}.ZIP         1234  01-03-93  Run {k} for {i}\r\n".encode()
                                          for i in range(count)))
        for i in range(count):
            make_zip(first / f"F{i:03d}.ZIP", [("FILE_ID.DIZ", b"Original\r\n"), ("DATA.BIN", b"x" * 50000)])
            os.link(first / f"F{i:03d}.ZIP", second / f"F{i:03d}.ZIP")
        homes = [self.dir / f"home{k}" for k in range(6)]
        for home in homes:
            home.mkdir()
        texts = {b"Original"} | {f"Run {k} for {i}".encode() for k in range(4) for i in range(count)}
        for _ in range(rounds):
            runs = [subprocess.Popen([program("ztag"), str((first, second)[k % 2] / "*.ZIP"), str(lists[k]), "/F"],
                                     cwd=homes[k], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                     env=faults.environment()) for k in range(4)]
            runs += [subprocess.Popen([program(name), str(area)], cwd=homes[4 + j], stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, env=faults.environment())
                     for j, (name, area) in enumerate((("zlist", first), ("zlist", second)))]
            outputs = [run.communicate(timeout=300) for run in runs]
            for run, (_, errors) in zip(runs, outputs):
                self.assertEqual(run.returncode, 0, errors)
                # A live run's temporary is never taken for abandoned.
                self.assertNotIn(b"fichier temporaire abandonn", errors)
            for listed, _ in outputs[4:]:
                entries = [line for line in listed.split(b"\r\n") if line]
                self.assertEqual(len(entries), count, listed)
                for line in entries:
                    whole = re.fullmatch(rb"F\d{3}\.ZIP +\d+  \d\d-\d\d-\d+  (.*)", line)
                    self.assertTrue(whole, line)
                    self.assertIn(whole.group(1), texts, line)
            for i in range(count):
                archive = first / f"F{i:03d}.ZIP"
                self.assertEqual(os.stat(archive).st_ino, os.stat(second / archive.name).st_ino)
                with zipfile.ZipFile(archive) as z:
                    self.assertIsNone(z.testzip())
                    description = z.read("FILE_ID.DIZ")
                    self.assertEqual(z.comment, description)
                    self.assertIn(description.rstrip(b"\r\n"), texts)
                    self.assertEqual(z.read("DATA.BIN"), b"x" * 50000)
            for area in (first, second):
                self.assertEqual(sorted(os.listdir(area)), [f"F{i:03d}.ZIP" for i in range(count)])


if __name__ == "__main__":
    unittest.main()
