"""A sysop's real area: each archive gets its own entry, an entry without text
is no description, /F settles, /D keeps the upload dates, every archive that
ends without a description is said, the switches go in any order, a user's
FILE_ID.DIZ is kept, the runs take turns before they read anything, and a
hook that cannot start is said."""

import fcntl
import os
import signal
import subprocess
import time
import unittest
from pathlib import Path

from support import (WINDOWS, AreaTest, access_denied, command, comment_of, info_of, make_zip, members_of,
                     no_such_file, posix_only, program, reports_failed_starts, shown, wait_for_text, write_hook)
from test_linux_areas import ADDED, COMMENT_SET, FOUND, REPLACED, WAIT, LinuxAreaTest, entry
from test_ztag import USAGE, empty_entry, no_entry

VERSION = b"1.4.0"
KEPT = b"FILE_ID.DIZ trouv\x82 dans le r\x82pertoire courant: gard\x82 sous "


def snapshot(path):
    info = os.stat(path)
    return (info.st_ino, info.st_mtime_ns, path.read_bytes())


class OwnEntry(LinuxAreaTest):
    @posix_only("names that differ only in letter case are one file on Windows")
    def test_archives_of_one_name_in_two_cases_each_get_their_own_entry(self):
        area = self.area()
        self.archive(area / "GAME.ZIP")
        self.archive(area / "game.zip")
        self.write("FILELIST.TXT", entry("GAME.ZIP", b"The upper-case one") + entry("game.zip", b"The lower one"))
        result = self.run_program("ztag", area / "*.ZIP")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(comment_of(area / "GAME.ZIP"), b"The upper-case one\r\n")
        self.assertEqual(comment_of(area / "game.zip"), b"The lower one\r\n")

    def test_a_wide_entry_typed_with_single_spaces(self):
        area = self.area()
        self.archive(area / "Sound Blaster Drivers.zip")
        self.write("FILELIST.TXT", b"Sound Blaster Drivers.zip 502 12-23-95 GOOD 1.0 - the real description\r\n")
        result = self.run_program("ztag", area / "*.zip")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(comment_of(area / "Sound Blaster Drivers.zip"), b"GOOD 1.0 - the real description\r\n")


class EmptyEntries(LinuxAreaTest):
    def test_an_entry_without_text_leaves_the_archive_and_says_so(self):
        area = self.area()
        self.archive(area / "BARE.ZIP")
        make_zip(area / "OWN.ZIP", [("README.TXT", b"x"), ("FILE_ID.DIZ", b"The real description\r\n")],
                 comment=b"The real description\r\n")
        self.write("FILELIST.TXT", entry("BARE.ZIP") + entry("OWN.ZIP"))
        before = {name: snapshot(area / name) for name in ("BARE.ZIP", "OWN.ZIP")}
        for args in ((), ("/F",)):
            with self.subTest(args=args):
                result = self.run_program("ztag", area / "*.ZIP", "FILELIST.TXT", *args)
                self.assertEqual(result.returncode, 0, result.stderr)
                said = empty_entry(area / "BARE.ZIP")
                if args:
                    said += empty_entry(area / "OWN.ZIP")
                    self.assertEqual(result.stdout, b"")
                else:
                    self.assertEqual(result.stdout, self.header(area / "OWN.ZIP") + FOUND + COMMENT_SET)
                self.assertEqual(result.stderr, said)
                self.assertEqual({name: snapshot(area / name) for name in before}, before)
                self.assertNotIn("FILE_ID.DIZ", os.listdir(self.dir))


class ForceSettles(LinuxAreaTest):
    def test_runs_after_the_first_rewrite_nothing(self):
        area = self.area()
        listing = b""
        for i, diz in enumerate((None, b"Own\r\n", None, b"Old text\r\n")):
            self.archive(area / f"F{i}.ZIP", diz=diz)
            listing += entry(f"F{i}.ZIP", f"Listed {i}".encode(), b"second line")
        self.write("FILELIST.TXT", listing)
        self.assertEqual(self.run_program("ztag", area / "*.ZIP", "FILELIST.TXT", "/F").returncode, 0)
        after_first = {p.name: snapshot(p) for p in area.iterdir()}
        for run in range(2):
            time.sleep(1.1)  # a later second, which a new FILE_ID.DIZ would take
            with self.subTest(run=run):
                result = self.run_program("ztag", area / "*.ZIP", "FILELIST.TXT", "/F")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.count(REPLACED), 4)
                self.assertEqual({p.name: snapshot(p) for p in area.iterdir()}, after_first)


