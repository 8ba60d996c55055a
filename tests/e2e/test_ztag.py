"""ZTAG end to end: start-up messages, the archive updates, the hooks, the
file-list reader and the errors, byte for byte."""

import os
import shutil
import stat
import zipfile
from pathlib import Path

from support import (EMULATOR, PLATFORM_NAME, WINDOWS, AreaTest, comment_of, directory_as_file, echo_hook, hook_line,
                     info_of, make_zip, members_of, no_such_file, posix_only, program, shown, unzip_test, write_hook)

USAGE = (b"\nZTAG 1.4 - FILE_ID.DIZ pour PCBoard (" + PLATFORM_NAME + b")\n\n"
         b"Ins\x8are FILE_ID.DIZ et ZIP Comment dans fichier(s) ZIP\n"
         b"\x85 partir de descriptions d'une filelist PCBoard\n\n"
         b"Usage :   ZTAG [filespec] [filelist] [/F] [/D]\n\n"
         b"filespec  fichier(s) ZIP \x85 traiter, par d\x82" b"faut: *.ZIP\n"
         b"filelist  fichier avec descriptions au format PCBoard\n"
         b"          par d\x82" b"faut: FILELIST.TXT\n"
         b"/F        pour forcer la mise \x85 jour du FILE_ID.DIZ\n"
         b"/D        pour garder la date et l'heure des fichiers ZIP modifi\x82s\n\n")

OWN_DIZ = b"Own description\r\nsecond line \xc4\xc4\r\n"
OTHER = b"some member data\n" * 50


def entry(name, *lines, size=12345, date="01-03-93"):
    """A PCBoard entry as the list builder writes it."""
    first = f"{name:<12} {size:>8}  {date}  ".encode() + (lines[0] if lines else b"")
    rest = [b"                               | " + line for line in lines[1:]]
    return b"".join(line + b"\r\n" for line in [first, *rest])


def added(message):
    return b"FILE_ID.DIZ ajout\x82\n" if message == "ajoute" else b"FILE_ID.DIZ remplac\x82\n"


FOUND = b"FILE_ID.DIZ trouv\x82\n"


def no_entry(path, list_name=b"FILELIST.TXT"):
    """What standard error says of an archive that the list has no entry for."""
    return shown(path) + b" : pas d'entr\x82e dans " + list_name + b"\n"


def empty_entry(path, list_name=b"FILELIST.TXT"):
    """What standard error says of an archive whose entry has no text."""
    return shown(path) + b" : entr\x82e sans description dans " + list_name + b"\n"
COMMENT_SET = b"ZIP Comment ajout\x82\n"


class ZtagTest(AreaTest):
    wrappers = False

    def ztag(self, *args, **kwargs):
        kwargs.setdefault("wrappers", self.wrappers)
        return self.run_program("ztag", *args, **kwargs)

    def archive(self, name, diz=None, comment=b"", when=(1994, 6, 7, 8, 9, 10)):
        members = [("README.TXT", OTHER)] + ([("FILE_ID.DIZ", diz)] if diz is not None else [])
        (self.dir / name).parent.mkdir(exist_ok=True)
        path = make_zip(self.dir / name, members, comment)
        self.set_mtime(name, 1996, 2, 3, 4)
        return path

    def header(self, name):
        return b"\n" + shown(self.dir / name) + b":\n"



