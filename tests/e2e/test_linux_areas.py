"""File areas as they are on Linux: names in any letter case, long names and
wide list entries, runs side by side in one directory, archives typed where a
list belongs, hooks without an execute bit, logs of interrupted runs. Most of
it holds for the Windows programs too; what is POSIX's own says so."""

import calendar
import fcntl
import os
import shutil
import signal
import subprocess
import time
import unittest
import zipfile

import makers
from support import (EMULATOR, WINDOWS, AreaTest, command, comment_of, directory_as_file, info_of, make_zip,
                     members_of, messages, posix_only, program, shown, wait_for_text, write_hook)

FOUND = b"FILE_ID.DIZ trouv\x82\n"
ADDED = b"FILE_ID.DIZ ajout\x82\n"
REPLACED = b"FILE_ID.DIZ remplac\x82\n"
COMMENT_SET = b"ZIP Comment ajout\x82\n"
WAIT = b"Attente: un autre programme travaille dans ce r\x82pertoire ("


def entry(name, *lines, size=1234, date="01-03-93"):
    first = os.fsencode(name).ljust(12) + f" {size:>8}  {date}  ".encode() + (lines[0] if lines else b"")
    rest = [b"                               | " + line for line in lines[1:]]
    return b"".join(line + b"\r\n" for line in [first, *rest])


def is_root():
    return os.geteuid() == 0


class LinuxAreaTest(AreaTest):
    def header(self, path):
        return b"\n" + shown(path) + b":\n"

    def area(self, name="area"):
        path = self.dir / name
        path.mkdir(parents=True, exist_ok=True)
        return path

    def archive(self, path, diz=None, when=(1996, 2, 3, 4, 0, 0)):
        members = [("README.TXT", b"member data\n" * 20)] + ([("FILE_ID.DIZ", diz)] if diz is not None else [])
        make_zip(path, members, date_time=when)
        stamp = time.mktime((*when, 0, 0, -1))
        os.utime(path, (stamp, stamp))
        return path


class LetterCase(LinuxAreaTest):
    def test_lower_case_archives_find_upper_case_entries(self):
        self.archive(self.dir / "zc200.zip")
        self.archive(self.dir / "Mixed.Zip")
        self.write("FILELIST.TXT", entry("ZC200.ZIP", b"ZCPR 2.00") + entry("mixed.zip", b"Mixed case"))
        result = self.run_program("ztag")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, self.header(self.dir / "Mixed.Zip") + ADDED + COMMENT_SET +
                         self.header(self.dir / "zc200.zip") + ADDED + COMMENT_SET)
        self.assertEqual(members_of(self.dir / "zc200.zip")["FILE_ID.DIZ"], b"ZCPR 2.00\r\n")
        self.assertEqual(comment_of(self.dir / "Mixed.Zip"), b"Mixed case\r\n")

    def test_a_list_written_by_zlist_reads_back_into_either_case(self):
        for listed, tagged in (("qmodem.zip", "QMODEM.ZIP"), ("QMODEM.ZIP", "qmodem.zip")):
            with self.subTest(listed=listed):
                source, target = self.area(f"source-{listed}"), self.area(f"target-{listed}")
                self.archive(source / listed, diz=b"QMODEM 4.6 - terminal\r\n")
                self.archive(target / tagged)
                listing = self.dir / f"{listed}.LST"
                self.assertEqual(self.run_program("zlist", source, listing).returncode, 0)
                result = self.run_program("ztag", target / "*.ZIP", listing, "/F")
                self.assertEqual(result.stdout, self.header(target / tagged) + ADDED + COMMENT_SET)
                self.assertEqual(members_of(target / tagged)["FILE_ID.DIZ"], b"QMODEM 4.6 - terminal\r\n")


