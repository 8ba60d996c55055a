"""The Windows programs where Windows is their own: drive letters and each
drive's current directory, COMSPEC set, unset and changed, hooks as batch
files and the rule for them, hostile names against canaries, names in code
page 437, messages on a pipe and a console, read-only, hidden and system
attributes, device names in a directory. Run under wine (ZTOOLS_PLATFORM=windows).
Ctrl-C and the directory lock are tested on both platforms, in test_hostile's
Interrupts and test_linux_areas' OneRunAtATime."""

import errno
import fcntl
import os
import shutil
import subprocess
import time

import windows_standins
from support import (ERROR_SHARING_VIOLATION, WINE_PREFIX, AreaTest, batch_argument, command, comment_of, make_zip,
                     members_of, messages, native, on_terminal, program, shown, system_text, windows_allows,
                     windows_command, windows_only, write_hook)
from test_ztag import USAGE

FOUND = b"FILE_ID.DIZ trouv\x82\n"
ADDED = b"FILE_ID.DIZ ajout\x82\n"
COMMENT_SET = b"ZIP Comment ajout\x82\n"
NOT_UPDATED = b"Erreur: archive non mise \x85 jour ("
OWN = b"Own description\r\n"
# This file's drive letters, one taken at a time; the other tests count on Q: being no drive.
DRIVES = "KLMNOP"


def entry(name, *lines):
    """A list entry; `name` in the list's own bytes (code page 437)."""
    first = name.ljust(12) + b"     1234  01-03-93  " + (lines[0] if lines else b"")
    return b"".join(line + b"\r\n" for line in [first] + [b" " * 31 + b"| " + line for line in lines[1:]])


def header(path):
    return b"\n" + shown(path) + b":\n"


def dos_attributes(path):
    """The hidden (2) and system (4) bits as wine keeps them, in the xattr user.DOSATTRIB."""
    try:
        return int(os.getxattr(path, "user.DOSATTRIB").rstrip(b"\0"), 16)
    except OSError:
        return 0


@windows_only("the Windows programs under wine")
class WindowsTest(AreaTest):
    def setUp(self):
        super().setUp()
        if not (WINE_PREFIX / "dosdevices").is_dir():  # the runner makes the prefix on first use
            subprocess.run(windows_command("cmd", "/c", "exit"), capture_output=True, check=True)

    def area(self, name="area"):
        path = self.dir / name
        path.mkdir(parents=True, exist_ok=True)
        return path

    def archive(self, path, diz=None, date=(1993, 3, 5)):
        members = [("README.TXT", b"member data\n" * 20)] + ([("FILE_ID.DIZ", diz)] if diz is not None else [])
        make_zip(path, members)
        stamp = time.mktime((*date, 12, 0, 0, 0, 0, -1))
        os.utime(path, (stamp, stamp))
        return path

    def drive(self, target):
        """A drive letter for `target` (as "K:"), made through wine's mount manager and removed after the test."""
        helper = windows_standins.built("define_drive")
        for letter in DRIVES:
            lock = open(WINE_PREFIX / f".ztools-drive-{letter}.lock", "w")
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                lock.close()
                continue
            self.addCleanup(lock.close)
            subprocess.run(command(helper, letter, str(target)), check=True, env=self.environment())
            self.addCleanup(subprocess.run, command(helper, letter), check=True, env=self.environment())
            return letter + ":"
        self.skipTest("every drive letter of this test is taken")

    def batch(self, lines, env=None, cwd=None, list_output=False):
        """Runs the lines as a batch file through cmd /c: what only cmd does (each
        drive's current directory, COMSPEC changed or unset) before a program.
        Its standard output is messages unless it is a list."""
        path = self.dir / "RUN.BAT"
        text = [b"@echo off", *[line.encode() if isinstance(line, str) else line for line in lines],
                b"exit /b %errorlevel%"]
        path.write_bytes(b"".join(line + b"\r\n" for line in text))
        result = subprocess.run(windows_command("cmd", "/c", path), cwd=cwd or self.dir, capture_output=True,
                                env=self.environment(extra=env), timeout=120)
        result.stderr = messages(result.stderr)
        if not list_output:
            result.stdout = messages(result.stdout)
        return result

    def assert_no_canary(self):
        self.assertEqual([str(p) for p in self.dir.rglob("CANARY*") if p.suffix.upper() == ".TXT"], [])