class StartUp(ZtagTest):
    def test_usage_and_start_up_messages(self):
        deep = "../" * 40 + "LIST.TXT"
        cases = [
            # arguments, zip archive present, expected output, status
            (["/?"], False, USAGE, 0),
            (["/?", "x", "/F", "more"], True, USAGE, 0),
            ([], False, b"Fichier non trouv\x82: *.ZIP\n\n" + USAGE, 1),
            (["c:\\files\\*.zip"], True, b"Fichier non trouv\x82: C:\\FILES\\*.ZIP\n\n" + USAGE, 1),
            (["/f"], True, b"Fichier non trouv\x82: /F\n\n" + USAGE, 1),
            (["*.ZIP", "Q:list.txt"], True, b"Filelist non trouv\x82: Q:list.txt\n\n" + USAGE, 1),
            (["*.ARJ", "Q:LIST.TXT"], False, b"Filelist non trouv\x82: Q:LIST.TXT\n\n" + USAGE, 1),
            (["*.ZIP", deep], True, b"Filelist non trouv\x82: " + deep.encode() + b"\n\n" + USAGE, 1),
        ]
        for args, with_zip, expected, status in cases:
            with self.subTest(args=args):
                if with_zip:
                    self.archive("GAME.ZIP", diz=None)
                result = self.ztag(*args)
                self.assertEqual(result.stdout, expected)
                self.assertEqual(result.returncode, status)
                self.assertEqual(result.stderr, b"")
                if with_zip:
                    os.remove(self.dir / "GAME.ZIP")

    @posix_only("the locale decides; on Windows only a console converts (test_windows)")
    def test_messages_are_converted_on_a_utf8_locale_only(self):
        self.assertEqual(self.ztag("/?", utf8=True).stdout, USAGE.decode("cp437").encode("utf-8"))
        self.assertEqual(self.ztag("/?", utf8=False).stdout, USAGE)
        result = self.ztag(b"\x82*.ZIP", utf8=True)
        self.assertTrue(result.stdout.startswith("Fichier non trouvé: ".encode() + b"\x82*.ZIP\n\n"))

    def test_an_absolute_path_on_a_missing_drive_passes_start_up(self):
        self.archive("GAME.ZIP", diz=OWN_DIZ)
        result = self.ztag("*.ZIP", "Q:\\LIST.TXT")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, self.header("GAME.ZIP") + FOUND + COMMENT_SET)

    def test_only_directories_match(self):
        os.mkdir(self.dir / "OLD.ZIP")
        self.write("FILE_ID.DIZ", b"left from before")
        result = self.ztag()
        self.assertEqual((result.returncode, result.stdout), (0, b""))
        self.assertFalse((self.dir / "FILE_ID.DIZ").exists())
        self.assertEqual(self.read("FILE_ID.BAK"), b"left from before")


class CommandLine(ZtagTest):
    def test_a_switch_as_the_second_argument_and_switches_that_are_none(self):
        unknown = b"Option inconnue ignor\x82e : "
        cases = [
            # arguments, the comment A.ZIP gets, whether it keeps its date, standard error
            (["*.ZIP", "/F"], b"Listed\r\n", False, b""),
            (["*.ZIP", "/d"], OWN_DIZ, True, b""),
            (["*.ZIP", "/D", "/f"], b"Listed\r\n", True, b""),
            (["*.ZIP", "FILELIST.TXT", "-f", "/X", "/F", "more"], b"Listed\r\n", False,
             unknown + b"-f\n" + unknown + b"/X\n"),
        ]
        for args, comment, keeps_date, stderr in cases:
            with self.subTest(args=args):
                self.archive("A.ZIP", diz=OWN_DIZ)
                self.write("FILELIST.TXT", entry("A.ZIP", b"Listed"))
                before = os.stat(self.dir / "A.ZIP").st_mtime
                result = self.ztag(*args)
                self.assertEqual((result.returncode, result.stderr), (0, stderr))
                self.assertEqual(result.stdout, self.header("A.ZIP") +
                                 (FOUND if comment == OWN_DIZ else added("remplace")) + COMMENT_SET)
                self.assertEqual(comment_of(self.dir / "A.ZIP"), comment)
                self.assertEqual(os.stat(self.dir / "A.ZIP").st_mtime == before, keeps_date)