class WideEntries(LinuxAreaTest):
    """ZLIST writes prefixes wider than 33 columns; ZTAG /F reads them back."""

    NAMES = [
        # name, date, description
        ("Sound Blaster Drivers.zip", (2026, 12, 23, 10, 0, 0), b"GOOD 1.0 - the real description"),
        ("a-very-long-linux-name-1.0.zip", (1999, 12, 31, 12, 0, 0), b"Before 2000, long name"),
        ("NEWGAME.ZIP", (2003, 7, 8, 9, 0, 0), b"After 2000, short name"),
        ("OLDGAME.ZIP", (1995, 1, 2, 3, 0, 0), b"Standard width"),
    ]

    def test_zlist_then_ztag_force_gives_the_same_descriptions(self):
        source, target = self.area("source"), self.area("target")
        expected = {}
        for name, when, text in self.NAMES:
            diz = text + b"\r\nsecond line of " + os.fsencode(name) + b"\r\n"
            self.archive(source / name, diz=diz, when=when)
            self.archive(target / name, diz=b"stale description\r\n")
            expected[name] = diz
        # A sparse archive of ten digits' size, its FILE_ID.DIZ after a gigabyte of nothing.
        big = source / "BIGDISK.ZIP"
        with open(big, "wb") as f:
            f.truncate(1_234_567_890)
        with zipfile.ZipFile(big, "a") as z:
            z.writestr("FILE_ID.DIZ", b"Ten digits of size\r\n")
        self.archive(target / "BIGDISK.ZIP")
        expected["BIGDISK.ZIP"] = b"Ten digits of size\r\n"

        listing = self.dir / "FILES.LST"
        self.assertEqual(self.run_program("zlist", source, listing).returncode, 0)
        self.assertTrue(listing.read_bytes().startswith(b"BIGDISK.ZIP  12345680"))
        self.assertIn(b"Sound Blaster Drivers.zip     ", listing.read_bytes())
        self.assertIn(b"  12-23-126  GOOD 1.0", listing.read_bytes())

        result = self.run_program("ztag", target / "*.ZIP", listing, "/F")
        self.assertEqual(result.returncode, 0, result.stderr)
        for name, diz in expected.items():
            with self.subTest(name):
                self.assertEqual(members_of(target / name)["FILE_ID.DIZ"], diz)
                self.assertEqual(comment_of(target / name), diz)


class OneRunAtATime(LinuxAreaTest):
    """Programs started in one directory wait for each other; the lock is the
    directory's own, so nothing is left behind. On POSIX it is flock on the
    directory; on Windows the directory opened for adding files, unshared."""

    COUNT = 120

    def make_area(self, name, with_diz, count=COUNT):
        area = self.area(name)
        listing = b""
        for i in range(count):
            archive = f"{name.upper()}{i:03d}.ZIP"
            self.archive(area / archive, diz=f"Own {name} {i}\r\n".encode() if with_diz else None)
            listing += entry(archive, f"Listed {name} {i}".encode())
        (self.dir / f"{name}.lst").write_bytes(listing)
        return area

    def hold_lock(self, work):
        """Takes the directory's lock as the programs do; gives back what lets it go."""
        if WINDOWS:
            import windows_standins
            holder = subprocess.Popen(command(windows_standins.built("lock_holder"), work), stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, env=self.environment())
            self.assertEqual(holder.stdout.readline(), b"held\r\n")

            def release():
                holder.stdin.close()
                self.assertEqual(holder.wait(30), 0)
            return release
        handle = os.open(work, os.O_RDONLY | os.O_DIRECTORY)
        fcntl.flock(handle, fcntl.LOCK_EX)
        return lambda: os.close(handle)

    def start(self, name, *args, cwd, stderr=subprocess.PIPE):
        return subprocess.Popen(command(program(name), *args), cwd=cwd, stdout=subprocess.PIPE,
                                stderr=stderr, env=self.environment())

    def check_listed(self, name, area, count=COUNT):
        for i in range(count):
            archive = area / f"{name.upper()}{i:03d}.ZIP"
            self.assertEqual(members_of(archive)["FILE_ID.DIZ"], f"Listed {name} {i}\r\n".encode())
            self.assertEqual(comment_of(archive), f"Listed {name} {i}\r\n".encode())

    def test_runs_wait_while_the_directory_is_held(self):
        work = self.area("home")
        first, second = self.make_area("first", False), self.make_area("second", True)
        release = self.hold_lock(work)
        errors = [self.dir / f"errors{k}.txt" for k in range(3)]
        with open(errors[0], "wb") as e0, open(errors[1], "wb") as e1, open(errors[2], "wb") as e2:
            runs = [self.start("ztag", first / "*.ZIP", self.dir / "first.lst", "/F", cwd=work, stderr=e0),
                    self.start("ztag", second / "*.ZIP", self.dir / "second.lst", "/F", cwd=work, stderr=e1),
                    self.start("zlist", second, cwd=work, stderr=e2)]
        # Each says at once that it waits, however late it starts (wine, an emulator).
        for path in errors:
            self.assertTrue(wait_for_text(path, WAIT), f"{path.name}: the wait was not said")
        self.assertTrue(all(run.poll() is None for run in runs), "a run did not wait for the lock")
        release()
        outputs = [run.communicate(timeout=120) for run in runs]
        for run, path in zip(runs, errors):
            stderr = messages(path.read_bytes())
            self.assertEqual(run.returncode, 0, stderr)
            self.assertEqual(stderr.count(WAIT), 1, stderr)
            self.assertEqual(stderr.split(b"\n")[0], WAIT + shown(work) + b")")
        self.check_listed("first", first)
        self.check_listed("second", second)
        # ZLIST listed the second area either before or after its update, each entry whole.
        descriptions = [line for line in outputs[2][0].split(b"\r\n") if line]
        self.assertEqual(len(descriptions), self.COUNT)
        for i, line in enumerate(descriptions):
            self.assertRegex(line, rb"  (Own|Listed) second %d$" % i)
        self.assertEqual(os.listdir(work), [])

    def test_two_runs_in_one_directory_take_turns(self):
        work = self.area("home")
        count = 400
        first, second = self.make_area("first", False, count), self.make_area("second", False, count)
        one = self.start("ztag", first / "*.ZIP", self.dir / "first.lst", cwd=work)
        # Once the first has shown an archive, it holds the directory.
        self.assertEqual(messages(one.stdout.readline()), b"\n")
        self.assertTrue(one.stdout.readline().startswith(shown(first)))
        two = self.start("ztag", second / "*.ZIP", self.dir / "second.lst", cwd=work)
        outputs = [run.communicate(timeout=120) for run in (one, two)]
        self.assertEqual((one.returncode, two.returncode), (0, 0), outputs)
        self.assertEqual(messages(outputs[0][1]), b"")
        self.assertEqual(messages(outputs[1][1]), WAIT + shown(work) + b")\n")
        self.check_listed("first", first, count)
        self.check_listed("second", second, count)
        self.assertEqual(os.listdir(work), [])

    def test_runs_without_a_lock_held_do_not_wait(self):
        work = self.area("home")
        area = self.make_area("only", True)
        result = self.run_program("zindent", area, cwd=work)
        self.assertEqual((result.returncode, result.stderr), (0, b""))


