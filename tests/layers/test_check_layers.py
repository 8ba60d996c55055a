"""scripts/check-layers: the tree as it is passes, and each kind of wrong
edge put into a copy of it is found and named."""

import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
CHECK = ROOT / "scripts" / "check-layers"


def run_check(src):
    return subprocess.run([sys.executable, str(CHECK), str(src)], capture_output=True, text=True)


class CheckLayersTest(unittest.TestCase):
    def test_the_tree_passes(self):
        done = run_check(ROOT / "src")
        self.assertEqual(done.returncode, 0, done.stdout)

    def test_each_wrong_edge_is_found(self):
        cases = [
            # (file, line put at its head, what the message says)
            ("platform/file_io.cpp", '#include "zip_reader.h"', "includes zip_reader.h of zip"),
            ("platform/posix/file_io.cpp", '#include "archive_operations.h"', "includes archive_operations.h of archive"),
            ("zip/zip_reader.cpp", '#include "pcboard_list.h"', "includes pcboard_list.h of lists"),
            ("listers/list_scan.cpp", '#include "archive_update.h"', "includes archive_update.h of ztag"),
            ("archive/builtin_archiver.cpp", '#include "whole_io.h"', "includes whole_io.h of platform"),
            ("lists/pcboard_list.cpp", '#include "../zip/zip_format.h"', "relative path out of its folder"),
            ("archive/formats/arj/arj_reader.cpp", '#include "file_io.h"', "includes file_io.h of platform"),
            ("archive/formats/zoo/zoo_reader.cpp", '#include "zip_format.h"', "includes zip_format.h of zip"),
            ("platform/console.cpp", '#include "system_path.h"', "includes system_path.h of platform"),
            ("msdos/dos_path.cpp", "#include <unistd.h>", "system header <unistd.h>"),
            ("platform/file_replacement.cpp", "#include <windows.h>", "system header <windows.h>"),
            ("zip/member_decoder.cpp", "#ifdef _WIN32", "tests the system it is built for"),
            # The codec layer uses no other layer, nor msdos, nor the other way round.
            ("codec/crc.cpp", '#include "file_io.h"', "includes file_io.h of platform"),
            ("codec/crc.h", '#include "ascii_case.h"', "includes ascii_case.h of msdos"),
            ("msdos/cp437.cpp", '#include "crc.h"', "includes crc.h of codec"),
            # The readers see the archive layer's description member rule, and nothing else of it.
            ("archive/formats/lha/lha_reader.cpp", '#include "working_file.h"', "includes working_file.h of archive"),
            ("archive/formats/libarchive/rar_reader.cpp", '#include "archive_formats.h"',
             "includes archive_formats.h of archive"),
        ]
        with tempfile.TemporaryDirectory() as work:
            src = Path(work) / "src"
            shutil.copytree(ROOT / "src", src)
            for name, line, _ in cases:
                path = src / name
                path.write_text(line + "\n" + path.read_text(encoding="utf-8"), encoding="utf-8")
            done = run_check(src)
        self.assertEqual(done.returncode, 1)
        for name, _, said in cases:
            with self.subTest(name=name):
                self.assertTrue(any(f"src/{name}:1: " in line and said in line for line in done.stdout.splitlines()),
                                done.stdout)

    def test_an_unknown_folder_is_refused(self):
        with tempfile.TemporaryDirectory() as work:
            src = Path(work) / "src"
            (src / "formats").mkdir(parents=True)
            (src / "formats" / "reader.cpp").write_text("int x;\n")
            done = run_check(src)
        self.assertEqual(done.returncode, 1)
        self.assertIn("no layer known", done.stdout)


if __name__ == "__main__":
    unittest.main()
