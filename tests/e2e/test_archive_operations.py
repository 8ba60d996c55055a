"""The three archive operations, built-in and through archiver command lines,
checked with readers we did not write (Python's zipfile, Info-ZIP's unzip)."""

import os
import shutil
import stat
import subprocess
import time
import unittest
import zipfile

from support import (REALDATA, WINDOWS, AreaTest, comment_of, info_of, make_zip, members_of, native, posix_only,
                     unzip_test)

DIZ = b"GAME 1.0 \x82t\x82\r\n\xc9\xcd\xcd\xbb box art\r\n\x1b[1mansi\x1b[0m\r\n"
OTHER = b"other member data " * 100


class ArchiveOperations:
    """Cases run with the built-in archiver and with the command form."""

    wrappers = False

    def operate(self, operation, archive):
        return self.run_program("archive_tool", operation, archive, wrappers=self.wrappers)

    def archive(self, name="GAME.ZIP", members=(("README.TXT", OTHER),), comment=b""):
        return make_zip(self.dir / name, members, comment)

    def test_extracts_the_member_with_its_date(self):
        for member_name in ("FILE_ID.DIZ", "file_id.diz"):
            with self.subTest(member=member_name):
                archive = self.archive(members=(("README.TXT", OTHER), (member_name, DIZ, (1993, 3, 5, 10, 20, 30))))
                result = self.operate("extract", archive)
                self.assertEqual(result.returncode, 0, result.stdout)
                self.assertEqual(self.read("FILE_ID.DIZ"), DIZ)
                self.assertEqual(time.gmtime(os.stat(self.dir / "FILE_ID.DIZ").st_mtime)[:6], (1993, 3, 5, 10, 20, 30))
                self.assertEqual(self.listing(), ["FILE_ID.DIZ", "GAME.ZIP"])
                os.remove(self.dir / "FILE_ID.DIZ")

    def test_extraction_failures_leave_no_file(self):
        cases = {
            "no member": lambda p: make_zip(p, [("README.TXT", OTHER)]),
            "only in a subfolder": lambda p: make_zip(p, [("SIG/FILE_ID.DIZ", DIZ)]),
            "not a zip": lambda p: p.write_bytes(b"MZ this is no archive\r\n" * 40),
            "empty file": lambda p: p.write_bytes(b""),
            "missing": lambda p: None,
        }
        for label, make in cases.items():
            with self.subTest(label):
                archive = self.dir / "X.ZIP"
                if archive.exists():
                    archive.unlink()
                make(archive)
                before = archive.read_bytes() if archive.exists() else None
                result = self.operate("extract-listed", archive)
                self.assertNotEqual(result.returncode, 0)
                self.assertFalse((self.dir / "FILE_ID.DIZ").exists())
                self.assertEqual(archive.read_bytes() if archive.exists() else None, before)
                self.assertEqual([n for n in self.listing() if n != "X.ZIP"], [])

    def test_an_earlier_file_is_never_written_over(self):
        archive = self.archive(members=(("FILE_ID.DIZ", DIZ),))
        self.write("FILE_ID.DIZ", b"stale\r\n")
        for operation in ("extract", "extract-listed"):
            with self.subTest(operation):
                result = self.operate(operation, archive)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout.splitlines()[-1], b"status working_file_error")
                self.assertEqual(self.read("FILE_ID.DIZ"), b"stale\r\n")

    def test_sets_the_comment_and_leaves_the_members(self):
        archive = self.archive(members=(("README.TXT", OTHER), ("FILE_ID.DIZ", b"old")), comment=b"old comment")
        os.chmod(archive, 0o640)
        before = {i.filename: (i.CRC, i.date_time, i.compress_size) for i in zipfile.ZipFile(archive).infolist()}
        self.write("FILE_ID.DIZ", DIZ + b"\x1aafter the end")
        result = self.operate("comment", archive)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertEqual(comment_of(archive), DIZ)
        after = {i.filename: (i.CRC, i.date_time, i.compress_size) for i in zipfile.ZipFile(archive).infolist()}
        self.assertEqual(after, before)
        self.assertEqual(members_of(archive)["README.TXT"], OTHER)
        self.assertTrue(unzip_test(archive))
        if not WINDOWS:  # Windows keeps attributes, not mode bits: test_windows checks them
            self.assertEqual(stat.S_IMODE(os.stat(archive).st_mode), 0o640)
        self.assertEqual(self.listing(), ["FILE_ID.DIZ", "GAME.ZIP"])

    def test_adds_the_member_with_the_files_date(self):
        for existing in ((), (("file_id.diz", b"lower-case old one"),), (("FILE_ID.DIZ", b"old"),)):
            with self.subTest(existing=existing):
                archive = self.archive(members=(("README.TXT", OTHER),) + existing, comment=b"old")
                self.write("FILE_ID.DIZ", DIZ)
                stamp = time.mktime((1995, 7, 8, 9, 10, 12, 0, 0, -1))
                os.utime(self.dir / "FILE_ID.DIZ", (stamp, stamp))
                result = self.operate("add", archive)
                self.assertEqual(result.returncode, 0, result.stdout)
                members = members_of(archive)
                self.assertEqual(sorted(members), ["FILE_ID.DIZ", "README.TXT"])
                self.assertEqual(members["FILE_ID.DIZ"], DIZ)
                self.assertEqual(members["README.TXT"], OTHER)
                self.assertEqual(info_of(archive, "FILE_ID.DIZ").date_time, (1995, 7, 8, 9, 10, 12))
                self.assertEqual(comment_of(archive), DIZ)
                self.assertTrue(unzip_test(archive))

    def test_add_creates_a_missing_archive(self):
        self.write("FILE_ID.DIZ", DIZ)
        result = self.operate("add", self.dir / "NEW.ZIP")
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertEqual(members_of(self.dir / "NEW.ZIP"), {"FILE_ID.DIZ": DIZ})
        self.assertEqual(comment_of(self.dir / "NEW.ZIP"), DIZ)

    def test_a_name_with_shell_metacharacters_runs_nothing(self):
        name = "a b'\"$(touch CANARY1);`touch CANARY2`&touch CANARY3|x\n*.zip"
        if WINDOWS:  # without what Windows forbids in a name; test_windows tries those
            name = "a b'$(touch CANARY1);`touch CANARY2`&touch CANARY3^%PATH%!x!.zip"
        archive = self.archive(name=name, members=(("README.TXT", OTHER), ("FILE_ID.DIZ", b"x")))
        self.write("FILE_ID.DIZ", DIZ)
        self.assertEqual(self.operate("add", archive).returncode, 0)
        self.assertEqual(comment_of(archive), DIZ)
        os.remove(self.dir / "FILE_ID.DIZ")
        self.assertEqual(self.operate("extract", archive).returncode, 0)
        self.assertEqual(self.read("FILE_ID.DIZ"), DIZ)
        self.assertEqual(self.listing(), sorted(["FILE_ID.DIZ", name]))