class WorkingFile(LinuxAreaTest):
    """The list builders need a working file only with PKUNZIP on PATH: one
    that cannot be written stops them then; the built-in extraction reads
    each description in memory and lists on, also in a directory the user
    may not write."""

    def check_listed_in_memory(self, result, lister):
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        expected = (b"A.ZIP\r\nB.ZIP\r\n\tHas one\r\nC.ZIP\r\n\tHas one too\r\n" if lister == "zindent"
                    else None)
        if expected is not None:
            self.assertEqual(result.stdout, expected)
        else:
            lines = result.stdout.split(b"\r\n")
            self.assertTrue(lines[1].endswith(b"Has one") and lines[2].endswith(b"Has one too"), lines)

    def test_the_list_builders_stop_when_the_working_file_cannot_be_written(self):
        area = self.area()
        self.archive(area / "A.ZIP")
        self.archive(area / "B.ZIP", diz=b"Has one\r\n")
        self.archive(area / "C.ZIP", diz=b"Has one too\r\n")
        work = self.area("work")
        (work / "FILE_ID.DIZ").mkdir()
        # PKUNZIP is never started over what stands there: the first archive stops the run.
        for lister, listed in (("zlist", b""), ("zindent", b"A.ZIP\r\n")):
            with self.subTest(lister, pkunzip=True):
                result = self.run_program(lister, area, cwd=work, wrappers=True)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr, b"Can't open output file: " + shown(work / "FILE_ID.DIZ") +
                                 b": " + directory_as_file() + b"\n")
                self.assertEqual(result.stdout, listed)
            with self.subTest(lister, pkunzip=False):
                self.check_listed_in_memory(self.run_program(lister, area, cwd=work), lister)
        self.assertTrue((work / "FILE_ID.DIZ").is_dir())

    @posix_only("setpriv acts as another user")
    @unittest.skipUnless(is_root(), "needs root to act as another user")
    def test_a_directory_the_user_may_not_write(self):
        os.chmod(self.dir, 0o755)
        area = self.area()
        self.archive(area / "A.ZIP")
        self.archive(area / "B.ZIP", diz=b"Has one\r\n")
        self.archive(area / "C.ZIP", diz=b"Has one too\r\n")
        work = self.area("locked")
        os.chmod(work, 0o555)
        for lister in ("zlist", "zindent"):
            with self.subTest(lister):
                result = subprocess.run(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                         program(lister), str(area)], cwd=work, capture_output=True,
                                        env=self.environment())
                self.check_listed_in_memory(result, lister)


