"""ZLIST and ZINDENT end to end: the lines each writes for each kind of
description, the scan, the output file and the exit codes, byte for byte."""

import os
import shutil
import subprocess
import time
import unittest

from support import (REALDATA, WINDOWS, AreaTest, command, make_zip, members_of, messages, native, on_terminal,
                     program, shown)

PREFIX = "GAME.ZIP          {size}  03-05-93  "
BAR = b"                               | "

# FILE_ID.DIZ bytes, then the lines ZLIST writes after its prefix (the first
# one on the entry line), then the lines ZINDENT writes under the name.
DESCRIPTIONS = [
    ("two lines", b"ONE\r\nTWO\r\n", [b"ONE", b"TWO"], [b"ONE", b"TWO"]),
    ("empty first line", b"\r\nTWO\r\n", [b"", b"TWO"], [b"TWO"]),
    ("empty lines inside and at the end", b"ONE\r\n\r\n\r\nTWO\r\n\r\n", [b"ONE", b"TWO"], [b"ONE", b"TWO"]),
    ("empty file", b"", [b""], []),
    ("ctrl-z only", b"\x1a", [b""], []),
    ("first line of 126", b"A" * 126 + b"\r\nB\r\n", [b"A" * 126, b"B"], [b"A" * 126, b"B"]),
    ("first line of 127", b"A" * 127 + b"\r\n", [b"A" * 126, b"A"], [b"A" * 127]),
    ("first line of 130", b"A" * 130 + b"\r\n", [b"A" * 126, b"AAAA"], [b"A" * 127, b"AAA"]),
    ("later line of 127", b"ONE\r\n" + b"B" * 127 + b"\r\n", [b"ONE", b"B" * 127], [b"ONE", b"B" * 127]),
    ("line of 300", b"ONE\r\n" + b"C" * 300 + b"\r\n", [b"ONE", b"C" * 127, b"C" * 127, b"C" * 46],
     [b"ONE", b"C" * 127, b"C" * 127, b"C" * 46]),
    ("line of spaces", b"ONE\r\n   \r\n", [b"ONE", b"   "], [b"ONE", b"   "]),
    ("last line without newline", b"ONE\r\nTWO", [b"ONE", b"TWO"], [b"ONE", b"TWO"]),
    ("one line without newline", b"ONLY", [b"ONLY"], [b"ONLY"]),
    ("text after ctrl-z", b"ONE\r\n\x1aTWO\r\n", [b"ONE"], [b"ONE"]),
    ("LF line ends and a lone CR", b"ONE\nT\rWO\n", [b"ONE", b"T\rWO"], [b"ONE", b"T\rWO"]),
    ("cp437 bytes", b"\xc9\xcd\xbb \x82t\x82\r\n", [b"\xc9\xcd\xbb \x82t\x82"], [b"\xc9\xcd\xbb \x82t\x82"]),
]


def zlist_entry(prefix, lines):
    out = [prefix + lines[0]] + [BAR + line for line in lines[1:]]
    return b"".join(line + b"\r\n" for line in out)


def zindent_entry(name, lines):
    return b"".join(line + b"\r\n" for line in [name] + [b"\t" + line for line in lines])


class ListerTest(AreaTest):
    def setUp(self):
        super().setUp()
        self.area = self.dir / "area"
        self.area.mkdir()
        self.work = self.dir / "work"
        self.work.mkdir()

    def lister(self, name, *args, cwd=None, **kwargs):
        return self.run_program(name, *args, cwd=cwd or self.work, **kwargs)

    def game(self, name="GAME.ZIP", diz=None, member="FILE_ID.DIZ", date=(1993, 3, 5)):
        members = [("README.TXT", b"x" * 100)] + ([(member, diz)] if diz is not None else [])
        path = make_zip(self.area / name, members)
        stamp = time.mktime((*date, 12, 0, 0, 0, 0, -1))
        os.utime(path, (stamp, stamp))
        return path

    def prefix(self, path, name=None):
        name = name or path.name
        return f"{name:<12} {path.stat().st_size:>8}  03-05-93  ".encode()