class ArchiveUpdates(ZtagTest):
    def test_found_sets_the_comment_without_opening_the_list(self):
        self.archive("GAME.ZIP", diz=OWN_DIZ, comment=b"old")
        self.archive("lower.zip", diz=OWN_DIZ)
        before = {i.filename: i.CRC for i in zipfile.ZipFile(self.dir / "GAME.ZIP").infolist()}
        result = self.ztag()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, self.header("GAME.ZIP") + FOUND + COMMENT_SET +
                         self.header("lower.zip") + FOUND + COMMENT_SET)
        for name in ("GAME.ZIP", "lower.zip"):
            self.assertEqual(comment_of(self.dir / name), OWN_DIZ)
            self.assertTrue(unzip_test(self.dir / name))
        self.assertEqual({i.filename: i.CRC for i in zipfile.ZipFile(self.dir / "GAME.ZIP").infolist()}, before)
        self.assertEqual(self.listing(), ["GAME.ZIP", "lower.zip"])

    def test_added_from_the_list_with_the_archives_date(self):
        self.archive("GAME.ZIP")
        self.write("filelist.txt", entry("GAME.ZIP", b"A fine game", b"second line"))
        result = self.ztag()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, self.header("GAME.ZIP") + added("ajoute") + COMMENT_SET)
        archive = self.dir / "GAME.ZIP"
        self.assertEqual(members_of(archive)["FILE_ID.DIZ"], b"A fine game\r\nsecond line\r\n")
        self.assertEqual(comment_of(archive), b"A fine game\r\nsecond line\r\n")
        self.assertEqual(info_of(archive, "FILE_ID.DIZ").date_time, (1996, 2, 3, 4, 0, 0))
        self.assertEqual(members_of(archive)["README.TXT"], OTHER)
        self.assertEqual(self.listing(), ["GAME.ZIP", "filelist.txt"])

    def test_force_replaces_and_adds(self):
        for flag in ("/F", "/f"):
            with self.subTest(flag=flag):
                self.archive("HAS.ZIP", diz=OWN_DIZ)
                self.archive("NONE.ZIP")
                self.archive("OWNONLY.ZIP", diz=OWN_DIZ, comment=b"keep me")
                self.write("LIST.TXT", entry("HAS.ZIP", b"From the list") + entry("NONE.ZIP", b"Also listed"))
                untouched = self.read("OWNONLY.ZIP")
                result = self.ztag("*.ZIP", "LIST.TXT", flag)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, self.header("HAS.ZIP") + added("remplace") + COMMENT_SET +
                                 self.header("NONE.ZIP") + added("ajoute") + COMMENT_SET)
                self.assertEqual(members_of(self.dir / "HAS.ZIP")["FILE_ID.DIZ"], b"From the list\r\n")
                self.assertEqual(sorted(members_of(self.dir / "HAS.ZIP")), ["FILE_ID.DIZ", "README.TXT"])
                self.assertEqual(comment_of(self.dir / "NONE.ZIP"), b"Also listed\r\n")
                self.assertEqual(self.read("OWNONLY.ZIP"), untouched)

    def test_no_entry_and_no_description_leaves_the_archive(self):
        self.archive("GAME.ZIP")
        before = self.read("GAME.ZIP")
        self.write("FILELIST.TXT", entry("OTHER.ZIP", b"Not this one") + entry("GAMES.ZIP", b"a longer name"))
        result = self.ztag()
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", no_entry(self.dir / "GAME.ZIP")))
        self.assertEqual(self.read("GAME.ZIP"), before)

    def test_a_found_file_of_another_extension_stands_for_its_zip_twin_only(self):
        self.write("README.TXT", b"just text")
        self.write("GAME.LBR", b"a CP/M library")
        self.archive("game.zip")
        self.write("LIST.LST", entry("README.TXT", b"Read me") + entry("GAME.LBR", b"The game"))
        result = self.ztag("*.LBR", "LIST.LST")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(result.stdout, self.header("game.zip") + added("ajoute") + COMMENT_SET)
        self.assertEqual(members_of(self.dir / "game.zip")["FILE_ID.DIZ"], b"The game\r\n")
        # No twin: said, and no archive is made.
        result = self.ztag("*.TXT", "LIST.LST")
        self.assertEqual((result.returncode, result.stdout), (0, b""))
        self.assertEqual(result.stderr, shown(self.dir / "README.TXT") + b" : pas une archive ZIP\n")
        self.assertEqual(self.listing(), ["GAME.LBR", "LIST.LST", "README.TXT", "game.zip"])

    def test_entries_typed_with_single_spaces_whatever_the_names_length(self):
        typed = {"GAME.ZIP": b"GAMETOOL two", "Set Bug Tool.zip": b"SETBUG - tiny helper", "SB.zip": b"SBTOOL one"}
        self.write("FILELIST.TXT", b"".join(name.encode() + b" 1218 02-02-97 " + text + b"\r\n"
                                            for name, text in typed.items()))
        for name in typed:
            self.archive(name)
        result = self.ztag("*.ZIP")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        for name, text in typed.items():
            self.assertEqual(members_of(self.dir / name)["FILE_ID.DIZ"], text + b"\r\n", name)

    def test_long_names_keep_the_archive_found(self):
        self.archive("game-1.2.zip")
        self.write("FILELIST.TXT", entry("game-1.2.zip", b"Dotted name"))
        result = self.ztag()
        self.assertEqual(result.stdout, self.header("game-1.2.zip") + added("ajoute") + COMMENT_SET)
        self.assertEqual(members_of(self.dir / "game-1.2.zip")["FILE_ID.DIZ"], b"Dotted name\r\n")
        self.assertEqual(self.listing(), ["FILELIST.TXT", "game-1.2.zip"])

    def test_a_spec_in_another_case_finds_the_real_names(self):
        os.makedirs(self.dir / "Files" / "Games")
        make_zip(self.dir / "Files" / "Games" / "doom.zip", [("FILE_ID.DIZ", OWN_DIZ)])
        result = self.ztag(self.dir / "files" / "games" / "*.zip")
        self.assertEqual(result.stdout, self.header("Files/Games/doom.zip") + FOUND + COMMENT_SET)

    def test_hidden_archives_are_processed(self):
        self.archive(".hidden.zip", diz=OWN_DIZ)
        result = self.ztag()
        self.assertEqual(result.stdout, self.header(".hidden.zip") + FOUND + COMMENT_SET)
        self.assertEqual(comment_of(self.dir / ".hidden.zip"), OWN_DIZ)

    @posix_only("the file's mode bits decide; Windows refuses a read-only archive (test_windows)")
    def test_read_only_archives_are_processed(self):
        self.archive("RO.ZIP", diz=OWN_DIZ)
        os.chmod(self.dir / "RO.ZIP", 0o444)
        result = self.ztag()
        self.assertEqual(result.stdout, self.header("RO.ZIP") + FOUND + COMMENT_SET)
        self.assertEqual(stat.S_IMODE(os.stat(self.dir / "RO.ZIP").st_mode), 0o444)