class KeepDates(LinuxAreaTest):
    """/D: an archive that ZTAG changes keeps its date and time from before."""

    def check_kept(self, wrappers, links):
        area = self.area("area-wrapped" if wrappers else "area")
        self.archive(area / "NEW.ZIP", when=(1994, 5, 6, 7, 8, 10))
        self.archive(area / "OWN.ZIP", diz=b"Own text\r\n", when=(1991, 2, 3, 4, 5, 6))
        if links:
            os.link(area / "NEW.ZIP", self.dir / "elsewhere.zip")
        self.write("FILELIST.TXT", entry("NEW.ZIP", b"Listed"))
        before = {name: os.stat(area / name).st_mtime_ns for name in ("NEW.ZIP", "OWN.ZIP")}
        result = self.run_program("ztag", area / "*.ZIP", "FILELIST.TXT", "/d", wrappers=wrappers)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.count(COMMENT_SET), 2)
        self.assertEqual(comment_of(area / "NEW.ZIP"), b"Listed\r\n")
        self.assertEqual(comment_of(area / "OWN.ZIP"), b"Own text\r\n")
        self.assertEqual({name: os.stat(area / name).st_mtime_ns for name in before}, before)
        # The new FILE_ID.DIZ has the same date.
        self.assertEqual(info_of(area / "NEW.ZIP", "FILE_ID.DIZ").date_time, (1994, 5, 6, 7, 8, 10))

    def test_the_built_in_archiver_keeps_the_date(self):
        self.check_kept(wrappers=False, links=False)

    @posix_only("the stand-in archivers are Python scripts on PATH")
    def test_an_outside_archiver_keeps_the_date(self):
        self.check_kept(wrappers=True, links=False)

    @posix_only("hard links")
    def test_an_archive_changed_in_place_keeps_the_date(self):
        self.check_kept(wrappers=False, links=True)

    def test_without_d_the_archive_takes_the_date_of_the_run(self):
        area = self.area()
        self.archive(area / "NEW.ZIP", when=(1994, 5, 6, 7, 8, 10))
        self.write("FILELIST.TXT", entry("NEW.ZIP", b"Listed"))
        started = time.time()
        self.assertEqual(self.run_program("ztag", area / "*.ZIP").returncode, 0)
        self.assertGreaterEqual(os.stat(area / "NEW.ZIP").st_mtime, started - 2)


class Switches(LinuxAreaTest):
    def test_every_argument_from_the_third_on_is_a_switch(self):
        cases = [
            # switches after the file list, what the two archives hold afterwards
            (["/D", "/F"], True, True),
            (["/f", "more", "/d"], True, True),
            (["other", "/F"], True, False),
            (["/D"], False, True),
            (["/X", "/FD"], False, False),
        ]
        for switches, forced, dated in cases:
            with self.subTest(switches=switches):
                area = self.area()
                self.archive(area / "OWN.ZIP", diz=b"Own\r\n", when=(1993, 1, 2, 3, 4, 6))
                self.write("FILELIST.TXT", entry("OWN.ZIP", b"Listed"))
                before = os.stat(area / "OWN.ZIP").st_mtime_ns
                result = self.run_program("ztag", area / "*.ZIP", "FILELIST.TXT", *switches)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(comment_of(area / "OWN.ZIP"), b"Listed\r\n" if forced else b"Own\r\n")
                self.assertEqual(os.stat(area / "OWN.ZIP").st_mtime_ns == before, dated)

    def test_help_and_version_on_all_three_programs(self):
        platform = b"Windows" if WINDOWS else b"POSIX"
        for name in ("ztag", "zlist", "zindent"):
            for argument in ("--help", "-h", "/?", "--version"):
                with self.subTest(name=name, argument=argument):
                    result = self.run_program(name, argument, list_output=False)
                    self.assertEqual((result.returncode, result.stderr), (0, b""))
                    if argument == "--version":
                        self.assertEqual(result.stdout, name.upper().encode() + b" " + VERSION + b"\n")
                    elif name == "ztag":
                        self.assertEqual(result.stdout, USAGE)
                    else:
                        self.assertTrue(result.stdout.startswith(b"\n" + name.upper().encode() + b" 1.4 - "))
                        self.assertIn(b"(" + platform + b")\n\n", result.stdout)
                        self.assertIn(b"Usage :   " + name.upper().encode() + b" [chemin] [sortie]\n\n",
                                      result.stdout)
                    self.assertEqual(os.listdir(self.dir), [])

    def test_a_file_named_like_a_request_is_still_reached(self):
        self.archive(self.dir / "--help", diz=b"Named so\r\n")
        result = self.run_program("zindent", "./--help")
        self.assertEqual((result.returncode, result.stdout), (0, b"--help\r\n\tNamed so\r\n"))
        result = self.run_program("zindent", "--help", "out.txt", list_output=False)
        self.assertEqual((result.returncode, self.read("out.txt")), (0, b"--help\r\n\tNamed so\r\n"))


