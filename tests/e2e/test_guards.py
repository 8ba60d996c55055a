"""Guards that a break would not show in the other tests: the bound on the
stored size of a FILE_ID.DIZ, the read-back of a new version whose end
record a member's bytes could shadow, standard output written line by line
into a pipe while the run still goes on, the first-letter shortcut of a
file list read from a pipe, and one open of each archive by each run."""

import fcntl
import os
import re
import select
import shutil
import struct
import subprocess
import unittest
import zipfile
import zlib

from support import WINDOWS, AreaTest, command, comment_of, make_zip, members_of, posix_only, program, shown

COMMENT_SET = b"ZIP Comment ajout\x82\n"


def entry(name, *lines):
    first = name.encode().ljust(12) + b"     1234  01-03-93  " + lines[0]
    return b"".join(line + b"\r\n" for line in [first] + [b" " * 31 + b"| " + line for line in lines[1:]])


class StoredSizeBound(AreaTest):
    @posix_only("a sparse file of 256 MiB")
    def test_a_stored_description_that_claims_little_and_holds_much_is_refused(self):
        """Its central record says 100 bytes and holds 256 MiB of stored data."""
        name, held = b"FILE_ID.DIZ", 256 << 20
        path = self.dir / "BIG.ZIP"
        with open(path, "wb") as out:
            out.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 0, 0, 0x1CA6, 0, held, 100, len(name), 0) + name)
            out.seek(held, os.SEEK_CUR)
            directory = out.tell()
            out.write(struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 0, 0, 0x1CA6, 0, held, 100, len(name),
                                  0, 0, 0, 0, 0x20, 0) + name)
            size = out.tell() - directory
            out.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, size, directory, 0))
        result = self.run_program("zindent", path)
        self.assertEqual((result.returncode, result.stdout), (0, b"BIG.ZIP\r\n"))
        self.assertEqual(result.stderr, shown(path) + b" : FILE_ID.DIZ illisible (trop grand)\n")


class ReadBack(AreaTest):
    def test_a_new_version_that_would_read_as_another_archive_is_refused(self):
        """A member holds a whole small archive whose end record claims a
        comment reaching one byte past the old file: harmless in the old file,
        it would stand over the end record of the new, longer one, and every
        reader after it would take the inner archive for the archive."""
        inner = make_zip(self.dir / "inner.zip", [("INNER.TXT", b"inner member")]).read_bytes()
        old_comment = b"x" * 200

        def outer(inner_bytes):
            return make_zip(self.dir / "GAME.ZIP", [("README.TXT", b"readme" * 50),
                                                     ("INNER.ZIP", inner_bytes, (1994, 5, 6, 12, 0, 0),
                                                      zipfile.ZIP_STORED)], comment=old_comment).read_bytes()

        first = outer(inner)
        inner_end = first.index(inner) + len(inner) - 22
        reach = len(first) - inner_end - 22 + 1
        archive = outer(inner[:-2] + struct.pack("<H", reach))
        self.assertEqual(len(archive), len(first))
        self.write("FILELIST.TXT", entry("GAME.ZIP", b"A new description long enough to make the", b"archive grow "
                                         b"past the end that the inner record claims", b"third line of it"))
        result = self.run_program("ztag", "*.ZIP", "FILELIST.TXT", "/F")
        self.assertEqual(result.returncode, 4, result.stdout)
        self.assertIn(b"Erreur: archive non mise \x85 jour (la nouvelle archive ne se relirait pas telle qu'\x82crite)",
                      result.stdout)
        self.assertEqual(self.read("GAME.ZIP"), archive)


class LineBufferedOutput(AreaTest):
    @posix_only("flock held by the test")
    def test_each_archive_reaches_a_pipe_while_the_run_goes_on(self):
        make_zip(self.dir / "A.ZIP", [("FILE_ID.DIZ", b"First\r\n")])
        make_zip(self.dir / "B.ZIP", [("FILE_ID.DIZ", b"Second\r\n")])
        held = os.open(self.dir / "B.ZIP", os.O_RDONLY)
        fcntl.flock(held, fcntl.LOCK_EX)
        run = subprocess.Popen(command(program("ztag")), cwd=self.dir, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=self.environment())
        try:
            seen = b""
            while COMMENT_SET not in seen:
                ready, _, _ = select.select([run.stdout], [], [], 30)
                self.assertTrue(ready, "A.ZIP's lines did not reach the pipe while the run waited for B.ZIP")
                seen += os.read(run.stdout.fileno(), 4096)
            self.assertIsNone(run.poll(), "the run ended without waiting for B.ZIP")
        finally:
            os.close(held)
            output, _ = run.communicate(timeout=60)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(seen.count(COMMENT_SET) + output.count(COMMENT_SET), 2)