class ArchivesTypedAsLists(LinuxAreaTest):
    """`zlist *.ZIP` and `ztag *.ZIP` typed without quotes: the shell hands a
    second archive over where the output or the file list belongs."""

    SIGNATURES = [b"PK\x03\x04", b"PK\x05\x06", b"PK\x07\x08"]
    # How to keep the shell from expanding the archives' pattern; cmd hands '*.ZIP'
    # over as it is, so on Windows the programs give no such advice.
    LIST_HINT = b"\n" if WINDOWS else b"Mettez la sp\x82cification entre apostrophes: ztag '*.ZIP'\n\n"

    def output_refusal(self, lister):
        if WINDOWS:
            return b"B.ZIP est une archive ZIP\n"
        return b"B.ZIP est une archive ZIP: mettez la sp\x82cification entre apostrophes: " + lister + b" '*.ZIP'\n"

    def test_the_list_builders_refuse_an_archive_as_output(self):
        for signature in self.SIGNATURES:
            for lister in ("zlist", "zindent"):
                with self.subTest(lister=lister, signature=signature):
                    self.archive(self.dir / "A.ZIP", diz=b"A\r\n")
                    other = self.write("B.ZIP", signature + b"rest of an archive")
                    result = self.run_program(lister, "A.ZIP", "B.ZIP", "C.ZIP", list_output=False)
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stdout, b"Erreur ouverture fichier en sortie : B.ZIP\n" +
                                     self.output_refusal(lister.encode()))
                    self.assertEqual(other.read_bytes(), signature + b"rest of an archive")
        # A list that merely begins with "PK" is a list.
        self.write("PKLIST.TXT", b"PKZIP.EXE    1234  01-03-93  The archiver\r\n")
        self.assertEqual(self.run_program("zlist", "A.ZIP", "PKLIST.TXT").returncode, 0)

    # The format each maker's archives are of, as the messages name it.
    FORMATS = {"ZIP": "ZIP", "ARJ": "ARJ", "LZH": "LHA", "7Z": "7z", "CAB": "CAB", "ARC": "ARC", "RAR": "RAR", "ZOO": "ZOO"}

    @unittest.skipIf([tool for tool in ("zip", "arj", "jlha", "7z", "gcab", "arc") if shutil.which(tool) is None],
                     "a maker is not installed")
    def test_no_archive_of_any_format_is_written_to_or_read_as_a_list(self):
        # `zlist *.ARJ` typed without quotes in an area of ARJ archives, and so on for every format.
        source = self.area("source")
        (source / "README.TXT").write_bytes(b"member data\n" * 20)
        stamp = time.mktime((1996, 2, 3, 4, 0, 0, 0, 0, -1))
        for name, argv in makers.PACKING.items():
            stem, suffix = name.split(".")
            shown_format = self.FORMATS[suffix].encode()
            area = self.area(stem)
            for letter in "ABC":
                makers.make(argv, area / f"{letter}.{suffix}", ["README.TXT"], source)
                os.utime(area / f"{letter}.{suffix}", (stamp, stamp))
            before = {path.name: (path.read_bytes(), path.stat().st_mtime) for path in area.iterdir()}
            output = f"B.{suffix}".encode()
            for lister in ("zlist", "zindent"):
                with self.subTest(name, lister=lister):
                    result = self.run_program(lister, f"A.{suffix}", f"B.{suffix}", f"C.{suffix}", cwd=area, list_output=False)
                    self.assertEqual(result.returncode, 1)
                    refusal = output + b" est une archive " + shown_format
                    refusal += b"\n" if WINDOWS else (b": mettez la sp\x82cification entre apostrophes: " + lister.encode() +
                                                      b" '*." + suffix.encode() + b"'\n")
                    self.assertEqual(result.stdout, b"Erreur ouverture fichier en sortie : " + output + b"\n" + refusal)
            with self.subTest(name, program="ztag"):
                result = self.run_program("ztag", f"A.{suffix}", f"B.{suffix}", cwd=area)
                self.assertEqual(result.returncode, 1)
                self.assertTrue(result.stdout.startswith(b"Filelist est une archive " + shown_format + b": " + output + b"\n" +
                                                         self.LIST_HINT), result.stdout)
            self.assertEqual({path.name: (path.read_bytes(), path.stat().st_mtime) for path in area.iterdir()}, before)

    def test_ztag_refuses_an_archive_as_the_file_list(self):
        self.archive(self.dir / "A.ZIP")
        self.archive(self.dir / "B.ZIP", diz=b"B\r\n")
        before = {name: self.read(name) for name in ("A.ZIP", "B.ZIP")}
        result = self.run_program("ztag", "A.ZIP", "B.ZIP")
        self.assertEqual(result.returncode, 1)
        self.assertTrue(result.stdout.startswith(b"Filelist est une archive ZIP: B.ZIP\n" + self.LIST_HINT +
                                                 b"\nZTAG 1.4"), result.stdout)
        self.assertEqual({name: self.read(name) for name in before}, before)