class Hooks(ZtagTest):
    """The archives are in a directory of their own, the hooks in the current one."""

    def test_hooks_run_around_the_archiver_in_order(self):
        self.archive("area/GAME.ZIP", diz=OWN_DIZ)
        echo_hook(self.dir / "prediz.bat", b"pre")
        echo_hook(self.dir / "POSTDIZ.BAT", b"post")
        result = self.ztag(self.dir / "area" / "*.ZIP")
        path = self.dir / "area" / "GAME.ZIP"
        self.assertEqual(result.stdout, self.header("area/GAME.ZIP") + FOUND + hook_line(b"pre", path) +
                         COMMENT_SET + hook_line(b"post", path))
        self.assertEqual(result.stderr, b"")

    def test_a_hook_from_the_programs_directory(self):
        bin_dir = self.dir / "bin"
        bin_dir.mkdir()
        copy = bin_dir / Path(program("ztag")).name
        shutil.copy(program("ztag"), copy)
        echo_hook(bin_dir / "PREDIZ.BAT", b"pre-from-bin")
        echo_hook(bin_dir / "POSTDIZ.BAT", b"post-from-bin")
        echo_hook(self.dir / "PREDIZ.BAT", b"pre-here")
        self.archive("area/GAME.ZIP", diz=OWN_DIZ)
        result = self.run_program(copy, self.dir / "area" / "*.ZIP", wrappers=self.wrappers)
        path = self.dir / "area" / "GAME.ZIP"
        self.assertEqual(result.stdout, self.header("area/GAME.ZIP") + FOUND + hook_line(b"pre-here", path) +
                         COMMENT_SET + hook_line(b"post-from-bin", path))

    def test_no_hook_runs_for_an_archive_left_alone(self):
        self.archive("area/GAME.ZIP")
        self.write("FILELIST.TXT", entry("OTHER.ZIP", b"Not this one"))
        echo_hook(self.dir / "PREDIZ.BAT", b"pre")
        result = self.ztag(self.dir / "area" / "*.ZIP")
        self.assertEqual((result.returncode, result.stdout, result.stderr),
                         (0, b"", no_entry(self.dir / "area" / "GAME.ZIP")))

    def test_a_hook_that_edits_the_list_between_archives_is_heard(self):
        # The list is kept indexed from one archive to the next; each edit must show.
        for name in ("A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP"):
            self.archive("area/" + name)
        listing = entry("A.ZIP", b"Listed A") + entry("C.ZIP", b"Listed C")
        self.write("FILELIST.TXT", listing)
        self.write("more.txt", entry("B.ZIP", b"Appended for B"))
        # The batch file's editions, made here as the shell's sed makes them.
        edited_c = (listing + entry("B.ZIP", b"Appended for B")).replace(b"Listed C", b"Edited C")
        self.write("edited_c.txt", edited_c)
        self.write("edited_d.txt", edited_c.replace(b"Edited C", b"Edited D").replace(b"\nC.ZIP", b"\nD.ZIP"))
        write_hook(self.dir / "POSTDIZ.BAT", [
            b'case "$1" in',
            # Appended: the list grows.
            b"*A.ZIP) cat more.txt >> FILELIST.TXT ;;",
            # Replaced by a file of the same size: only the inode and the time tell.
            b"*B.ZIP) sed 's/Listed C/Edited C/' FILELIST.TXT > new && mv new FILELIST.TXT ;;",
            # Rewritten in place, the same size again.
            b"*C.ZIP) sed -i 's/Edited C/Edited D/; s/^C.ZIP/D.ZIP/' FILELIST.TXT ;;",
            b"esac",
        ], [
            b'if /i "%~nx1"=="A.ZIP" type more.txt >> FILELIST.TXT',
            b'if /i "%~nx1"=="B.ZIP" (copy /y edited_c.txt new >nul & move /y new FILELIST.TXT >nul)',
            b'if /i "%~nx1"=="C.ZIP" copy /y edited_d.txt FILELIST.TXT >nul',
        ])
        result = self.ztag(self.dir / "area" / "*.ZIP", "FILELIST.TXT")
        self.assertEqual(result.returncode, 0, result.stderr)
        area = self.dir / "area"
        self.assertEqual(members_of(area / "A.ZIP")["FILE_ID.DIZ"], b"Listed A\r\n")
        self.assertEqual(members_of(area / "B.ZIP")["FILE_ID.DIZ"], b"Appended for B\r\n")
        self.assertEqual(members_of(area / "C.ZIP")["FILE_ID.DIZ"], b"Edited C\r\n")
        self.assertEqual(members_of(area / "D.ZIP")["FILE_ID.DIZ"], b"Edited D\r\n")

    def test_a_hostile_archive_name_reaches_the_hook_as_one_argument(self):
        name = "a b'$(touch CANARY)`touch CANARY`;x&.zip"
        self.archive("area/" + name, diz=OWN_DIZ)
        echo_hook(self.dir / "PREDIZ.BAT", b"pre")
        result = self.ztag(self.dir / "area" / "*.ZIP")
        self.assertIn(hook_line(b"pre", self.dir / "area" / name), result.stdout)
        self.assertEqual(sorted(os.listdir(self.dir)), ["PREDIZ.BAT", "area"])
        self.assertEqual(os.listdir(self.dir / "area"), [name])