class Descriptions(ListerTest):
    def test_lines_written_for_each_description(self):
        for wrappers in (False, True):
            for label, diz, zlist_lines, zindent_lines in DESCRIPTIONS:
                with self.subTest(label, wrappers=wrappers):
                    path = self.game(diz=diz)
                    result = self.lister("zlist", self.area, wrappers=wrappers)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stdout, zlist_entry(self.prefix(path), zlist_lines))
                    result = self.lister("zindent", self.area, wrappers=wrappers)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stdout, zindent_entry(b"GAME.ZIP", zindent_lines))
                    self.assertEqual(os.listdir(self.work), [])

    def test_files_without_a_description(self):
        self.game("A.ZIP")
        (self.area / "B.TXT").write_bytes(b"not an archive")
        os.utime(self.area / "B.TXT", (time.mktime((1993, 3, 5, 12, 0, 0, 0, 0, -1)),) * 2)
        self.game("C.ZIP", diz=b"lower\r\n", member="file_id.diz")
        os.mkdir(self.area / "SUB.ZIP")
        result = self.lister("zlist", self.area)
        self.assertEqual(result.stdout,
                         self.prefix(self.area / "A.ZIP") + b"\r\n" + self.prefix(self.area / "B.TXT") + b"\r\n" +
                         self.prefix(self.area / "C.ZIP") + b"lower\r\n")
        self.assertEqual(len(self.prefix(self.area / "A.ZIP")), 33)
        result = self.lister("zindent", self.area)
        self.assertEqual(result.stdout, b"A.ZIP\r\nB.TXT\r\nC.ZIP\r\n\tlower\r\n")

    def test_dates_around_2000(self):
        for date, text in [((1993, 3, 5), b"03-05-93"), ((1999, 12, 31), b"12-31-99"), ((2000, 1, 1), b"01-01-100")]:
            with self.subTest(date=date):
                path = self.game(diz=b"ONE\r\nTWO\r\n", date=date)
                result = self.lister("zlist", self.area)
                entry = f"GAME.ZIP     {path.stat().st_size:>8}  ".encode() + text + b"  ONE\r\n"
                self.assertEqual(result.stdout, entry + BAR + b"TWO\r\n")


class Scan(ListerTest):
    def test_paths_and_patterns(self):
        a = self.game("A.ZIP", diz=b"A\r\n")
        b = self.game("b.zip", diz=b"B\r\n")
        (self.area / "NOTES.TXT").write_bytes(b"x")
        both = b"A.ZIP\r\n\tA\r\nNOTES.TXT\r\nb.zip\r\n\tB\r\n"
        cases = [
            # arguments, directory to run in, output, exit code
            ([], self.area, both, 0),
            ([self.area], self.work, both, 0),
            ([native(self.area) + ("\\" if WINDOWS else "/")], self.work, both, 0),
            (["../AREA"], self.work, both, 0),
            ([""], self.area, both, 0),
            ([self.area / "*.zip"], self.work, b"A.ZIP\r\n\tA\r\nb.zip\r\n\tB\r\n", 0),
            ([self.area / "B.ZIP"], self.work, b"b.zip\r\n\tB\r\n", 0),
            ([self.area / "*.ARJ"], self.work, b"", 1),
            ([self.area / "MISSING.ZIP"], self.work, b"", 1),
            (["Q:FILES"], self.work, b"", 1),
            (["../" * 40], self.work, b"", 1),
        ]
        for args, cwd, expected, code in cases:
            with self.subTest(args=args):
                result = self.lister("zindent", *args, cwd=cwd)
                self.assertEqual((result.returncode, result.stdout), (code, expected))
                # Nothing that matches is said, naming what was searched.
                self.assertEqual(result.stderr.startswith(b"Fichier non trouv\x82: "), code == 1, result.stderr)
        self.assertTrue(a.exists() and b.exists())

    def test_only_directories_give_an_empty_list(self):
        os.mkdir(self.area / "ONE.DIR")
        result = self.lister("zlist", self.area / "*.DIR")
        self.assertEqual((result.returncode, result.stdout), (0, b""))

    def test_hidden_and_read_only_files_are_listed(self):
        self.game(".hidden.zip", diz=b"H\r\n")
        self.game("RO.ZIP", diz=b"R\r\n")
        os.chmod(self.area / "RO.ZIP", 0o444)
        result = self.lister("zindent", self.area)
        self.assertEqual(result.stdout, b".hidden.zip\r\n\tH\r\nRO.ZIP\r\n\tR\r\n")

    def test_no_working_file_is_met_in_the_scan(self):
        """The built-in extraction writes none, PKUNZIP's is gone before the
        next entry; the one found at the start is kept, and was not there to list."""
        for wrappers in (False, True):
            with self.subTest(wrappers=wrappers):
                for path in self.area.iterdir():
                    path.unlink()
                self.game("A.ZIP", diz=b"A\r\n")
                (self.area / "FILE_ID.DIZ").write_bytes(b"old working file")
                result = self.lister("zlist", cwd=self.area, wrappers=wrappers)
                self.assertEqual(result.stdout.split(b"\r\n"), [self.prefix(self.area / "A.ZIP") + b"A", b""])
                self.assertEqual(sorted(os.listdir(self.area)), ["A.ZIP", "FILE_ID.BAK"])

    def test_a_hostile_name_runs_nothing(self):
        name = "x'$(touch CANARY)`touch CANARY`;&|\n-o.zip"
        if WINDOWS:  # without what Windows forbids in a name; test_windows tries those
            name = "x'$(touch CANARY)`touch CANARY`;&^%PATH%!x!-o.zip"
        for wrappers in (False, True):
            self.game(name, diz=b"Safe\r\n")
            result = self.lister("zindent", self.area, wrappers=wrappers)
            self.assertEqual(result.stdout, shown(name).replace(b"\n", b"\r\n") + b"\r\n\tSafe\r\n")
            self.assertFalse((self.work / "CANARY").exists() or (self.area / "CANARY").exists())


