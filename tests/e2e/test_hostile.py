"""Hostile uploads and faults: damaged and strange archives, hostile names,
full disks, read-only archives, interrupted runs and odd file lists."""

import os
import random
import shutil
import signal
import subprocess
import time
import unittest
import zipfile
from pathlib import Path

import damaged
from support import (WINDOWS, AreaTest, access_denied, batch_argument, command, comment_of, disk_full, make_zip,
                     members_of, posix_only, program, restore_interrupt, shown, unzip_test, windows_allows, write_hook)

LISTED = b"From the list\r\n"


def entry(name, text=b"From the list"):
    return os.fsencode(name).ljust(12) + b"     1234  01-03-93  " + text + b"\r\n"


def is_root():
    return os.geteuid() == 0


class DamagedArchives(AreaTest):
    """Each made archive, in ZTAG (with and without /F, with and without a list
    entry) and in both list builders, followed by a sound archive."""

    def setUp(self):
        super().setUp()
        self.corpus = damaged.corpus()

    def area_with(self, name, data):
        area = self.dir / "area"
        shutil.rmtree(area, ignore_errors=True)
        area.mkdir()
        (area / f"{name.upper()}.ZIP").write_bytes(data)
        make_zip(area / "ZZGOOD.ZIP", [("README.TXT", b"x" * 50)])
        stamp = time.mktime((1994, 1, 2, 3, 4, 6, 0, 0, -1))
        for path in area.iterdir():
            os.utime(path, (stamp, stamp))
        return area

    def check_untouched_or_sound(self, path, before, expected_diz):
        after = path.read_bytes()
        if after == before:
            return False
        self.assertTrue(unzip_test(path), path.name)
        self.assertEqual(members_of(path)["FILE_ID.DIZ"], expected_diz)
        self.assertEqual(comment_of(path), expected_diz)
        return True

    def test_ztag_on_each(self):
        for name, (data, readable) in self.corpus.items():
            for force in (False, True):
                for listed in (False, True):
                    with self.subTest(name, force=force, listed=listed):
                        area = self.area_with(name, data)
                        work = self.dir / "work"
                        shutil.rmtree(work, ignore_errors=True)
                        work.mkdir()
                        upper = name.upper()
                        (work / "FILELIST.TXT").write_bytes((entry(upper + ".ZIP") if listed else b"") +
                                                            entry("ZZGOOD.ZIP"))
                        args = [area / "*.ZIP", work / "FILELIST.TXT"] + (["/F"] if force else [])
                        result = self.run_program("ztag", *args, cwd=work)
                        self.assertIn(result.returncode, (0, 4), result.stderr)
                        # The run went on to the sound archive after it.
                        self.assertEqual(comment_of(area / "ZZGOOD.ZIP"), LISTED)
                        target = area / f"{upper}.ZIP"
                        expected = LISTED if listed and (force or not readable) else damaged.DIZ
                        changed = self.check_untouched_or_sound(target, data, expected)
                        wanted = listed or (readable and not force)
                        if wanted and not changed:
                            self.assertEqual(result.returncode, 4)
                            self.assertIn(b"Erreur: archive non mise \x85 jour", result.stdout)
                        if not wanted:
                            self.assertFalse(changed)
                        self.assertEqual(sorted(os.listdir(area)), [f"{upper}.ZIP", "ZZGOOD.ZIP"])
                        self.assertEqual(sorted(os.listdir(work)), ["FILELIST.TXT"])

    def test_list_builders_say_what_they_cannot_read(self):
        for name, (data, _) in self.corpus.items():
            with self.subTest(name):
                area = self.area_with(name, data)
                path = shown(area / f"{name.upper()}.ZIP")
                for lister in ("zlist", "zindent"):
                    result = self.run_program(lister, area)
                    said = damaged.SAID[name]
                    if said is None:
                        self.assertEqual(result.stderr, b"")
                    else:
                        what = b"archive ZIP illisible (" if said == "archive" else b"FILE_ID.DIZ illisible ("
                        self.assertTrue(result.stderr.startswith(path + b" : " + what), result.stderr)
                        self.assertEqual(result.stderr.count(b"\n"), 1, result.stderr)

    def test_ztag_leaves_an_archive_whose_other_members_are_damaged(self):
        reasons = {"localname": b"nom local d'un membre autre que son nom central (README.TXT)",
                   "sizemax": b"taille de membre hors limites"}
        archives = {name: self.corpus[name][0] for name in reasons}
        if shutil.which("zip"):
            for field in ("size", "crc"):
                reasons["local" + field] = b"tailles locales d'un membre autres que ses tailles centrales (README.TXT)"
                archives["local" + field] = damaged.local_header_disagrees(field)
        for name, reason in reasons.items():
            for force in (False, True):
                with self.subTest(name, force=force):
                    area = self.area_with(name, archives[name])
                    (area / "FILELIST.TXT").write_bytes(entry(f"{name.upper()}.ZIP"))
                    before = (area / f"{name.upper()}.ZIP").read_bytes()
                    result = self.run_program("ztag", area / f"{name.upper()}.ZIP", area / "FILELIST.TXT",
                                              *(["/F"] if force else []))
                    self.assertEqual(result.returncode, 4, result.stdout)
                    self.assertIn(b"Erreur: archive non mise \x85 jour (" + reason + b")", result.stdout)
                    self.assertEqual((area / f"{name.upper()}.ZIP").read_bytes(), before)

    def test_list_builders_on_each(self):
        for name, (data, readable) in self.corpus.items():
            with self.subTest(name):
                area = self.area_with(name, data)
                for lister in ("zlist", "zindent"):
                    result = self.run_program(lister, area)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    first = result.stdout.split(b"\r\n")
                    if lister == "zindent":
                        self.assertEqual(first[0], f"{name.upper()}.ZIP".encode())
                        self.assertEqual(first[1:3] if readable else first[1:2],
                                         [b"\tOriginal description", b"ZZGOOD.ZIP"] if readable else [b"ZZGOOD.ZIP"])
                    else:
                        self.assertEqual(first[0].endswith(b"  Original description"), readable, first[0])
                        self.assertEqual(len(first[0]) == 33, not readable, first[0])
                self.assertEqual(sorted(os.listdir(area)), [f"{name.upper()}.ZIP", "ZZGOOD.ZIP"])
                self.assertEqual(area.joinpath(f"{name.upper()}.ZIP").read_bytes(), data)
                self.assertFalse((self.dir / "FILE_ID.DIZ").exists())