class ListReader(ZtagTest):
    """Each list gives the archive GAME.ZIP the description shown, or none
    (NO_ENTRY), or an entry without text (EMPTY), which is no description."""

    NO_ENTRY, EMPTY = None, b""

    CASES = [
        ("entry and continuations", entry("GAME.ZIP", b"One", b"Two", b"Three"), b"One\r\nTwo\r\nThree\r\n"),
        ("another extension matches", entry("GAME.ARJ", b"Arj"), b"Arj\r\n"),
        ("first match wins", entry("GAME.ZIP", b"First") + entry("GAME.LZH", b"Second"), b"First\r\n"),
        ("lower case matches", entry("game.zip", b"Yes"), b"Yes\r\n"),
        ("mixed case matches", entry("Game.Zip", b"Yes"), b"Yes\r\n"),
        ("a longer name does not match", entry("GAMES.ZIP", b"No"), NO_ENTRY),
        ("its own name wins over another file's",
         entry("GAME.LBR", b"Another file", b"of the same base name") + entry("GAME.ZIP", b"Its own"), b"Its own\r\n"),
        ("its own name in another case wins over another file's",
         entry("GAME.LBR", b"Another file") + entry("game.zip", b"Its own"), b"Its own\r\n"),
        ("its own name byte for byte wins over another case",
         entry("game.zip", b"The lower-case file") + entry("GAME.ZIP", b"Its own"), b"Its own\r\n"),
        ("leading dots skipped", b"..GAME.ZIP" + b" " * 23 + b"Dots\r\n", b"Dots\r\n"),
        ("spaces before the text dropped", entry("GAME.ZIP", b"   Spaced   "), b"Spaced\r\n"),
        ("a tab is text", entry("GAME.ZIP", b"\tTabbed"), b"\tTabbed\r\n"),
        ("cut to 45", entry("GAME.ZIP", b"x" * 60), b"x" * 45 + b"\r\n"),
        ("cut then trimmed", entry("GAME.ZIP", b"ABC" + b" " * 42 + b"DEF"), b"ABC\r\n"),
        ("tab continues", entry("GAME.ZIP", b"One") + b"\t" + b" " * 32 + b"Two\r\n", b"One\r\nTwo\r\n"),
        ("spaces-only line goes on", entry("GAME.ZIP", b"One", b"   ", b"Two"), b"One\r\nTwo\r\n"),
        ("empty line ends", entry("GAME.ZIP", b"One") + b"\r\n" + b"                               | Two\r\n",
         b"One\r\n"),
        ("next entry ends", entry("GAME.ZIP", b"One") + entry("NEXT.ZIP", b"Other"), b"One\r\n"),
        ("short matched line", b"GAME.ZIP 12\r\n" + b"                               | Two\r\n", b"Two\r\n"),
        ("no text at all", entry("GAME.ZIP"), EMPTY),
        ("no text at all, a later entry not taken", entry("GAME.ZIP") + entry("GAME.ARJ", b"Other"), EMPTY),
        ("last line without newline", entry("GAME.ZIP", b"Last")[:-2], b"Last\r\n"),
        ("no dot, last line, exact", b"OTHER.ZIP\r\nGAME", EMPTY),
        ("no dot with newline", b"GAME\r\n", NO_ENTRY),
        # A list is read to the end of the file: a Ctrl-Z is skipped, or ends the line where two lists were joined.
        ("entries after a ctrl-z", entry("OTHER.ZIP", b"x") + b"\x1a" + entry("GAME.ZIP", b"After"), b"After\r\n"),
        ("entries after a run of ctrl-z", b"\x1a\x1a" + entry("GAME.ZIP", b"After", b"Two"), b"After\r\nTwo\r\n"),
        ("a final ctrl-z ends nothing", entry("GAME.ZIP", b"One", b"Two") + b"\x1a\x1a", b"One\r\nTwo\r\n"),
        ("two lists joined within a line",
         entry("OTHER.ZIP", b"x", b"no line end")[:-2] + b"\x1a" + entry("GAME.ZIP", b"Joined"), b"Joined\r\n"),
        ("a ctrl-z before a line end",
         entry("GAME.ZIP", b"One")[:-2] + b"\x1a\r\n" + b" " * 31 + b"| Two\r\n", b"One\r\nTwo\r\n"),
        ("lone CR is a character", entry("GAME.ZIP", b"A\rB"), b"A\rB\r\n"),
        # Typed by hand with single spaces: the text after the date, whatever the name's length.
        ("typed, single spaces", b"GAME.ZIP 1218 02-02-97 GAMETOOL two\r\n", b"GAMETOOL two\r\n"),
        ("typed, a short name", b"Game.zip 1218 02-02-97 SBTOOL one\r\n", b"SBTOOL one\r\n"),
        ("typed, continued", b"GAME.ZIP 1 02-02-97 One\r\n" + b" " * 31 + b"| Two\r\n", b"One\r\nTwo\r\n"),
        ("cp437 bytes kept", entry("GAME.ZIP", b"\xc9\xcd\xbb \x82t\x82"), b"\xc9\xcd\xbb \x82t\x82\r\n"),
        # A line over 125 characters: its remainder is read as a line of its own.
        ("long line, remainder ends", entry("GAME.ZIP", b"A" * 40 + b" " * 53 + b"tail", b"Lost"),
         b"A" * 40 + b"\r\n"),
        ("long line, remainder continues",
         entry("GAME.ZIP", b"A" * 92 + b" " * 34 + b"B" * 10, b"Kept"), b"A" * 45 + b"\r\n" + b"B" * 10 + b"\r\nKept\r\n"),
        ("exactly 125 before newline", entry("GAME.ZIP", b"A" * 92, b"Next"), b"A" * 45 + b"\r\nNext\r\n"),
        ("126 before newline", entry("GAME.ZIP", b"A" * 93, b"Lost"), b"A" * 45 + b"\r\n"),
    ]

    def test_descriptions_read_from_the_list(self):
        for label, listing, expected in self.CASES:
            with self.subTest(label):
                self.archive("GAME.ZIP")
                before = self.read("GAME.ZIP")
                self.write("FILELIST.TXT", listing)
                result = self.ztag()
                self.assertEqual(result.returncode, 0, result.stderr)
                if not expected:
                    self.assertEqual(result.stdout, b"")
                    self.assertEqual(result.stderr, (no_entry if expected is None else empty_entry)(
                        self.dir / "GAME.ZIP"))
                    self.assertEqual(self.read("GAME.ZIP"), before)
                else:
                    self.assertEqual(result.stderr, b"")
                    self.assertEqual(result.stdout, self.header("GAME.ZIP") + added("ajoute") + COMMENT_SET)
                    self.assertEqual(members_of(self.dir / "GAME.ZIP")["FILE_ID.DIZ"], expected)
                    self.assertEqual(comment_of(self.dir / "GAME.ZIP"), expected)