class Output(ListerTest):
    def test_appends_to_the_output_file(self):
        path = self.game(diz=b"ONE\r\n")
        entry = self.prefix(path) + b"ONE\r\n"
        (self.work / "list.txt").write_bytes(b"OLD\r\n\x1a")
        for _ in range(2):
            result = self.lister("zlist", self.area, "LIST.TXT")
            self.assertEqual((result.returncode, result.stdout), (0, b""))
        self.assertEqual((self.work / "list.txt").read_bytes(), b"OLD\r\n\x1a" + entry + entry)
        self.assertEqual(sorted(os.listdir(self.work)), ["list.txt"])

    def test_a_pattern_without_match_creates_the_file_empty(self):
        result = self.lister("zlist", self.area / "*.ARJ", "new.lst")
        self.assertEqual(result.returncode, 1)
        self.assertEqual((self.work / "new.lst").read_bytes(), b"")

    def test_an_output_that_cannot_be_opened(self):
        self.game(diz=b"ONE\r\n")
        for utf8, message in ((False, b"Erreur ouverture fichier en sortie : nodir/x.lst\n"),
                              (True, "Erreur ouverture fichier en sortie : nodir/x.lst\n".encode())):
            result = self.lister("zlist", self.area, "nodir/x.lst", utf8=utf8, list_output=False)
            self.assertEqual((result.returncode, result.stdout, result.stderr), (1, message, b""))

    def test_a_write_error_is_reported(self):
        self.game(diz=b"ONE\r\n")
        for name in ("zlist", "zindent"):
            with self.subTest(name):
                result = self.lister(name, self.area, "/dev/full")
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr, b"Erreur \x82criture fichier en sortie : /dev/full\n")
                with open("/dev/full", "wb") as full:
                    result = subprocess.run(command(program(name), self.area),
                                            stdout=full, stderr=subprocess.PIPE, cwd=self.work,
                                            env=self.environment())
                self.assertEqual(result.returncode, 2)
                self.assertEqual(messages(result.stderr), b"Erreur \x82criture fichier en sortie : stdout\n")


class Terminal(ListerTest):
    def test_a_utf8_terminal_is_shown_utf8_and_a_pipe_gets_the_bytes(self):
        """On Windows a console shows code page 437 whatever the locale (wine
        makes a console of the terminal, which shows a tab as spaces)."""
        self.game(diz=b"\xc9\xcd\xbb caf\x82\r\n")
        for utf8, expected in ((True, "╔═╗ café".encode()), (False, b"\xc9\xcd\xbb caf\x82")):
            if WINDOWS:
                expected = b" " + "╔═╗ café".encode()
            status, shown_text = on_terminal(command(program("zindent"), self.area), self.work,
                                             self.environment(utf8=utf8))
            self.assertEqual(status, 0)
            self.assertIn(expected if WINDOWS else b"\t" + expected, shown_text)
        piped = self.lister("zindent", self.area, utf8=True)
        self.assertEqual(piped.stdout, b"GAME.ZIP\r\n\t\xc9\xcd\xbb caf\x82\r\n")


class RoundTrip(ListerTest):
    def test_ztag_reads_back_what_zlist_wrote(self):
        descriptions = {
            "ONE.ZIP": (b"Plain line\r\nSecond line\r\n", b"Plain line\r\nSecond line\r\n"),
            "TWO.ZIP": (b"  Leading spaces\r\n" + b"x" * 50 + b"\r\nTrailing   \r\n   \r\n",
                        b"Leading spaces\r\n" + b"x" * 45 + b"\r\nTrailing\r\n"),
            "BOX.ZIP": (b"\xc9\xcd\xcd\xbb\r\n\xc8\xcd\xcd\xbc\r\n", b"\xc9\xcd\xcd\xbb\r\n\xc8\xcd\xcd\xbc\r\n"),
        }
        for name, (diz, _) in descriptions.items():
            self.game(name, diz=diz)
        self.assertEqual(self.lister("zlist", self.area, self.dir / "FILES.LST").returncode, 0)
        result = self.run_program("ztag", "*.ZIP", self.dir / "FILES.LST", "/F", cwd=self.area)
        self.assertEqual(result.returncode, 0, result.stderr)
        for name, (_, expected) in descriptions.items():
            with self.subTest(name):
                self.assertEqual(members_of(self.area / name)["FILE_ID.DIZ"], expected)

    def test_ztag_finds_what_zlist_appended_after_a_final_ctrl_z(self):
        self.game("KEYBOARD.ZIP", diz=b"Keyboard macros\r\n")
        self.write("FILES.LST", b"OLD.ZIP          1234  01-03-93  Old entry\r\n\x1a")
        self.assertEqual(self.lister("zlist", self.area / "KEYBOARD.ZIP", self.dir / "FILES.LST").returncode, 0)
        self.assertTrue(self.read("FILES.LST").startswith(b"OLD.ZIP          1234  01-03-93  Old entry\r\n\x1aKEYBOARD.ZIP"))
        result = self.run_program("ztag", "KEYBOARD.ZIP", self.dir / "FILES.LST", "/F", cwd=self.area)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertIn(b"FILE_ID.DIZ remplac\x82\nZIP Comment ajout\x82\n", result.stdout)
        self.assertEqual(members_of(self.area / "KEYBOARD.ZIP")["FILE_ID.DIZ"], b"Keyboard macros\r\n")