class BuiltInArchiver(ArchiveOperations, AreaTest):
    wrappers = False

    def test_keep_existing_refuses_to_overwrite(self):
        archive = self.archive(members=(("FILE_ID.DIZ", DIZ),))
        self.write("FILE_ID.DIZ", b"mine")
        self.assertNotEqual(self.operate("extract", archive).returncode, 0)
        self.assertEqual(self.read("FILE_ID.DIZ"), b"mine")
        self.assertEqual(self.listing(), ["FILE_ID.DIZ", "GAME.ZIP"])

    def test_damaged_archives_stay_byte_for_byte(self):
        good = self.archive(members=(("README.TXT", OTHER), ("FILE_ID.DIZ", DIZ))).read_bytes()
        self.write("FILE_ID.DIZ", b"new comment")
        for label, data in {
            "truncated": good[: len(good) // 2],
            "truncated end record": good[:-10],
            "not a zip": b"PK\x03\x04 but nothing else",
            "empty": b"",
        }.items():
            with self.subTest(label):
                archive = self.write("BAD.ZIP", data)
                for operation in ("comment", "add"):
                    result = self.operate(operation, archive)
                    self.assertNotEqual(result.returncode, 0)
                    self.assertEqual(archive.read_bytes(), data)
                self.assertEqual(self.listing(), ["BAD.ZIP", "FILE_ID.DIZ", "GAME.ZIP"])

    def test_refuses_what_is_no_description(self):
        bad_crc = bytearray(make_zip(self.dir / "crc.zip", [("FILE_ID.DIZ", DIZ, (1994, 1, 1, 0, 0, 0),
                                                               zipfile.ZIP_STORED)]).read_bytes())
        bad_crc[bad_crc.index(DIZ)] ^= 0xFF
        (self.dir / "crc.zip").write_bytes(bytes(bad_crc))
        make_zip(self.dir / "dir.zip", [("FILE_ID.DIZ/", b"")])
        make_zip(self.dir / "big.zip", [("FILE_ID.DIZ", b"x" * (1024 * 1024 + 1))])
        link = zipfile.ZipInfo("FILE_ID.DIZ")
        link.external_attr = (stat.S_IFLNK | 0o777) << 16
        link.create_system = 3
        with zipfile.ZipFile(self.dir / "link.zip", "w") as z:
            z.writestr(link, "/etc/passwd")
        for name in ("crc.zip", "dir.zip", "big.zip", "link.zip"):
            with self.subTest(name):
                result = self.operate("extract-listed", self.dir / name)
                self.assertNotEqual(result.returncode, 0, result.stdout)
                self.assertFalse((self.dir / "FILE_ID.DIZ").exists())
        self.assertEqual(self.listing(), ["big.zip", "crc.zip", "dir.zip", "link.zip"])

    def test_refuses_a_comment_over_65535_bytes(self):
        archive = self.archive(members=(("FILE_ID.DIZ", DIZ),), comment=b"kept")
        before = archive.read_bytes()
        self.write("FILE_ID.DIZ", b"x" * 65536)
        self.assertNotEqual(self.operate("comment", archive).returncode, 0)
        self.assertEqual(archive.read_bytes(), before)
        self.write("FILE_ID.DIZ", b"x" * 65535)
        self.assertEqual(self.operate("comment", archive).returncode, 0)
        self.assertEqual(comment_of(archive), b"x" * 65535)

    @posix_only("symbolic links")
    def test_updates_through_a_symbolic_link(self):
        os.mkdir(self.dir / "store")
        target = make_zip(self.dir / "store" / "REAL.ZIP", [("README.TXT", OTHER)])
        os.symlink(target, self.dir / "LINK.ZIP")
        self.write("FILE_ID.DIZ", DIZ)
        self.assertEqual(self.operate("add", self.dir / "LINK.ZIP").returncode, 0)
        self.assertTrue(os.path.islink(self.dir / "LINK.ZIP"))
        self.assertEqual(members_of(target)["FILE_ID.DIZ"], DIZ)
        self.assertEqual(os.listdir(self.dir / "store"), ["REAL.ZIP"])

    @unittest.skipUnless(REALDATA.is_dir(), "the real BBS data is not at hand")
    def test_real_archives(self):
        """Every real archive keeps its members through both updates, and each
        FILE_ID.DIZ comes out as Info-ZIP's unzip gives it (Shrink included)."""
        for source in sorted((REALDATA / "zip").iterdir()):
            with self.subTest(source.name):
                archive = self.dir / "A.ZIP"
                shutil.copyfile(source, archive)
                if (self.dir / "FILE_ID.DIZ").exists():
                    os.remove(self.dir / "FILE_ID.DIZ")
                expected = subprocess.run(["unzip", "-p", "-C", str(source), "FILE_ID.DIZ"], capture_output=True)
                result = self.operate("extract", archive)
                if expected.returncode == 0:
                    self.assertEqual(result.returncode, 0, result.stdout)
                    self.assertEqual(self.read("FILE_ID.DIZ"), expected.stdout)
                else:
                    self.assertNotEqual(result.returncode, 0)
                    self.write("FILE_ID.DIZ", b"A description\r\n")
                crcs = {i.filename: i.CRC for i in zipfile.ZipFile(source).infolist()
                        if i.filename.upper() != "FILE_ID.DIZ"}
                for operation in ("comment", "add"):
                    self.assertEqual(self.operate(operation, archive).returncode, 0)
                    self.assertTrue(unzip_test(archive), operation)
                    self.assertEqual(comment_of(archive), self.read("FILE_ID.DIZ").split(b"\x1a")[0])
                    after = {i.filename: i.CRC for i in zipfile.ZipFile(archive).infolist()
                             if i.filename.upper() != "FILE_ID.DIZ"}
                    self.assertEqual(after, crcs)


class CommandForm(ArchiveOperations, AreaTest):
    wrappers = True

    def test_the_archivers_get_quoted_command_lines(self):
        log = self.dir / "log"
        archive = self.archive(members=(("FILE_ID.DIZ", DIZ),))
        result = self.run_program("archive_tool", "extract-listed", archive, wrappers=True,
                                  env={"ZTOOLS_WRAPPER_LOG": native(log)})
        self.assertEqual(result.returncode, 0)
        self.assertEqual(log.read_text(), f"PKUNZIP -o {native(archive)} FILE_ID.DIZ\n")


if __name__ == "__main__":
    unittest.main()