class Drives(WindowsTest):
    """A drive K: (or the next free letter) whose root holds Area, with an
    archive that has a description and one that the list describes."""

    def setUp(self):
        super().setUp()
        self.root = self.area("drive")
        self.files = self.area("drive/Area")
        self.archive(self.files / "HAS.ZIP", diz=OWN)
        self.archive(self.files / "TAGME.ZIP")
        (self.files / "LIST.TXT").write_bytes(entry(b"TAGME.ZIP", b"From the drive"))
        self.letter = self.drive(self.root)
        self.ztag = native(program("ztag"))

    def expected_ztag(self):
        area = self.letter.encode() + b"\\Area\\"
        return (b"\n" + area + b"HAS.ZIP:\n" + FOUND + COMMENT_SET +
                b"\n" + area + b"TAGME.ZIP:\n" + ADDED + COMMENT_SET)

    def check_tagged(self):
        self.assertEqual(comment_of(self.files / "HAS.ZIP"), OWN)
        self.assertEqual(members_of(self.files / "TAGME.ZIP")["FILE_ID.DIZ"], b"From the drive\r\n")
        self.assertEqual(sorted(os.listdir(self.files)), ["HAS.ZIP", "LIST.TXT", "TAGME.ZIP"])

    def test_absolute_paths_on_the_drive(self):
        L = self.letter
        result = self.run_program("ztag", f"{L}\\Area\\*.ZIP", f"{L}\\Area\\LIST.TXT")
        self.assertEqual((result.returncode, result.stderr), (0, b""), result.stdout)
        self.assertEqual(result.stdout, self.expected_ztag())
        self.check_tagged()

    def test_the_directory_is_shown_as_the_file_system_spells_it(self):
        lower = self.letter.lower()
        result = self.run_program("ztag", f"{lower}\\AREA\\*.zip", f"{lower}\\area\\list.txt")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.upper(), self.expected_ztag().upper())
        self.assertIn(b"\\Area\\HAS.ZIP:\n", result.stdout)
        self.check_tagged()

    def test_drive_relative_paths_use_each_drives_current_directory(self):
        L = self.letter
        cases = {
            # The programs' current directory on the drive itself.
            "on the drive": [f"cd /d {L}\\Area", f"{self.ztag} *.ZIP {L}LIST.TXT"],
            # On Z:, with the drive's own current directory set by cmd (=K:).
            "from another drive": [f"cd /d {L}\\Area", f"cd /d {native(self.dir)}",
                                   f"{self.ztag} {L}*.ZIP {L}LIST.TXT"],
        }
        for label, lines in cases.items():
            with self.subTest(label):
                for name in ("HAS.ZIP", "TAGME.ZIP"):
                    self.archive(self.files / name, diz=OWN if name == "HAS.ZIP" else None)
                result = self.batch(lines)
                self.assertEqual((result.returncode, result.stderr), (0, b""), result.stdout)
                self.assertEqual(result.stdout, self.expected_ztag())
                self.check_tagged()

    def test_a_file_named_as_the_switch_is_still_the_list(self):
        # /F, on the drive K:, is the file F at its root.
        (self.root / "F").write_bytes(entry(b"TAGME.ZIP", b"From the drive"))
        result = self.batch([f"cd /d {self.letter}\\Area", f"{self.ztag} *.ZIP /F"])
        self.assertEqual((result.returncode, result.stderr), (0, b""), result.stdout)
        self.assertEqual(result.stdout, self.expected_ztag())
        self.check_tagged()

    def test_the_list_builders_on_drive_relative_paths(self):
        L = self.letter
        zlist, zindent = native(program("zlist")), native(program("zindent"))
        result = self.batch([f"cd /d {L}\\Area", f"cd /d {native(self.dir)}", f"{zindent} {L}",
                             f"{zlist} {L}*.ZIP {L}FILES.LST"], list_output=True)
        self.assertEqual((result.returncode, result.stderr), (0, b""), result.stdout)
        self.assertEqual(result.stdout, b"HAS.ZIP\r\n\tOwn description\r\nLIST.TXT\r\nTAGME.ZIP\r\n")
        sizes = {name: (self.files / name).stat().st_size for name in ("HAS.ZIP", "TAGME.ZIP")}
        self.assertEqual((self.files / "FILES.LST").read_bytes(),
                         f"HAS.ZIP      {sizes['HAS.ZIP']:>8}  03-05-93  Own description\r\n"
                         f"TAGME.ZIP    {sizes['TAGME.ZIP']:>8}  03-05-93  \r\n".encode())