class NamesInCodePage437(ListerTest):
    """Names go into the lists in code page 437, '?' for a letter it lacks (said on standard error); the
    messages and a terminal show them as the file system spells them; an entry in code page 437, or in
    UTF-8 as an earlier list may hold it, finds its archive."""

    NAMES = {"été.zip": b"\x82t\x82.zip", "日本.zip": b"??.zip", "GAME.ZIP": b"GAME.ZIP"}

    def test_the_lists_spell_names_in_code_page_437(self):
        for name in self.NAMES:
            self.game(name, diz=b"Own\r\n")
        result = self.lister("zindent", self.area, self.dir / "NAMES.TXT")
        self.assertEqual(result.returncode, 0, result.stderr)
        # In the order of the names as the file system spells them.
        listed = [self.NAMES[name] for name in sorted(self.NAMES, key=str.encode)]
        self.assertEqual(self.read("NAMES.TXT"), b"".join(name + b"\r\n\tOwn\r\n" for name in listed))
        self.assertEqual(result.stderr, shown(self.area / "日本.zip") + b" : nom \x82crit dans la liste avec ? pour "
                         b"les lettres absentes de la page de code 437\n")
        result = self.lister("zlist", self.area, self.dir / "FILES.LST")
        self.assertEqual([line[:12].rstrip() for line in self.read("FILES.LST").split(b"\r\n")[:-1]], listed)
        if not WINDOWS:
            status, shown_text = on_terminal(command(program("zindent"), self.area / "été.zip"), self.work,
                                             self.environment(utf8=True))
            self.assertEqual(status, 0)
            self.assertTrue(shown_text.startswith("été.zip\r".encode()), shown_text)

    def test_entries_in_code_page_437_or_utf8_find_their_archives(self):
        for name in ("ÉTÉ.ZIP", "noël.zip", "日本.zip"):
            self.game(name)
        self.write("LIST.TXT", b"\x90T\x90.ZIP        1  07-14-95  Summer \x82t\x82\r\n"
                   + "noël.zip 1 07-14-95 Christmas\r\n日本.zip 1 07-14-95 Japan\r\n".encode())
        result = self.run_program("ztag", "*.ZIP", self.dir / "LIST.TXT", cwd=self.area)
        self.assertEqual((result.returncode, result.stderr), (0, b""), result.stdout)
        self.assertEqual(members_of(self.area / "ÉTÉ.ZIP")["FILE_ID.DIZ"], b"Summer \x82t\x82\r\n")
        self.assertEqual(members_of(self.area / "noël.zip")["FILE_ID.DIZ"], b"Christmas\r\n")
        self.assertEqual(members_of(self.area / "日本.zip")["FILE_ID.DIZ"], b"Japan\r\n")


@unittest.skipUnless(REALDATA.is_dir(), "the real BBS data is not at hand")
class RealData(ListerTest):
    def test_real_archives_list_as_unzip_extracts_them(self):
        for source in (REALDATA / "zip").iterdir():
            shutil.copy(source, self.area / source.name)
        result = self.lister("zindent", self.area)
        self.assertEqual(result.returncode, 0)
        expected = b""
        for name in sorted(os.listdir(self.area)):
            expected += name.encode() + b"\r\n"
            diz = subprocess.run(["unzip", "-p", "-C", str(self.area / name), "FILE_ID.DIZ"], capture_output=True)
            if diz.returncode == 0:
                for line in diz.stdout.split(b"\x1a")[0].replace(b"\r\n", b"\n").split(b"\n"):
                    while line:
                        expected += b"\t" + line[:127] + b"\r\n"
                        line = line[127:]
        self.assertEqual(result.stdout, expected)


if __name__ == "__main__":
    unittest.main()