class PathAsTyped(LinuxAreaTest):
    @posix_only("names that differ only in letter case are one directory on Windows")
    def test_the_directory_named_is_the_one_changed(self):
        lower, upper = self.area("area"), self.area("AREA")
        self.archive(lower / "GAME.ZIP", diz=b"lower\r\n")
        self.archive(upper / "GAME.ZIP", diz=b"upper\r\n")
        untouched = (upper / "GAME.ZIP").read_bytes()
        result = self.run_program("ztag", "area/*.ZIP")
        self.assertEqual(result.stdout, self.header(lower / "GAME.ZIP") + FOUND + COMMENT_SET)
        self.assertEqual(comment_of(lower / "GAME.ZIP"), b"lower\r\n")
        self.assertEqual((upper / "GAME.ZIP").read_bytes(), untouched)
        # Another case than any on disk is still found.
        result = self.run_program("ztag", "Area/*.zip")
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_an_empty_pattern_or_a_directory_with_a_separator_matches_nothing(self):
        self.area("files")
        self.archive(self.dir / "files" / "GAME.ZIP")
        for filespec, shown in (("", b""), ("files/", b"FILES/")):
            with self.subTest(filespec=filespec):
                result = self.run_program("ztag", filespec)
                self.assertEqual(result.returncode, 1)
                self.assertTrue(result.stdout.startswith(b"Fichier non trouv\x82: " + shown + b"\n\n\nZTAG 1.4"))