class Errors(ZtagTest):
    def test_a_list_that_cannot_be_read_is_said_once_and_every_archive_is_processed(self):
        cases = [
            # the list argument, what stands there, whether an archive needs the list
            ("NOPE.TXT", None, True),
            ("LISTDIR", "directory", True),
            # Named on the command line: said as the run starts, even when no archive needs it.
            ("NOPE.TXT", None, False),
            # The default one only when an archive needs it: an area may well do without.
            (None, None, True),
            (None, None, False),
        ]
        reasons = {None: no_such_file(), "directory": directory_as_file()}
        for list_name, kind, needed in cases:
            with self.subTest(list_name=list_name, needed=needed):
                for name in ("A.ZIP", "B.ZIP", "C.ZIP"):
                    if os.path.exists(self.dir / name):
                        os.remove(self.dir / name)
                self.archive("A.ZIP", diz=OWN_DIZ)
                if needed:
                    self.archive("B.ZIP")
                self.archive("C.ZIP", diz=OWN_DIZ)
                if kind == "directory":
                    os.mkdir(self.dir / list_name)
                result = self.ztag(*(["*.ZIP", list_name] if list_name else []))
                said = b"Can't open input file: " + shown(self.dir / (list_name or "FILELIST.TXT")) + b": " + \
                    reasons[kind] + b"\n"
                self.assertEqual(result.stdout, self.header("A.ZIP") + FOUND + COMMENT_SET +
                                 self.header("C.ZIP") + FOUND + COMMENT_SET)
                self.assertEqual(comment_of(self.dir / "C.ZIP"), OWN_DIZ)
                if needed:
                    # Said once, before the archive that needed it is reported as a miss; status 1.
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stderr, said + no_entry(self.dir / "B.ZIP", (list_name or "FILELIST.TXT").encode()))
                    self.assertNotIn("FILE_ID.DIZ", members_of(self.dir / "B.ZIP"))
                else:
                    self.assertEqual((result.returncode, result.stderr), (0, said if list_name else b""))

    def test_a_working_file_that_cannot_be_removed_stops_the_run(self):
        self.archive("GAME.ZIP", diz=OWN_DIZ)
        os.mkdir(self.dir / "FILE_ID.DIZ")
        before = self.read("GAME.ZIP")
        result = self.ztag()
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr, b"Can't open output file: " + shown(self.dir / "FILE_ID.DIZ") +
                         b": " + directory_as_file() + b"\n")
        self.assertEqual(self.read("GAME.ZIP"), before)

    @posix_only("names that differ only in letter case are one file on Windows")
    def test_a_users_lower_case_file_id_diz_is_never_the_working_file(self):
        self.archive("GAME.ZIP")
        self.write("file_id.diz", b"the user's own file")
        self.write("FILELIST.TXT", entry("OTHER.ZIP", b"x"))
        result = self.ztag()
        self.assertEqual((result.returncode, result.stdout), (0, b""))
        self.assertEqual(self.read("file_id.diz"), b"the user's own file")

    def test_an_archive_that_cannot_be_updated_is_reported(self):
        area = self.dir / "area"
        self.write("area/BAD.ZIP", b"PK\x03\x04 damaged beyond repair")
        self.archive("area/GOOD.ZIP")
        self.write("FILELIST.TXT", entry("BAD.ZIP", b"Bad") + entry("GOOD.ZIP", b"Good"))
        # A hook without an interpreter line runs too; not under an emulator,
        # where the shell's second try is never made (support.reports_failed_starts).
        write_hook(self.dir / "POSTDIZ.BAT", [b"echo post"], [b"echo post"],
                   interpreter=b"#!/bin/sh" if EMULATOR else None)
        result = self.ztag(area / "*.ZIP", "FILELIST.TXT")
        self.assertEqual(result.returncode, 4)
        lines = result.stdout.split(b"\n")
        # The damaged archive is said as soon as it is read, and no hook runs for it.
        self.assertEqual(lines[:3], [b"", shown(area / "BAD.ZIP") + b":",
                                     b"Erreur: archive non mise \x85 jour (pas de fin de r\x82pertoire central: tronqu\x82e ou "
                                     b"endommag\x82e)"])
        self.assertEqual(lines[3:], [b"", shown(area / "GOOD.ZIP") + b":",
                                     b"FILE_ID.DIZ ajout\x82", b"ZIP Comment ajout\x82", b"post", b""])
        self.assertEqual(self.read("area/BAD.ZIP"), b"PK\x03\x04 damaged beyond repair")
        self.assertEqual(comment_of(area / "GOOD.ZIP"), b"Good\r\n")