class Console(WindowsTest):
    def test_messages_end_lines_with_cr_lf_in_code_page_437_on_a_pipe(self):
        for utf8 in (False, True):
            with self.subTest(utf8=utf8):
                result = self.run_program("ztag", "/?", utf8=utf8)
                self.assertEqual(result.raw_stdout, USAGE.replace(b"\n", b"\r\n"))

    def test_a_console_shows_code_page_437(self):
        """Wine makes a console of a terminal; the programs write it UTF-16."""
        status, shown_text = on_terminal(command(program("ztag"), "/?"), self.dir, self.environment(),
                                         all_streams=True)
        self.assertEqual(status, 0)
        self.assertIn("Insère FILE_ID.DIZ".encode(), shown_text)
        self.assertIn("à partir de descriptions".encode(), shown_text)


class BatchHooks(WindowsTest):
    def setUp(self):
        super().setUp()
        self.files = self.area()
        for name in ("A.ZIP", "B.ZIP"):
            self.archive(self.files / name, diz=OWN)

    def test_hooks_run_in_order_and_their_exit_codes_are_ignored(self):
        write_hook(self.dir / "PREDIZ.BAT", [], [b"echo pre %1", b"exit /b 3"])
        write_hook(self.dir / "POSTDIZ.BAT", [], [b"echo post %1", b"exit /b 5"])
        result = self.run_program("ztag", self.files / "*.ZIP")
        self.assertEqual((result.returncode, result.stderr), (0, b""), result.stdout)
        expected = b""
        for name in ("A.ZIP", "B.ZIP"):
            path = shown(self.files / name)
            expected += (header(self.files / name) + FOUND + b"pre " + path + b"\n" + COMMENT_SET +
                         b"post " + path + b"\n")
            self.assertEqual(comment_of(self.files / name), OWN)
        self.assertEqual(result.stdout, expected)

    def test_a_hook_among_the_archives_is_not_taken(self):
        """Uploads land where the archives are: a PREDIZ.BAT there never runs,
        even from the current directory; the one beside the program does."""
        bin_dir = self.area("bin")
        copy = bin_dir / "ztag.exe"
        shutil.copy(program("ztag"), copy)
        write_hook(bin_dir / "PREDIZ.BAT", [], [b"echo sysop %1"])
        upload = write_hook(self.files / "PREDIZ.BAT", [], [b"echo uploaded > CANARY.TXT", b"echo uploaded %1"])
        result = self.run_program(copy, "*.ZIP", cwd=self.files)
        self.assertEqual(result.returncode, 0, result.stderr)
        expected = b""
        for name in ("A.ZIP", "B.ZIP"):
            expected += header(self.files / name) + FOUND + b"sysop " + shown(self.files / name) + b"\n" + COMMENT_SET
        self.assertEqual(result.stdout, expected)
        # Said once, at start-up, naming the file.
        self.assertEqual(result.stderr.count(b"\n"), 1, result.stderr)
        self.assertIn(shown(upload), result.stderr)
        self.assert_no_canary()

    def test_comspec_set_unset_and_changed(self):
        hook = write_hook(self.dir / "PREDIZ.BAT", [], [b"echo pre %1"])
        shell = windows_standins.built("shell_standin")
        log = self.dir / "shell.log"
        ztag = f"{native(program('ztag'))} {native(self.files)}\\*.ZIP"
        env = {"ZTOOLS_SHELL_LOG": native(log)}
        runs = {
            "as wine sets it": lambda: self.run_program("ztag", self.files / "*.ZIP", env=env),
            "unset": lambda: self.batch(["set COMSPEC=", ztag], env=env),
            "another shell": lambda: self.batch([f"set COMSPEC={native(shell)}", ztag], env=env),
        }
        for label, run in runs.items():
            with self.subTest(label):
                log.unlink(missing_ok=True)
                result = run()
                self.assertEqual((result.returncode, result.stderr), (0, b""), result.stdout)
                for name in ("A.ZIP", "B.ZIP"):
                    self.assertIn(FOUND + b"pre " + shown(self.files / name) + b"\n" + COMMENT_SET, result.stdout)
                if label != "another shell":
                    self.assertFalse(log.exists())
                    continue
                # The shell gets the batch file and the archive as the safe form quotes them.
                self.assertTrue(log.exists(), "the shell that COMSPEC names was not used")
                calls = log.read_bytes().decode().splitlines()
                self.assertEqual(len(calls), 2, calls)
                for call, name in zip(calls, ("A.ZIP", "B.ZIP")):
                    self.assertTrue(call.endswith(f' /e:ON /v:OFF /d /c ""{native(hook)}" '
                                                  f'{native(self.files / name)}"'), call)


