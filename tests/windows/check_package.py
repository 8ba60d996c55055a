"""The Windows release ZIP, made by CPack from this build: the three programs,
which need no DLL beside them and run from where the ZIP is unpacked, and
the texts (UTF-8 with a byte-order mark, CR LF), nothing else.

    check_package.py BUILD-DIR OBJDUMP WINE-RUN WINEPREFIX
"""

import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile
from pathlib import Path

BUILD, OBJDUMP, WINE_RUN, PREFIX = (sys.argv.pop(1) for _ in range(4))
HERE = Path(__file__).resolve().parent
PROGRAMS = ["ZINDENT.EXE", "ZLIST.EXE", "ZTAG.EXE"]
TEXTS = ["LICENSE.TXT", "README.TXT", "ZINDENT.TXT", "ZLIST.TXT", "ZTAG.TXT"]


class WindowsZip(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = Path(tempfile.mkdtemp(prefix="ztools-zip-"))
        out = cls.dir / "out"
        subprocess.run(["cpack", "-G", "ZIP", "--config", str(Path(BUILD) / "CPackConfig.cmake"), "-B", str(out)],
                       check=True, capture_output=True, cwd=cls.dir)
        cls.archive = next(out.glob("ztools-*-win64.zip"))
        cls.top = cls.archive.stem + "/"
        cls.unpacked = cls.dir / "unpacked"
        with zipfile.ZipFile(cls.archive) as z:
            z.extractall(cls.unpacked)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_holds_the_programs_and_the_texts_alone(self):
        with zipfile.ZipFile(self.archive) as z:
            self.assertEqual(sorted(z.namelist()), sorted(self.top + name for name in PROGRAMS + TEXTS))
            self.assertIsNone(z.testzip())

    def test_texts_are_utf8_with_a_byte_order_mark_and_cr_lf(self):
        with zipfile.ZipFile(self.archive) as z:
            for name in TEXTS:
                with self.subTest(name):
                    data = z.read(self.top + name)
                    self.assertTrue(data.startswith(b"\xef\xbb\xbf"))
                    self.assertEqual(data.count(b"\n"), data.count(b"\r\n"))
                    self.assertEqual(data.count(b"\r"), data.count(b"\r\n"))
                    self.assertTrue(data.endswith(b"\r\n"))
                    data.decode("utf-8")
            readme = z.read(self.top + "README.TXT")
            for said in ("COMSPEC", "PREDIZ.BAT", "code page 437", "trouvé"):
                self.assertIn(said.encode(), readme)

    def test_the_manuals_are_written_for_windows(self):
        with zipfile.ZipFile(self.archive) as z:
            for name in ("ZTAG.TXT", "ZLIST.TXT", "ZINDENT.TXT"):
                with self.subTest(name):
                    manual = z.read(self.top + name).decode("utf-8")
                    for linux_only in ("/bin/sh", "chmod", "no drive letters", "flock"):
                        self.assertNotIn(linux_only, manual)
                    self.assertIn("drive", manual)
                    self.assertIn("répertoire", manual)
            ztag = z.read(self.top + "ZTAG.TXT").decode("utf-8")
            for said in ("COMSPEC", "ZTAG.EXE", "%1", "/D"):
                self.assertIn(said, ztag)

    def test_programs_need_no_dll_beside_them(self):
        programs = [str(self.unpacked / self.top / name) for name in PROGRAMS]
        result = subprocess.run(["sh", str(HERE / "check_imports.sh"), OBJDUMP] + programs,
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_programs_run_from_the_unpacked_zip(self):
        for name in PROGRAMS:
            with self.subTest(name):
                program = self.unpacked / self.top / name
                result = subprocess.run([WINE_RUN, PREFIX, str(program), "/?"] if name == "ZTAG.EXE"
                                        else [WINE_RUN, PREFIX, str(program), str(self.dir / "nothing" / "*.ZIP")],
                                        capture_output=True, cwd=self.dir)
                if name == "ZTAG.EXE":
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertIn(b"ZTAG 1.4 - FILE_ID.DIZ pour PCBoard (Windows)\r\n", result.stdout)
                else:
                    self.assertEqual((result.returncode, result.stdout), (1, b""), result.stderr)


if __name__ == "__main__":
    unittest.main()