HOSTILE_NAMES = [
    "with space.zip", "it's.zip", 'say "hi".zip', "$(touch CANARY).zip", "`touch CANARY`.zip",
    "a;touch CANARY.zip", "a&touch CANARY&.zip", "a|touch CANARY.zip", "star*.zip", "new\nline.zip",
    "-o.zip", "--help.zip", "caf\xe9-latin1.zip", "x" * 251 + ".zip",
]
# A name whose bytes are no UTF-8 (made from "caf\xe9-latin1.zip") has no
# Windows spelling: under wine it shows as U+FFFD. test_windows tries it.
LATIN1 = "caf\xe9-latin1.zip"
AREA_NAME = "area $(touch CANARY) 'q\" `touch CANARY`;&|"
if WINDOWS:
    HOSTILE_NAMES = [n for n in HOSTILE_NAMES if windows_allows(n) and n != LATIN1]
    AREA_NAME = "area $(touch CANARY) 'q `touch CANARY`;&^"


class HostileNames(AreaTest):
    def hostile_area(self, directory_name):
        """The archives, each named as it lies on disk, with whether it has a FILE_ID.DIZ."""
        area = self.dir / directory_name
        area.mkdir()
        has_description = {}
        for i, name in enumerate(HOSTILE_NAMES):
            name = os.fsdecode(os.fsencode(name).replace(b"\xc3\xa9", b"\xe9"))
            make_zip(area / name, [("README.TXT", b"r"), ("FILE_ID.DIZ", f"Description {i}\r\n".encode())]
                     if i % 2 == 0 else [("README.TXT", b"r")])
            has_description[name] = i % 2 == 0
        return area, has_description

    def assert_no_canary(self):
        self.assertEqual([p for p in self.dir.rglob("CANARY*") if p.name.startswith("CANARY")], [])

    def test_every_program_in_both_forms(self):
        for wrappers in (False, True):
            with self.subTest(wrappers=wrappers):
                base = self.dir / ("command" if wrappers else "builtin")
                base.mkdir()
                area, has_description = self.hostile_area(AREA_NAME)
                shutil.move(str(area), str(base / area.name))
                area = base / area.name
                names = sorted(os.listdir(area))
                # A name that a list line cannot carry whole (a newline, or past the
                # 126 characters of one read) has no entry that the reader can find.
                listed = [n for n in names if "\n" not in n and len(os.fsencode(n)) < 90]
                listing = b"".join(entry(n) for n in listed)
                (base / "FILELIST.TXT").write_bytes(listing)
                write_hook(base / "PREDIZ.BAT", [b'printf "%s\\n" "$1" >> hook.log'], [b"echo %1>> hook.log"])
                result = self.run_program("ztag", area / "*.ZIP", base / "FILELIST.TXT", cwd=base, wrappers=wrappers)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                logged = (base / "hook.log").read_bytes().replace(b"\r\n", b"\n")
                for name in names:
                    path = area / name
                    if name in listed or has_description[name]:
                        self.assertTrue(comment_of(path), name)
                        self.assertIn((batch_argument(shown(path)) if WINDOWS else shown(path)) + b"\n", logged)
                    else:
                        self.assertEqual(comment_of(path), b"", name)
                zindent = self.run_program("zindent", area, cwd=base, wrappers=wrappers)
                self.assertEqual(zindent.returncode, 0)
                for name in names:
                    self.assertIn(shown(name).replace(b"\n", b"\r\n") + b"\r\n", zindent.stdout)
                self.assert_no_canary()