class HostileNames(WindowsTest):
    """Archive names made on the Linux side, shown by wine as they are, against
    canaries in the archives' directory, the current one and along PATH."""

    # name -> what the hooks get: the path, whole ("runs"), or nothing and a
    # message naming it ("refused": %, ", CR and LF cannot reach a batch file
    # safely). Windows forbids " | and line ends in names: wine shows them, and
    # such an archive may also be reported as one that cannot be opened.
    NAMES = {
        "amp&canary&.zip": "runs",
        "caret^&canary.zip": "runs",
        "bang!x!.zip": "runs",
        "paren(canary);,= `'.zip": "runs",
        "pipe|canary.zip": "runs",
        "pct%PATH%.zip": "refused",
        "var%x%.zip": "refused",
        'quote"&canary&".zip': "refused",
        "line\n&canary.zip": "refused",
        "cr\r&canary.zip": "refused",
    }

    def setUp(self):
        super().setUp()
        self.files = self.area()
        self.work = self.area("work")
        self.path_dir = self.area("path")
        canary = windows_standins.built("canary")
        for directory in (self.files, self.work, self.path_dir):
            shutil.copy(canary, directory / "canary.exe")
            write_hook(directory / "canary.bat", [], [b'echo ran > "%~dp0CANARY-BAT.TXT"'])
        for i, name in enumerate(self.NAMES):
            self.archive(self.files / name, diz=f"Hostile {i}\r\n".encode())
        for hook in ("PREDIZ", "POSTDIZ"):
            write_hook(self.work / f"{hook}.BAT", [], [b"echo [%1]>> hook.log"])
        # What %x% and !x! would become if cmd expanded them from the name.
        self.env = {"WINEPATH": native(self.path_dir), "x": '"&canary&"'}

    def test_ztag_runs_no_name_and_refuses_what_a_batch_file_cannot_take(self):
        result = self.run_program("ztag", self.files / "*.ZIP", cwd=self.work, env=self.env)
        self.assertIn(result.returncode, (0, 4), result.stdout + result.stderr)
        logged = (self.work / "hook.log").read_bytes().replace(b"\r\n", b"\n")

        def given(name):
            return b"[" + batch_argument(shown(self.files / name)) + b"]\n"
        # No other hook run, with a name that cmd expanded or cut.
        self.assertEqual(len(logged.splitlines()), sum(logged.count(given(name)) for name, hooks in self.NAMES.items()
                                                       if hooks == "runs"), logged)
        for i, (name, hooks) in enumerate(self.NAMES.items()):
            with self.subTest(name):
                path = self.files / name
                # Found, updated or not, the archive keeps its name.
                self.assertTrue(path.exists(), sorted(os.listdir(self.files)))
                updated = comment_of(path) == f"Hostile {i}\r\n".encode()
                if windows_allows(name):
                    self.assertTrue(updated)
                elif not updated:  # a name Windows forbids may be one that cannot be opened: then said
                    self.assertIn(shown(path), result.stderr)
                    continue
                if hooks == "runs":
                    self.assertEqual(logged.count(given(name)), 2, logged)
                else:  # each hook refused, and said so with the archive's path
                    self.assertEqual(result.stderr.count(shown(path)), 2, result.stderr)
        self.assert_no_canary()

    def test_the_list_builders_and_the_command_form_run_no_name(self):
        for program_name, args, wrappers in (("zindent", [self.files], False), ("zlist", [self.files], True),
                                             ("ztag", [self.files / "*.ZIP"], True)):
            with self.subTest(program_name, wrappers=wrappers):
                log = self.work / "archivers.log"
                log.unlink(missing_ok=True)
                result = self.run_program(program_name, *args, cwd=self.work, wrappers=wrappers,
                                          env={**self.env, "ZTOOLS_WRAPPER_LOG": native(log)})
                self.assertIn(result.returncode, (0, 4), result.stdout + result.stderr)
                for name in ("amp&canary&.zip", "caret^&canary.zip", "bang!x!.zip", "pct%PATH%.zip"):
                    self.assertIn(shown(name), result.stdout)
                    if wrappers:  # the archivers got the name whole
                        self.assertIn(f" {native(self.files / name)} ", log.read_text())
        self.assert_no_canary()