class MissesAreSaid(LinuxAreaTest):
    def test_each_archive_left_without_a_description_is_named(self):
        area = self.area()
        self.archive(area / "int2hlp - interrupt list to help.zip")
        self.archive(area / "LATE.ZIP")
        self.archive(area / "OWN.ZIP", diz=b"Own\r\n")
        self.write("LIST.TXT", entry("INT2HLP.ZIP", b"Listed under its short name") + b"\x1a" +
                   entry("LATE.ZIP", b"Behind the Ctrl-Z"))
        result = self.run_program("ztag", area / "*.zip", "LIST.TXT")
        self.assertEqual(result.returncode, 0)
        # The list is read past its Ctrl-Z.
        self.assertEqual(result.stdout, self.header(area / "LATE.ZIP") + ADDED + COMMENT_SET +
                         self.header(area / "OWN.ZIP") + FOUND + COMMENT_SET)
        self.assertEqual(result.stderr, no_entry(area / "int2hlp - interrupt list to help.zip", b"LIST.TXT"))

    def test_the_listers_say_that_nothing_matches(self):
        # A one-character pattern too: "?" matched the directory's own entry ".", passed over as a directory.
        for name in ("zlist", "zindent"):
            for pattern, searched in ((self.dir / "*.ARJ", self.dir / "*.ARJ"), ("?", self.dir / "?")):
                with self.subTest(name=name, pattern=pattern):
                    result = self.run_program(name, pattern)
                    self.assertEqual((result.returncode, result.stdout), (1, b""))
                    self.assertEqual(result.stderr, b"Fichier non trouv\x82: " + shown(searched) + b"\n")


class UsersWorkingFile(LinuxAreaTest):
    """A FILE_ID.DIZ in the current directory at start is the user's: kept, never deleted."""

    def test_each_program_keeps_it_under_a_free_name(self):
        area = self.area()
        self.archive(area / "GAME.ZIP", diz=b"In the archive\r\n")
        home = self.area("home")
        (home / "FILE_ID.BAK").write_bytes(b"an older backup")
        runs = [("zlist", [area]), ("zindent", [area]), ("ztag", [area / "*.ZIP"])]
        for number, (name, args) in enumerate(runs, start=1):
            with self.subTest(name=name):
                (home / "FILE_ID.DIZ").write_bytes(b"the sysop's draft " + name.encode())
                result = self.run_program(name, *args, cwd=home)
                self.assertEqual(result.returncode, 0, result.stderr)
                kept = home / f"FILE_ID.{number:03d}"
                self.assertEqual(result.stderr, KEPT + shown(kept) + b"\n")
                self.assertEqual(kept.read_bytes(), b"the sysop's draft " + name.encode())
                self.assertFalse((home / "FILE_ID.DIZ").exists())
        self.assertEqual((home / "FILE_ID.BAK").read_bytes(), b"an older backup")

    def test_a_run_that_stops_at_start_up_leaves_it(self):
        self.write("FILE_ID.DIZ", b"draft")
        for name, args in (("ztag", ["*.ARJ"]), ("zlist", ["*.ARJ"]), ("ztag", ["/?"]), ("zlist", ["--help"])):
            with self.subTest(name=name, args=args):
                self.run_program(name, *args)
                self.assertEqual(sorted(os.listdir(self.dir)), ["FILE_ID.DIZ"])

    @posix_only("setpriv acts as another user")
    @unittest.skipUnless(hasattr(os, "geteuid") and os.geteuid() == 0, "needs root to act as another user")
    def test_one_that_cannot_be_kept_stops_the_run_and_is_never_listed(self):
        os.chmod(self.dir, 0o755)
        area = self.area()
        self.archive(area / "A.ZIP")
        self.archive(area / "B.ZIP", diz=b"B's own\r\n")
        work = self.area("locked")
        (work / "FILE_ID.DIZ").write_bytes(b"Stale text")
        os.chmod(work, 0o555)
        for name in ("zlist", "zindent"):
            with self.subTest(name=name):
                result = subprocess.run(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                         program(name), str(area)], cwd=work, capture_output=True,
                                        env=self.environment())
                self.assertEqual(result.returncode, 2)
                self.assertNotIn(b"Stale", result.stdout)
                self.assertEqual(result.stderr, b"FILE_ID.DIZ trouv\x82 dans le r\x82pertoire courant ne peut \x88tre"
                                 b" gard\x82: " + os.fsencode(str(work / "FILE_ID.DIZ")) + b": " + access_denied() + b"\n")
                self.assertEqual((work / "FILE_ID.DIZ").read_bytes(), b"Stale text")