class Faults(AreaTest):
    def mount_small(self, name, size="64k"):
        if not is_root():
            self.skipTest("mounting a small filesystem needs root")
        mount = self.dir / name
        mount.mkdir()
        if subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", str(mount)]).returncode != 0:
            self.skipTest("tmpfs cannot be mounted here")
        self.addCleanup(subprocess.run, ["umount", "-l", str(mount)])
        return mount

    def fill(self, mount):
        with open(mount / "filler", "wb", buffering=0) as f:
            try:
                while True:
                    f.write(b"\0" * 4096)
                    f.flush()
            except OSError:
                pass

    def test_full_current_directory(self):
        work = self.mount_small("work")
        make_zip(self.dir / "GAME.ZIP", [("README.TXT", b"x" * 100)])
        before = self.read("GAME.ZIP")
        (work / "FILELIST.TXT").write_bytes(entry("GAME.ZIP", b"y" * 40))
        self.fill(work)
        result = self.run_program("ztag", self.dir / "*.ZIP", "FILELIST.TXT", cwd=work)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr, b"Can't open output file: " + shown(work / "FILE_ID.DIZ") +
                         b": " + disk_full() + b"\n")
        self.assertEqual(self.read("GAME.ZIP"), before)

    def test_full_archive_directory(self):
        area = self.mount_small("area", "256k")
        make_zip(area / "GAME.ZIP", [("README.TXT", os.urandom(60000)), ("FILE_ID.DIZ", b"Own\r\n")],
                 date_time=(1994, 1, 1, 0, 0, 0))
        before = (area / "GAME.ZIP").read_bytes()
        self.fill(area)
        result = self.run_program("ztag", area / "*.ZIP", "none.txt")
        self.assertEqual(result.returncode, 4)
        self.assertIn(b"Erreur: archive non mise \x85 jour (", result.stdout)
        self.assertEqual((area / "GAME.ZIP").read_bytes(), before)
        self.assertEqual(sorted(os.listdir(area)), ["GAME.ZIP", "filler"])

    def test_full_output_of_the_list_builders(self):
        out = self.mount_small("out", "16k")
        area = self.dir / "area"
        area.mkdir()
        for i in range(400):
            make_zip(area / f"F{i:04d}.ZIP", [("FILE_ID.DIZ", b"A description line\r\n" * 3)])
        for lister in ("zlist", "zindent"):
            result = self.run_program(lister, area, out / f"{lister}.lst")
            self.assertEqual(result.returncode, 2)
            self.assertEqual(result.stderr, b"Erreur \x82criture fichier en sortie : " + shown(out / f"{lister}.lst") +
                             b"\n")
            os.remove(out / f"{lister}.lst")

    def run_as_nobody(self, *args, cwd):
        command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", program("ztag"), *map(str, args)]
        return subprocess.run(command, cwd=cwd, capture_output=True,
                              env=self.environment(extra={"XDG_STATE_HOME": str(self.state_home_of(65534))}))

    @posix_only("setpriv acts as another user")
    @unittest.skipUnless(is_root() and shutil.which("setpriv"), "needs root and setpriv to act as another user")
    def test_read_only_archive_and_directory(self):
        os.chmod(self.dir, 0o755)
        work = self.dir / "work"
        work.mkdir()
        os.chmod(work, 0o777)
        open_area = self.dir / "open"
        closed_area = self.dir / "closed"
        for area in (open_area, closed_area):
            area.mkdir()
            for name in ("A.ZIP", "B.ZIP"):
                make_zip(area / name, [("FILE_ID.DIZ", b"Own\r\n")])
                os.chmod(area / name, 0o666)
        os.chmod(open_area / "A.ZIP", 0o444)
        os.chmod(open_area, 0o777)
        os.chmod(closed_area, 0o555)
        before = {p: p.read_bytes() for p in list(open_area.iterdir()) + list(closed_area.iterdir())}
        result = self.run_as_nobody(open_area / "*.ZIP", "x", cwd=work)
        self.assertEqual(result.returncode, 4, result.stdout)
        self.assertEqual((open_area / "A.ZIP").read_bytes(), before[open_area / "A.ZIP"])
        self.assertEqual(comment_of(open_area / "B.ZIP"), b"Own\r\n")
        result = self.run_as_nobody(closed_area / "*.ZIP", "x", cwd=work)
        self.assertEqual(result.returncode, 4)
        self.assertEqual(result.stdout.count(b"Erreur: archive non mise \x85 jour"), 2)
        for path in closed_area.iterdir():
            self.assertEqual(path.read_bytes(), before[path])
        self.assertEqual(sorted(os.listdir(closed_area)), ["A.ZIP", "B.ZIP"])


    @posix_only("setpriv acts as another user")
    @unittest.skipUnless(is_root() and shutil.which("setpriv"), "needs root and setpriv to act as another user")
    def test_a_working_file_that_cannot_be_created(self):
        os.chmod(self.dir, 0o755)
        make_zip(self.dir / "GAME.ZIP", [("README.TXT", b"x")])
        before = self.read("GAME.ZIP")
        self.write("FILELIST.TXT", entry("GAME.ZIP"))
        work = self.dir / "locked"
        work.mkdir()
        os.chmod(work, 0o555)
        result = self.run_as_nobody(self.dir / "*.ZIP", self.dir / "FILELIST.TXT", cwd=work)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr, b"Can't open output file: " + str(work / "FILE_ID.DIZ").encode() +
                         b": " + access_denied() + b"\n")
        self.assertEqual(self.read("GAME.ZIP"), before)