class NothingSaidOfWhatFailed(ZtagTest):
    """An archive left as it was because something failed after its working
    file was written is never said to have got FILE_ID.DIZ: no "ajouté" or
    "remplacé", and status 4. A hook that takes the working file away, or
    puts a link in its place, is such a failure."""

    CASES = [
        # what PREDIZ.BAT does (POSIX, Windows), the reason said
        ("removes it", b"rm FILE_ID.DIZ", b"del FILE_ID.DIZ",
         b"impossible de lire FILE_ID.DIZ: " + no_such_file()),
        ("puts a link there", b"rm FILE_ID.DIZ; ln -s FILELIST.TXT FILE_ID.DIZ", None,
         b"FILE_ID.DIZ n'est pas celui du programme (lien symbolique)"),
    ]

    def test_the_archive_is_said_not_updated_only(self):
        # The archives lie apart from the hook: on Windows a hook beside them never runs.
        for label, posix, windows, reason in self.CASES:
            if windows is None and WINDOWS:
                continue
            for force in (False, True):
                for wrappers in (False, True):
                    with self.subTest(label, force=force, wrappers=wrappers):
                        self.archive("area/GAME.ZIP", diz=OWN_DIZ if force else None)
                        before = self.read("area/GAME.ZIP")
                        self.write("FILELIST.TXT", entry("GAME.ZIP", b"Listed"))
                        write_hook(self.dir / "PREDIZ.BAT", [posix], [windows or b""])
                        result = self.ztag(self.dir / "area" / "*.ZIP", "FILELIST.TXT", *(["/F"] if force else []),
                                           wrappers=wrappers)
                        self.assertEqual(result.returncode, 4, result.stdout)
                        self.assertEqual(result.stdout, self.header("area/GAME.ZIP") +
                                         b"Erreur: archive non mise \x85 jour (" + reason + b")\n")
                        self.assertEqual(self.read("area/GAME.ZIP"), before)