class TakingTurns(LinuxAreaTest):
    def hold_lock(self, work):
        from test_linux_areas import OneRunAtATime
        return OneRunAtATime.hold_lock(self, work)

    def test_the_lister_reads_the_area_only_once_it_holds_the_directory(self):
        work = self.area("home")
        area = self.area()
        self.archive(area / "86BUGS04.ZIP", diz=b"Before\r\n")
        release = self.hold_lock(work)
        errors = self.dir / "errors.txt"
        with open(errors, "wb") as error_file:
            run = subprocess.Popen(command(program("zlist"), area / "*.ZIP"), cwd=work, stdout=subprocess.PIPE,
                                   stderr=error_file, env=self.environment())
            # Said at once, also into a file, while the run waits.
            self.assertTrue(wait_for_text(errors, WAIT), "the wait was not said while it lasted")
            make_zip(area / "86BUGS04.ZIP", [("README.TXT", b"longer now" * 30), ("FILE_ID.DIZ", b"After\r\n")])
            release()
            output, _ = run.communicate(timeout=120)
        size = os.stat(area / "86BUGS04.ZIP").st_size
        self.assertEqual(run.returncode, 0)
        self.assertTrue(output.startswith(f"86BUGS04.ZIP {size:>8}  ".encode()), output)
        self.assertTrue(output.endswith(b"  After\r\n"), output)

    @posix_only("a hook that leaves a program running in the background")
    def test_a_hook_left_running_holds_no_lock(self):
        area = self.area()
        self.archive(area / "GAME.ZIP", diz=b"Own\r\n")
        sleeper = self.dir / "sleeper.pid"
        write_hook(self.dir / "POSTDIZ.BAT", [b"sleep 8 < /dev/null > /dev/null 2>&1 &",
                                              b"echo $! > '" + os.fsencode(str(sleeper)) + b"'"], [])
        self.addCleanup(self.end_sleeper, sleeper)
        self.assertEqual(self.run_program("ztag", area / "*.ZIP").returncode, 0)
        # A lock held by the child would make this run wait, and say so.
        result = self.run_program("zindent", area)
        self.assertEqual((result.returncode, result.stderr), (0, b""))

    @staticmethod
    def end_sleeper(pid_file):
        """Ends the hook's child by the PID it wrote, if it is still that sleep."""
        if not pid_file.exists():
            return
        pid = int(pid_file.read_text())
        try:
            if Path(f"/proc/{pid}/cmdline").read_bytes() == b"sleep\x008\x00":
                os.kill(pid, signal.SIGTERM)
        except (FileNotFoundError, ProcessLookupError):
            pass

    @posix_only("an interpreter that is not there")
    @reports_failed_starts("an interpreter that is not there")
    def test_a_hook_that_cannot_be_started_is_said(self):
        area = self.area()
        self.archive(area / "GAME.ZIP", diz=b"Own\r\n")
        write_hook(self.dir / "PREDIZ.BAT", [b"echo never"], [], interpreter=b"#!/no/such/interpreter")
        result = self.run_program("ztag", area / "*.ZIP")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, self.header(area / "GAME.ZIP") + FOUND + COMMENT_SET)
        self.assertEqual(result.stderr, shown(self.dir / "PREDIZ.BAT") + b" n'a pas pu \x88tre lanc\x82: " +
                         no_such_file() + b"\n")

    @posix_only("a script without a #! line")
    @reports_failed_starts("a script without a #! line, which the kernel refuses to start")
    def test_a_hook_without_an_interpreter_line_runs_through_the_shell(self):
        area = self.area()
        self.archive(area / "GAME.ZIP", diz=b"Own\r\n")
        write_hook(self.dir / "PREDIZ.BAT", [b'echo "shell $1"'], [], interpreter=None)
        result = self.run_program("ztag", area / "*.ZIP")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(result.stdout, self.header(area / "GAME.ZIP") + FOUND + b"shell " +
                         shown(area / "GAME.ZIP") + b"\n" + COMMENT_SET)