@posix_only("execute bits; test_windows has the Windows rule for hooks")
class Hooks(LinuxAreaTest):
    def hook(self, path, text, executable=True):
        path.write_bytes(b"#!/bin/sh\necho " + text + b" \"$1\"\n")
        os.chmod(path, 0o755 if executable else 0o644)

    def test_a_hook_without_an_execute_bit_never_runs(self):
        self.archive(self.dir / "GAME.ZIP", diz=b"Own\r\n")
        self.hook(self.dir / "prediz.bat", b"uploaded; touch CANARY", executable=False)
        (self.dir / "POSTDIZ.BAT").mkdir()
        result = self.run_program("ztag")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, self.header(self.dir / "GAME.ZIP") + FOUND + COMMENT_SET)
        shown = os.fsencode(str(self.dir / "prediz.bat"))
        self.assertEqual(result.stderr, shown + b" n'est pas lanc\x82: pas de droit d'ex\x82cution (chmod +x " + shown +
                         b" pour l'activer)\n")
        self.assertFalse((self.dir / "CANARY").exists())

    def test_a_hook_brought_from_dos_with_cr_lf_is_refused_with_its_cure(self):
        self.archive(self.dir / "GAME.ZIP", diz=b"Own\r\n")
        refused = b" n'est pas lanc\x82: ses lignes finissent par CR LF (fichier MS-DOS), et /bin/sh prendrait chaque CR " \
                  b"pour une partie de la commande (sed -i 's/\\r$//' "
        # /bin/sh ran the first and wrote to a file named "log\r"; the kernel found no "/bin/sh\r" for the second.
        for label, text in (("no #! line", b"echo pre >> log\r\n"), ("#!/bin/sh", b"#!/bin/sh\r\necho pre >> log\r\n")):
            with self.subTest(label):
                hook = self.dir / "PREDIZ.BAT"
                hook.write_bytes(text)
                os.chmod(hook, 0o755)
                result = self.run_program("ztag")
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stdout, self.header(self.dir / "GAME.ZIP") + FOUND + COMMENT_SET)
                shown = os.fsencode(str(hook))
                self.assertEqual(result.stderr, shown + refused + shown + b" pour le convertir)\n")
                self.assertEqual(sorted(os.listdir(self.dir)), ["GAME.ZIP", "PREDIZ.BAT"])
                # The cure the message gives makes it run (a script without "#!" runs through /bin/sh
                # when the system refuses it, which posix_spawn under qemu-user cannot tell).
                if EMULATOR and not text.startswith(b"#!"):
                    continue
                subprocess.run(["sed", "-i", "s/\\r$//", str(hook)], check=True)
                result = self.run_program("ztag")
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(self.read("log"), b"pre\n")
                os.remove(self.dir / "log")

    def test_the_programs_hook_runs_when_the_uploaded_one_may_not(self):
        bin_dir = self.area("bin")
        shutil.copy(program("ztag"), bin_dir / "ztag")
        self.hook(bin_dir / "PREDIZ.BAT", b"sysop")
        self.hook(self.dir / "PREDIZ.BAT", b"upload", executable=False)
        self.archive(self.dir / "GAME.ZIP", diz=b"Own\r\n")
        result = subprocess.run([str(bin_dir / "ztag")], cwd=self.dir, capture_output=True, env=self.environment())
        self.assertEqual(result.stdout, self.header(self.dir / "GAME.ZIP") + FOUND + b"sysop " +
                         os.fsencode(str(self.dir / "GAME.ZIP")) + b"\n" + COMMENT_SET)
        self.assertEqual(result.stderr.count(b"n'est pas lanc\x82"), 1)


class NothingToChange(LinuxAreaTest):
    """A run that would write what the archive already holds leaves it alone:
    same inode, same date; the messages and the hooks are as for a change."""

    def snapshot(self, path):
        info = os.stat(path)
        return info.st_ino, info.st_mtime_ns, path.read_bytes()

    def test_a_second_run_over_a_tagged_area_rewrites_nothing(self):
        area = self.area()
        for i in range(5):
            self.archive(area / f"G{i}.ZIP", diz=f"Game {i}\r\n".encode() + b"\xc9\xcd\xbb caf\x82\r\n")
        write_hook(self.dir / "POSTDIZ.BAT", [b'echo post "$1"'], [b"echo post %1"])
        first = self.run_program("ztag", area / "*.ZIP")
        self.assertEqual(first.returncode, 0, first.stderr)
        before = {p.name: self.snapshot(p) for p in area.iterdir()}
        time.sleep(0.01)
        second = self.run_program("ztag", area / "*.ZIP")
        self.assertEqual((second.returncode, second.stdout), (0, first.stdout))
        self.assertEqual({p.name: self.snapshot(p) for p in area.iterdir()}, before)

    def test_force_leaves_an_archive_that_holds_the_same_description_whatever_its_date(self):
        area = self.area()
        when = (1996, 2, 3, 4, 0, 0)
        self.write("FILELIST.TXT", entry("SAME.ZIP", b"From the list \x82") +
                   entry("DATED.ZIP", b"From the list \x82") + entry("OTHER.ZIP", b"From the list \x82") +
                   entry("TWICE.ZIP", b"From the list \x82"))
        for name, member_date in (("SAME.ZIP", when), ("DATED.ZIP", (1995, 2, 3, 4, 0, 0)),
                                  ("OTHER.ZIP", when), ("TWICE.ZIP", when)):
            text = b"Another text\r\n" if name == "OTHER.ZIP" else b"From the list \x82\r\n"
            members = [("README.TXT", b"x" * 100), ("FILE_ID.DIZ", text, member_date)]
            if name == "TWICE.ZIP":  # a second one, in another case, which the change would drop
                members.append(("file_id.diz", text, member_date))
            make_zip(area / name, members, comment=text)
            stamp = time.mktime((*when, 0, 0, -1))
            os.utime(area / name, (stamp, stamp))
        before = {p.name: self.snapshot(p) for p in area.iterdir()}
        result = self.run_program("ztag", area / "*.ZIP", "FILELIST.TXT", "/F")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.count(REPLACED), 4)
        for name in ("SAME.ZIP", "DATED.ZIP"):
            self.assertEqual(self.snapshot(area / name), before[name], name)
        for name in ("OTHER.ZIP", "TWICE.ZIP"):
            self.assertNotEqual(self.snapshot(area / name)[0], before[name][0], name)
            self.assertEqual(info_of(area / name, "FILE_ID.DIZ").date_time, when)
            self.assertEqual(members_of(area / name), {"README.TXT": b"x" * 100,
                                                       "FILE_ID.DIZ": b"From the list \x82\r\n"})


    def test_force_rewrites_what_differs_only_in_its_bytes(self):
        """The same lengths are not the same bytes: a comment, or a single
        FILE_ID.DIZ, that differs from what the list gives only in its bytes
        is written anew."""
        area = self.area()
        listed = b"From the list \x82\r\n"
        other = b"From the LIST \x82\r\n"  # the same length
        cases = {"COMMENT.ZIP": (listed, other), "MEMBER.ZIP": (other, listed)}
        self.write("FILELIST.TXT", b"".join(entry(name, b"From the list \x82") for name in cases))
        for name, (member, comment) in cases.items():
            make_zip(area / name, [("README.TXT", b"x" * 100), ("FILE_ID.DIZ", member)], comment=comment)
        before = {p.name: self.snapshot(p) for p in area.iterdir()}
        result = self.run_program("ztag", area / "*.ZIP", "FILELIST.TXT", "/F")
        self.assertEqual(result.returncode, 0, result.stderr)
        for name in cases:
            with self.subTest(name):
                self.assertNotEqual(self.snapshot(area / name), before[name])
                self.assertEqual(members_of(area / name)["FILE_ID.DIZ"], listed)
                self.assertEqual(comment_of(area / name), listed)