class CodePage437(WindowsTest):
    """Names are shown and listed in code page 437; what it cannot spell is
    '?', and the archive is processed all the same."""

    NAMES = {
        # name on disk: (as shown and listed, its own FILE_ID.DIZ)
        "café.zip": (b"caf\x82.zip", OWN),
        "ÉTÉ.ZIP": (b"\x90T\x90.ZIP", None),  # described by the list, matched in code page 437
        "λόγος.zip": (b"?????.zip", OWN),
        "日本.zip": (b"??.zip", OWN),
    }

    def setUp(self):
        super().setUp()
        self.files = self.area("caf\u00e9")
        for name, (_, diz) in self.NAMES.items():
            self.archive(self.files / name, diz=diz)
        self.write("LIST.TXT", entry(b"\x90T\x90.ZIP", b"Summer \x82t\x82"))

    def test_ztag_shows_and_matches_in_code_page_437(self):
        result = self.run_program("ztag", self.files / "*.ZIP", self.dir / "LIST.TXT")
        self.assertEqual((result.returncode, result.stderr), (0, b""), result.stdout)
        directory = shown(self.files) + b"\\"
        self.assertIn(b"caf\x82\\", directory)
        expected = b""
        for name, (listed, diz) in self.NAMES.items():
            expected += b"\n" + directory + listed + b":\n" + (FOUND if diz else ADDED) + COMMENT_SET
            self.assertEqual(comment_of(self.files / name), diz or b"Summer \x82t\x82\r\n", name)
        self.assertEqual(result.stdout, expected)

    def test_the_lists_spell_names_in_code_page_437(self):
        result = self.run_program("zindent", self.files)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, b"".join(listed + b"\r\n" + (b"\tOwn description\r\n" if diz else b"")
                                                 for listed, diz in self.NAMES.values()))
        self.assertEqual(self.run_program("zlist", self.files, self.dir / "FILES.LST").returncode, 0)
        lines = (self.dir / "FILES.LST").read_bytes().split(b"\r\n")
        self.assertEqual([line[:12].rstrip() for line in lines[:-1]], [listed for listed, _ in self.NAMES.values()])


