"""A FILE_ID.DIZ that the built-in archiver cannot read (PPMd, Deflate64,
encrypted) is never taken for none: ZTAG without /F leaves the archive alone
and says why (status 4), ZTAG /F replaces it ("remplacé"), and the list
builders list the file without a description and say on standard error which
file and why. One compressed with LZMA is read like any other."""

import shutil
import subprocess
import unittest
import zipfile

from support import AreaTest, shown

DIZ = b"".join(b"GAME %d.0 - a game of the file area, shareware\r\n" % i for i in range(8))
README = b"read me carefully, this is the readme text\n" * 200
LIST = b"GAME.ZIP        12345  01-03-93  From the list\r\n"

# How the archive is made, and the reason the programs give.
UNREADABLE = [
    ("PPMd", ["7z", "a", "-tzip", "-mm=PPMd"], b"m\x82thode 98 (PPMd) non prise en charge"),
    ("Deflate64", ["7z", "a", "-tzip", "-mm=Deflate64"],
     b"m\x82thode 9 (Deflate64) non prise en charge"),
    ("encrypted", ["zip", "-q", "-P", "secret"], b"chiffr\x82"),
]


@unittest.skipUnless(shutil.which("7z"), "7z (p7zip-full) is missing")
class UnreadableDescription(AreaTest):
    def make(self, command):
        area = self.dir / "area"
        shutil.rmtree(area, ignore_errors=True)
        area.mkdir()
        source = self.dir / "source"
        source.mkdir(exist_ok=True)
        (source / "FILE_ID.DIZ").write_bytes(DIZ)
        (source / "README.TXT").write_bytes(README)
        archive = area / "GAME.ZIP"
        quiet = ["-bd", "-bso0"] if command[0] == "7z" else []
        subprocess.run([*command, *quiet, str(archive), "FILE_ID.DIZ", "README.TXT"], cwd=source, check=True)
        self.write("FILELIST.TXT", LIST)
        return area, archive

    def header(self, archive):
        return b"\n" + shown(archive) + b":\n"

    def test_ztag_leaves_the_archive_and_says_why(self):
        for label, command, reason in UNREADABLE:
            with self.subTest(label):
                area, archive = self.make(command)
                before = archive.read_bytes()
                result = self.run_program("ztag", area / "*.ZIP", self.dir / "FILELIST.TXT")
                self.assertEqual(result.returncode, 4, result.stdout)
                self.assertEqual(result.stdout, self.header(archive) + b"Erreur: archive non mise \x85 jour (" +
                                 b"FILE_ID.DIZ illisible: " + reason + b")\n")
                self.assertEqual(archive.read_bytes(), before)

    def test_ztag_with_f_replaces_it(self):
        for label, command, _ in UNREADABLE:
            with self.subTest(label):
                area, archive = self.make(command)
                result = self.run_program("ztag", area / "*.ZIP", self.dir / "FILELIST.TXT", "/F")
                self.assertEqual(result.returncode, 0, result.stdout)
                self.assertEqual(result.stdout, self.header(archive) + b"FILE_ID.DIZ remplac\x82\n"
                                 b"ZIP Comment ajout\x82\n")
                with zipfile.ZipFile(archive) as z:
                    self.assertEqual([i.filename for i in z.infolist()], ["README.TXT", "FILE_ID.DIZ"])
                    self.assertEqual(z.read("FILE_ID.DIZ"), b"From the list\r\n")

    def test_list_builders_say_which_file_and_why(self):
        for label, command, reason in UNREADABLE:
            area, archive = self.make(command)
            for lister, listed in (("zlist", b"GAME.ZIP" + b" " * 5), ("zindent", b"GAME.ZIP\r\n")):
                with self.subTest(label=label, lister=lister):
                    result = self.run_program(lister, area)
                    self.assertEqual(result.returncode, 0)
                    self.assertTrue(result.stdout.startswith(listed), result.stdout)
                    self.assertNotIn(b"GAME 0.0", result.stdout)
                    self.assertEqual(result.stderr, shown(archive) + b" : FILE_ID.DIZ illisible (" + reason + b")\n")

    def test_lzma_is_read(self):
        area, archive = self.make(["7z", "a", "-tzip", "-mm=LZMA"])
        result = self.run_program("zindent", area)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(result.stdout, b"GAME.ZIP\r\n" + b"".join(b"\t" + line + b"\r\n"
                                                                   for line in DIZ.split(b"\r\n")[:-1]))


if __name__ == "__main__":
    unittest.main()