class DatesOutOfRange(LinuxAreaTest):
    def test_the_added_description_is_dated_within_what_ms_dos_can_store(self):
        cases = [((1979, 12, 31, 23, 59, 59), (1980, 1, 1, 0, 0, 0)),
                 ((2150, 6, 1, 12, 0, 0), (2107, 12, 31, 23, 59, 58)),
                 ((2107, 12, 31, 23, 59, 59), (2107, 12, 31, 23, 59, 58)),
                 ((1980, 1, 1, 0, 0, 1), (1980, 1, 1, 0, 0, 0))]
        for stamp, expected in cases:
            with self.subTest(stamp=stamp):
                path = self.archive(self.dir / "GAME.ZIP")
                seconds = calendar.timegm((*stamp, 0, 0, 0))  # the tests run in UTC
                os.utime(path, (seconds, seconds))
                self.write("FILELIST.TXT", entry("GAME.ZIP", b"Listed"))
                result = self.run_program("ztag")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(info_of(path, "FILE_ID.DIZ").date_time, expected)


class Logging(LinuxAreaTest):
    COUNT = 400

    def test_an_interrupted_run_has_logged_what_it_changed(self):
        """SIGTERM ends a Windows program under wine at once, as TerminateProcess
        does; SIGKILL would end the runner alone."""
        area = self.area()
        for i in range(self.COUNT):
            self.archive(area / f"F{i:04d}.ZIP", diz=b"Own\r\n")
        log_path = self.dir / "ztag.log"
        for stop in (signal.SIGTERM,) if WINDOWS else (signal.SIGTERM, signal.SIGKILL):
            with self.subTest(stop=stop):
                with open(log_path, "wb") as log:
                    run = subprocess.Popen(command(program("ztag"), area / "*.ZIP"), cwd=self.dir, stdout=log,
                                           stderr=subprocess.DEVNULL, env=self.environment())
                    deadline = time.time() + 30
                    while time.time() < deadline and log_path.stat().st_size < 2000:
                        time.sleep(0.005)
                    run.send_signal(stop)
                    run.wait()
                logged = messages(log_path.read_bytes()).count(COMMENT_SET)
                changed = sum(1 for i in range(self.COUNT) if comment_of(area / f"F{i:04d}.ZIP") == b"Own\r\n")
                self.assertGreater(logged, 0)
                self.assertIn(changed - logged, (0, 1))
                for i in range(self.COUNT):
                    make_zip(area / f"F{i:04d}.ZIP", [("FILE_ID.DIZ", b"Own\r\n")])


if __name__ == "__main__":
    unittest.main()