class SpecialFiles(AreaTest):
    @posix_only("FIFOs")
    def test_a_fifo_named_like_an_archive_is_passed_over(self):
        area = self.dir / "area"
        area.mkdir()
        os.mkfifo(area / "A.ZIP")
        make_zip(area / "B.ZIP", [("FILE_ID.DIZ", b"Own\r\n")])
        (self.dir / "FILELIST.TXT").write_bytes(entry("A.ZIP"))
        for name, args in (("ztag", [area / "*.ZIP", self.dir / "FILELIST.TXT"]), ("zlist", [area]),
                           ("zindent", [area])):
            with self.subTest(name):
                result = self.run_program(name, *args)
                self.assertIn(result.returncode, (0, 4), result.stdout)
                self.assertIn(b"B.ZIP", result.stdout)
        self.assertEqual(comment_of(area / "B.ZIP"), b"Own\r\n")

    @posix_only("symbolic links: wine shows a Unix one as the file it points to, not as a reparse point")
    def test_a_working_file_that_is_a_link_is_never_written_through(self):
        target = self.dir / "precious.txt"
        target.write_bytes(b"keep me")
        make_zip(self.dir / "GAME.ZIP", [("FILE_ID.DIZ", b"Own\r\n")])
        for name, args in (("zlist", ["GAME.ZIP"]), ("zindent", ["GAME.ZIP"]), ("ztag", ["GAME.ZIP"])):
            with self.subTest(name):
                link = self.dir / "FILE_ID.DIZ"
                if link.exists() or link.is_symlink():
                    link.unlink()
                link.symlink_to(target)
                result = self.run_program(name, *args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(target.read_bytes(), b"keep me")

    @posix_only("/dev/stdin")
    def test_a_list_read_from_a_pipe(self):
        make_zip(self.dir / "GAME.ZIP", [("README.TXT", b"x")])
        result = subprocess.run([program("ztag"), "*.ZIP", "/dev/stdin"], cwd=self.dir, capture_output=True,
                                input=entry("GAME.ZIP", b"Piped in"), env=self.environment(), timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(members_of(self.dir / "GAME.ZIP")["FILE_ID.DIZ"], b"Piped in\r\n")


class Interrupts(AreaTest):
    COUNT = 600

    def setUp(self):
        super().setUp()
        self.source = self.dir / "source"
        self.source.mkdir()
        listing = b""
        for i in range(self.COUNT):
            name = f"F{i:05d}.ZIP"
            make_zip(self.source / name, [("README.TXT", os.urandom(2000))] +
                     ([("FILE_ID.DIZ", b"Own\r\n")] if i % 3 == 0 else []))
            listing += entry(name, f"Listed {i}".encode())
        (self.dir / "FILELIST.TXT").write_bytes(listing)
        self.originals = {p.name: p.read_bytes() for p in self.source.iterdir()}

    def check_area(self, area, allow_leftovers=False):
        names = sorted(os.listdir(area))
        if not allow_leftovers:
            self.assertEqual(names, sorted(self.originals))
        changed = 0
        for name in sorted(self.originals):
            data = (area / name).read_bytes()
            if data == self.originals[name]:
                continue
            changed += 1
            with zipfile.ZipFile(area / name) as z:
                self.assertIsNone(z.testzip(), name)
                self.assertEqual(z.read("FILE_ID.DIZ"), f"Listed {int(name[1:6])}\r\n".encode())
                self.assertEqual(z.comment, z.read("FILE_ID.DIZ"))
        return changed

    def test_signals_at_random_moments(self):
        """On Windows SIGINT is Ctrl-C, which the program handles; SIGTERM ends
        it at once, as TerminateProcess does; SIGKILL would end the runner
        alone, so it is not sent there."""
        signals = [signal.SIGINT, signal.SIGTERM] if WINDOWS else [signal.SIGINT, signal.SIGTERM, signal.SIGKILL]
        abrupt = {signal.SIGTERM, signal.SIGKILL} if WINDOWS else {signal.SIGKILL}
        rng = random.Random(7)
        for round_number in range(12):
            number = signals[round_number % len(signals)]
            with self.subTest(round=round_number, signal=number):
                area = self.dir / f"area{round_number}"
                shutil.copytree(self.source, area)
                work = self.dir / f"work{round_number}"
                work.mkdir()
                process = subprocess.Popen(command(program("ztag"), area / "*.ZIP", self.dir / "FILELIST.TXT", "/F"),
                                           cwd=work, stdout=subprocess.DEVNULL, env=self.environment(),
                                           preexec_fn=restore_interrupt)
                # Under wine the program starts later, and runs longer.
                time.sleep(rng.uniform(0.5, 2.0) if WINDOWS else rng.uniform(0.02, 0.4))
                process.send_signal(number)
                status = process.wait(60)
                if status != 0:
                    expected = {signal.SIGINT: 130, signal.SIGTERM: 143, signal.SIGKILL: -9}[number]
                    self.assertEqual(status, expected)
                self.check_area(area, allow_leftovers=number in abrupt)
                if number not in abrupt:
                    self.assertEqual(os.listdir(work), [])
                shutil.rmtree(area)

    def test_ctrl_c_in_the_middle_of_a_run(self):
        """Pressed once three archives are done (SIGINT, which the runner
        hands a Windows program as Ctrl-C): status 130, and the archives
        after them are old or new, never anything between."""
        area = self.dir / "area"
        shutil.copytree(self.source, area)
        work = self.dir / "work"
        work.mkdir()
        process = subprocess.Popen(command(program("ztag"), area / "*.ZIP", self.dir / "FILELIST.TXT", "/F"),
                                   cwd=work, stdout=subprocess.PIPE, env=self.environment(), preexec_fn=restore_interrupt)
        seen = b""
        while seen.count(b"ZIP Comment ajout\x82") < 3:
            line = process.stdout.readline()
            self.assertTrue(line, seen)
            seen += line
        process.send_signal(signal.SIGINT)
        process.communicate(timeout=60)
        self.assertEqual(process.returncode, 130)
        self.assertLess(self.check_area(area), self.COUNT)
        self.assertEqual(os.listdir(work), [])


class InterruptWhileTheWorkingFileIsMade(AreaTest):
    """A program that makes and removes FILE_ID.DIZ without end, interrupted at
    random moments: it ends with the interrupt's status and leaves no working
    file. On Windows the console's handler runs beside the main thread, which
    must not make the file again after the handler has removed it."""

    def test_no_working_file_is_left(self):
        signals = [signal.SIGINT] if WINDOWS else [signal.SIGINT, signal.SIGTERM]
        rng = random.Random(1994)
        for attempt in range(30):
            number = signals[attempt % len(signals)]
            with self.subTest(attempt=attempt, signal=number):
                work = self.dir / f"work{attempt}"
                work.mkdir()
                process = subprocess.Popen(command(program("interrupt_probe")), cwd=work, stdout=subprocess.PIPE,
                                           env=self.environment(), preexec_fn=restore_interrupt)
                self.assertEqual(process.stdout.readline().strip(), b"ready")
                time.sleep(rng.uniform(0, 0.05))
                process.send_signal(number)
                self.assertEqual(process.wait(60), 128 + number)
                process.stdout.close()
                self.assertEqual(os.listdir(work), [])


class OddLists(AreaTest):
    def test_odd_file_lists(self):
        lists = {
            "nul bytes": b"GAME.ZIP\x00 1  01-01-93  \x00text\x00\r\n" + b"\x00" * 100,
            "one huge line": b"GAME.ZIP" + b" " * 25 + b"Huge" + b"x" * (1 << 20),
            "no newline at all": b"X" * 5000,
            "cr only": b"GAME.ZIP" + b" " * 25 + b"One\r" + b" " * 33 + b"Two\r",
            "binary junk": bytes(random.Random(3).randrange(256) for _ in range(200000)),
        }
        for label, data in lists.items():
            with self.subTest(label):
                make_zip(self.dir / "GAME.ZIP", [("README.TXT", b"x")])
                self.write("FILELIST.TXT", data)
                result = self.run_program("ztag")
                self.assertIn(result.returncode, (0,), result.stderr)
                if label == "one huge line":
                    self.assertEqual(members_of(self.dir / "GAME.ZIP")["FILE_ID.DIZ"], b"Huge" + b"x" * 41 + b"\r\n")
                if label == "cr only":
                    self.assertEqual(comment_of(self.dir / "GAME.ZIP"), b"One\r" + b" " * 33 + b"Two\r" + b"\r\n")

    def test_a_one_mebibyte_description_line(self):
        line = b"y" * (1024 * 1024 - 2)
        make_zip(self.dir / "BIG.ZIP", [("FILE_ID.DIZ", line + b"\r\n")])
        before = self.read("BIG.ZIP")
        result = self.run_program("zlist")
        lines = result.stdout.split(b"\r\n")
        self.assertTrue(lines[0].endswith(b"  " + b"y" * 126))
        self.assertEqual(len(lines), 2 + (len(line) - 126 + 126) // 127)
        result = self.run_program("ztag")
        self.assertEqual(result.returncode, 4)
        self.assertIn(b"FILE_ID.DIZ trop long pour un commentaire ZIP", result.stdout)
        self.assertEqual(self.read("BIG.ZIP"), before)


if __name__ == "__main__":
    unittest.main()