class CommandForm(ZtagTest):
    """The main cases once more, through PKZIP and PKUNZIP command lines."""

    wrappers = True

    def test_found_added_and_replaced(self):
        self.archive("HAS.ZIP", diz=OWN_DIZ)
        self.archive("NONE.ZIP")
        self.write("FILELIST.TXT", entry("NONE.ZIP", b"Listed"))
        result = self.ztag()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, self.header("HAS.ZIP") + FOUND + COMMENT_SET +
                         self.header("NONE.ZIP") + added("ajoute") + COMMENT_SET)
        self.assertEqual(comment_of(self.dir / "HAS.ZIP"), OWN_DIZ)
        self.assertEqual(members_of(self.dir / "NONE.ZIP")["FILE_ID.DIZ"], b"Listed\r\n")
        self.assertEqual(info_of(self.dir / "NONE.ZIP", "FILE_ID.DIZ").date_time, (1996, 2, 3, 4, 0, 0))
        self.write("FILELIST.TXT", entry("HAS.ZIP", b"Replaced"))
        result = self.ztag("*.ZIP", "FILELIST.TXT", "/F")
        self.assertEqual(result.stdout, self.header("HAS.ZIP") + added("remplace") + COMMENT_SET)
        self.assertEqual(comment_of(self.dir / "HAS.ZIP"), b"Replaced\r\n")
        self.assertEqual(self.listing(), ["FILELIST.TXT", "HAS.ZIP", "NONE.ZIP"])

    def test_a_failing_archiver_is_reported(self):
        self.write("BAD.ZIP", b"not a zip")
        self.write("FILELIST.TXT", entry("BAD.ZIP", b"Listed"))
        result = self.ztag()
        self.assertEqual(result.returncode, 4)
        self.assertIn(b"Erreur: archive non mise \x85 jour (l'archiveur a fini avec le code", result.stdout)


if __name__ == "__main__":
    import unittest
    unittest.main()