@posix_only("setpriv acts as another user")
@unittest.skipUnless(hasattr(os, "geteuid") and os.geteuid() == 0, "needs root to act as another user")
class TemporaryFiles(LinuxAreaTest):
    def test_a_temporary_that_cannot_be_made_names_its_directory(self):
        os.chmod(self.dir, 0o755)
        area = self.area()
        self.archive(area / "GAME.ZIP", diz=b"Own\r\n")
        os.chmod(area / "GAME.ZIP", 0o666)
        os.chmod(area, 0o555)
        work = self.area("work")
        os.chmod(work, 0o777)
        result = subprocess.run(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", program("ztag"),
                                 str(area / "*.ZIP")], cwd=work, capture_output=True, env=self.environment())
        self.assertEqual(result.returncode, 4)
        self.assertIn(b"impossible de cr\x82er un fichier temporaire dans " + os.fsencode(str(area)) + b": " + access_denied(),
                      result.stdout)


@posix_only("setpriv acts as another user")
@unittest.skipUnless(hasattr(os, "geteuid") and os.geteuid() == 0, "needs root to act as another user")
class UnreadableArchives(LinuxAreaTest):
    """An archive that the user may not even read is said, never listed as one without a description nor
    tagged from the list."""

    def test_an_archive_that_cannot_be_opened_is_said_by_all_three(self):
        os.chmod(self.dir, 0o755)
        area = self.area()
        self.archive(area / "LOCKED.ZIP")
        self.archive(area / "OPEN.ZIP")
        os.chmod(area / "LOCKED.ZIP", 0o000)
        os.chmod(area / "OPEN.ZIP", 0o666)
        os.chmod(area, 0o777)
        work = self.area("work")
        (work / "FILELIST.TXT").write_bytes(entry("LOCKED.ZIP", b"Locked") + entry("OPEN.ZIP", b"Open"))
        os.chmod(work, 0o777)
        said = os.fsencode(str(area / "LOCKED.ZIP")) + b" : archive illisible (" + access_denied() + b")\n"
        runs = [(name, args, status, wrappers) for wrappers in (False, True)
                for name, args, status in (("zlist", [area], 0), ("zindent", [area], 0), ("ztag", [area / "*.ZIP"], 4))]
        for name, args, status, wrappers in runs:
            with self.subTest(name, through_pkzip=wrappers):
                self.archive(area / "OPEN.ZIP")
                os.chmod(area / "OPEN.ZIP", 0o666)
                result = subprocess.run(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", program(name),
                                         *map(str, args)], cwd=work, capture_output=True,
                                        env=self.environment(wrappers=wrappers, extra={
                                            "XDG_STATE_HOME": str(self.state_home_of(65534))}))
                self.assertEqual(result.returncode, status)
                # Info-ZIP's unzip behind the stand-in says what it did not find in the other archive.
                self.assertEqual(result.stderr.split(b"caution")[0] if wrappers else result.stderr, said)
                if name == "ztag":
                    # Said once, on standard error: no "FILE_ID.DIZ ajouté", no attempt at the change.
                    self.assertEqual(result.stdout, self.header(area / "OPEN.ZIP") + ADDED + COMMENT_SET)
                else:
                    self.assertIn(b"LOCKED.ZIP", result.stdout)
        self.assertEqual(os.stat(area / "LOCKED.ZIP").st_mode & 0o777, 0)


if __name__ == "__main__":
    unittest.main()
