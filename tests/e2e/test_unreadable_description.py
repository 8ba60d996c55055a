"""A FILE_ID.DIZ that the built-in archiver cannot read (PPMd, Deflate64,
encrypted) is never taken for none: ZTAG without /F leaves the archive alone
and says why (status 4), ZTAG /F replaces it ("remplacé"), and the list
builders list the file without a description and say on standard error which
file and why.

The extraction already tells these cases apart (extraction_status::unreadable
with its reason); ZTAG and the list builders do not act on it yet, so these
cases are expected to fail until they do."""

import shutil
import subprocess
import unittest
import zipfile

from support import AreaTest

DIZ = b"".join(b"GAME %d.0 - a game of the file area, shareware\r\n" % i for i in range(8))
README = b"read me carefully, this is the readme text\n" * 200
LIST = b"GAME.ZIP        12345  01-03-93  From the list\r\n"


@unittest.skipUnless(shutil.which("7z"), "7z (p7zip-full) is missing")
class UnreadableDescription(AreaTest):
    def setUp(self):
        super().setUp()
        self.area = self.dir / "area"
        self.area.mkdir()
        source = self.dir / "source"
        source.mkdir()
        (source / "FILE_ID.DIZ").write_bytes(DIZ)
        (source / "README.TXT").write_bytes(README)
        self.archive = self.area / "GAME.ZIP"
        subprocess.run(["7z", "a", "-tzip", "-mm=PPMd", "-bd", "-bso0", str(self.archive), "FILE_ID.DIZ",
                        "README.TXT"], cwd=source, check=True)
        self.before = self.archive.read_bytes()
        self.write("FILELIST.TXT", LIST)

    @unittest.expectedFailure
    def test_ztag_leaves_the_archive_and_says_why(self):
        result = self.run_program("ztag", self.area / "*.ZIP", self.dir / "FILELIST.TXT")
        self.assertEqual(result.returncode, 4, result.stdout)
        self.assertIn(b"98 (PPMd)", result.stdout + result.stderr)
        self.assertNotIn(b"ajout\x82", result.stdout)
        self.assertEqual(self.archive.read_bytes(), self.before)

    def test_ztag_with_f_replaces_it(self):
        result = self.run_program("ztag", self.area / "*.ZIP", self.dir / "FILELIST.TXT", "/F")
        self.assertEqual(result.returncode, 0, result.stdout)
        with zipfile.ZipFile(self.archive) as z:
            self.assertEqual(z.read("FILE_ID.DIZ"), b"From the list\r\n")

    @unittest.expectedFailure
    def test_ztag_with_f_says_it_replaced_it(self):
        result = self.run_program("ztag", self.area / "*.ZIP", self.dir / "FILELIST.TXT", "/F")
        self.assertIn(b"FILE_ID.DIZ remplac\x82", result.stdout)

    @unittest.expectedFailure
    def test_list_builders_say_which_file_and_why(self):
        for lister in ("zlist", "zindent"):
            with self.subTest(lister):
                result = self.run_program(lister, self.area)
                self.assertEqual(result.returncode, 0)
                self.assertIn(b"GAME.ZIP", result.stdout)
                self.assertNotIn(b"GAME 0.0", result.stdout)
                self.assertIn(b"GAME.ZIP", result.stderr)
                self.assertIn(b"98 (PPMd)", result.stderr)


if __name__ == "__main__":
    unittest.main()