class Attributes(WindowsTest):
    def test_a_read_only_archive_is_refused_and_stays(self):
        files = self.area()
        readonly = self.archive(files / "RO.ZIP", diz=OWN)
        self.archive(files / "RW.ZIP", diz=OWN)
        os.chmod(readonly, 0o444)
        before = readonly.read_bytes()
        result = self.run_program("ztag", files / "*.ZIP")
        self.assertEqual(result.returncode, 4, result.stdout)
        lines = result.stdout.split(b"\n")
        self.assertEqual(lines[:3], [b"", shown(readonly) + b":", FOUND[:-1]])
        # Refused before anything is written, as POSIX refuses an archive the user may not write.
        # In the words of Windows' own file properties and its attrib command.
        self.assertEqual(lines[3], NOT_UPDATED + b"fichier en lecture seule (attrib -r pour le modifier))")
        self.assertEqual(b"\n".join(lines[4:]), header(files / "RW.ZIP") + FOUND + COMMENT_SET)
        self.assertEqual(readonly.read_bytes(), before)
        self.assertEqual(os.stat(readonly).st_mode & 0o777, 0o444)
        self.assertEqual(comment_of(files / "RW.ZIP"), OWN)
        self.assertEqual(sorted(os.listdir(files)), ["RO.ZIP", "RW.ZIP"])

    def test_an_archive_that_cannot_be_opened_is_said(self):
        """Held open, shared with no one, by another program (a download in progress)."""
        files = self.area()
        held = self.archive(files / "HELD.ZIP")
        self.archive(files / "OPEN.ZIP", diz=OWN)
        self.write("LIST.TXT", entry(b"HELD.ZIP", b"Listed"))
        holder = subprocess.Popen(command(windows_standins.built("lock_holder"), held, "file"), stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, env=self.environment())
        self.assertEqual(holder.stdout.readline(), b"held\r\n")
        try:
            said = shown(held) + b" : archive illisible (" + system_text(errno.EACCES, ERROR_SHARING_VIOLATION) + b")\n"
            result = self.run_program("ztag", files / "*.ZIP", self.dir / "LIST.TXT")
            self.assertEqual((result.returncode, result.stderr), (4, said))
            self.assertEqual(result.stdout, header(files / "OPEN.ZIP") + FOUND + COMMENT_SET)
            for lister in ("zlist", "zindent"):
                result = self.run_program(lister, files)
                self.assertEqual((result.returncode, messages(result.stderr)), (0, said))
        finally:
            holder.stdin.close()
            self.assertEqual(holder.wait(30), 0)
            holder.stdout.close()
        self.assertNotIn("FILE_ID.DIZ", members_of(held))

    def test_hidden_and_system_attributes_survive_an_update(self):
        files = self.area()
        self.write("LIST.TXT", entry(b"ADDED.ZIP", b"Listed") + entry(b"COMMENT.ZIP", b"Listed"))
        cases = {"ADDED.ZIP": None, "COMMENT.ZIP": OWN}
        for name, diz in cases.items():
            path = self.archive(files / name, diz=diz)
            try:
                os.setxattr(path, "user.DOSATTRIB", b"0x6")
            except OSError:
                self.skipTest("the file system here takes no user attributes")
        # As wine reads them: attrib's flags before each path.
        listed = subprocess.run(windows_command("cmd", "/c", "attrib", files / "*.ZIP"), capture_output=True,
                                env=self.environment()).stdout.splitlines()
        self.assertEqual(len(listed), 2, listed)
        for line in listed:
            flags = line.split(b"Z:")[0]
            self.assertTrue(b"H" in flags and b"S" in flags, line)
        result = self.run_program("ztag", files / "*.ZIP", self.dir / "LIST.TXT")
        self.assertEqual((result.returncode, result.stderr), (0, b""), result.stdout)
        self.assertEqual(members_of(files / "ADDED.ZIP")["FILE_ID.DIZ"], b"Listed\r\n")
        self.assertEqual(comment_of(files / "COMMENT.ZIP"), OWN)
        for name in cases:
            with self.subTest(name):
                self.assertEqual(dos_attributes(files / name) & 0x6, 0x6)
        self.assertEqual(sorted(os.listdir(files)), sorted(cases))


class DeviceNames(WindowsTest):
    """Found names that are devices elsewhere: each is opened as the file."""

    NAMES = ["aux.zip", "com1.zip", "con.zip", "nul.zip", "prn.zip"]

    def test_found_device_names_are_the_files(self):
        files = self.area()
        for name in self.NAMES:
            self.archive(files / name, diz=name.split(".")[0].encode() + b"\r\n")
        (files / "nul.txt").write_bytes(b"not the null device")
        result = self.run_program("zindent", files, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        expected = b""
        for name in sorted(self.NAMES + ["nul.txt"]):
            expected += name.encode() + b"\r\n" + (b"\t" + name.split(".")[0].encode() + b"\r\n"
                                                   if name.endswith(".zip") else b"")
        self.assertEqual(result.stdout, expected)
        result = self.run_program("ztag", files / "*.ZIP", timeout=60)
        self.assertEqual((result.returncode, result.stderr), (0, b""), result.stdout)
        self.assertEqual(result.stdout, b"".join(header(files / name) + FOUND + COMMENT_SET for name in self.NAMES))
        for name in self.NAMES:
            self.assertEqual(comment_of(files / name), name.split(".")[0].encode() + b"\r\n")
        self.assertEqual((files / "nul.txt").read_bytes(), b"not the null device")


if __name__ == "__main__":
    import unittest
    unittest.main()