class PipedList(AreaTest):
    @posix_only("/dev/stdin")
    def test_an_entry_in_another_case_is_found_in_a_list_read_from_a_pipe(self):
        for archive, listed in (("GAME.ZIP", "game.zip"), ("game.zip", "GAME.ZIP"), ("Game.Zip", "gAME.zIP")):
            with self.subTest(archive):
                for old in self.dir.glob("*"):
                    old.unlink()
                make_zip(self.dir / archive, [("README.TXT", b"x")])
                listing = (entry("ANOTHER.ZIP", b"Not this") + entry(listed, b"Found through the pipe") +
                           entry("GAMES.ZIP", b"Not this either"))
                run = subprocess.run(command(program("ztag"), "*.ZIP", "/dev/stdin"), cwd=self.dir,
                                     input=listing, capture_output=True, env=self.environment())
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(comment_of(self.dir / archive), b"Found through the pipe\r\n")


@unittest.skipIf(WINDOWS or not shutil.which("strace"), "POSIX only, with strace: each open of a run counted")
class OneOpenPerArchive(AreaTest):
    """Each archive is opened once by a run, whatever the run does to it: the
    handle that takes its lock is the one it is read, extracted from and
    replaced through (archive_file.h), and the listers' files opened ahead
    are the ones they read. Archives with and without FILE_ID.DIZ, one
    reached through a link (opened twice over: the first look, which does
    not follow it, fails), and a list that gives each an entry."""

    def opens_of_each_archive(self, *argv):
        trace = self.dir / "trace"
        result = subprocess.run(["strace", "-f", "-qq", "-o", str(trace), "-e", "trace=open,openat,openat2",
                                 *command(program(argv[0]), *argv[1:])], cwd=self.dir, capture_output=True,
                                env=self.environment(traced=True), timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        opens, unfinished = {}, {}
        for line in trace.read_text(errors="replace").splitlines():
            # A call of one thread may be cut by another's: its start names the path, its end the outcome.
            pid = line.split()[0]
            started = re.search(r'open(?:at2?)?\((?:\w+, )?"([^"]+)"', line)
            path = started.group(1) if started else unfinished.pop(pid, None) if "resumed>" in line else None
            if path is None:
                continue
            if line.endswith("<unfinished ...>"):
                unfinished[pid] = path
            elif re.search(r"\)\s+= \d+", line) and path.startswith(str(self.area) + "/"):
                name = path[len(str(self.area)) + 1:]
                opens[name] = opens.get(name, 0) + 1
        return result, opens

    def test_each_archive_is_opened_once_by_each_program(self):
        self.area = self.dir / "area"
        self.area.mkdir()
        listing = b""
        for i in range(6):
            name = f"G{i}.ZIP"
            make_zip(self.area / name, [("README.TXT", b"data %d " % i * 300)] +
                     ([("FILE_ID.DIZ", b"Own %d\r\n" % i)] if i % 2 else []))
            listing += entry(name, b"Listed %d" % i)
        os.symlink("G0.ZIP", self.area / "LINKED.ZIP")
        (self.dir / "FILELIST.TXT").write_bytes(listing + entry("LINKED.ZIP", b"Linked"))
        archives = sorted(os.listdir(self.area))
        for argv in (["ztag", self.area / "*.ZIP", self.dir / "FILELIST.TXT"],
                     ["ztag", self.area / "*.ZIP", self.dir / "FILELIST.TXT", "/F"],
                     ["zlist", self.area], ["zindent", self.area]):
            with self.subTest(argv[0], force=argv[-1] == "/F"):
                result, opens = self.opens_of_each_archive(*argv)
                if argv[0] == "ztag":
                    self.assertEqual(result.stdout.count(COMMENT_SET), 7, result.stdout)
                # The temporaries are opened by no name of theirs (made nameless, then linked).
                self.assertEqual({name: opens.get(name, 0) for name in archives}, {name: 1 for name in archives})
