"""What the built-in update keeps of the archive file itself: a second hard
link, POSIX ACLs, extended attributes, the owner and group of an archive that
a group member updates; and where the complete new version is when it cannot
be copied back. Most need root (as CI runs) and skip with a message without
it; what only POSIX has skips on Windows, whose attributes test_windows checks."""

import os
import shutil
import stat
import subprocess
import unittest
import zipfile

from support import WINDOWS, AreaTest, access_denied, disk_full, make_zip, posix_only, program, unix_path

DIZ = b"NEW 1.0 - a description\r\n"
OTHER = b"other member data " * 400
NOBODY = 65534


def is_root():
    return os.geteuid() == 0


def needs(*tools):
    missing = [t for t in tools if not shutil.which(t)]
    return unittest.skipIf(missing, f"{', '.join(missing)} missing")


def needs_root():
    return unittest.skipUnless(is_root(), "needs root to give files to other users and mount a file system")


class Replacement(AreaTest):
    def setUp(self):
        super().setUp()
        os.chmod(self.dir, 0o755)
        self.archive = make_zip(self.dir / "GAME.ZIP", [("README.TXT", OTHER), ("FILE_ID.DIZ", b"old\r\n")],
                                comment=b"old")
        self.write("FILE_ID.DIZ", DIZ)

    def operate(self, operation, user=None, archive=None):
        archive = archive or self.archive
        if user is None:
            return self.run_program("archive_tool", operation, archive)
        command = ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups", program("archive_tool"),
                   operation, str(archive)]
        return subprocess.run(command, cwd=self.dir, capture_output=True,
                              env=self.environment(extra={"XDG_STATE_HOME": str(self.state_home_of(user))}))

    def assert_updated(self, path=None):
        with zipfile.ZipFile(path or self.archive) as z:
            self.assertIsNone(z.testzip())
            self.assertEqual(z.read("FILE_ID.DIZ"), DIZ)
            self.assertEqual(z.read("README.TXT"), OTHER)
            self.assertEqual(z.comment, DIZ)

    def assert_no_leftovers(self, *others):
        """The archive's directory holds the archive and `others`, nothing else."""
        self.assertEqual(sorted(os.listdir(self.archive.parent)), sorted([self.archive.name, *others]))

    def test_a_second_hard_link_sees_the_new_archive(self):
        """Both names see the new content, the same as an archive without a second
        link gets, also when the new archive is shorter than the old one."""
        self.archive = make_zip(self.dir / "GAME.ZIP", [("README.TXT", OTHER), ("FILE_ID.DIZ", b"old\r\n" * 900)],
                                comment=b"a long old comment " * 300)
        unlinked = shutil.copyfile(self.archive, self.dir / "ALONE.ZIP")
        other = self.dir / "LINK.ZIP"
        os.link(self.archive, other)
        inode = os.stat(self.archive).st_ino
        for operation in ("comment", "add"):
            with self.subTest(operation):
                size = self.archive.stat().st_size
                result = self.operate(operation)
                self.assertEqual(result.returncode, 0, result.stdout)
                self.assertEqual(self.operate(operation, archive=unlinked).returncode, 0)
                self.assertLess(self.archive.stat().st_size, size)
                self.assertEqual((os.stat(self.archive).st_ino, os.stat(self.archive).st_nlink), (inode, 2))
                self.assertEqual(other.read_bytes(), unlinked.read_bytes())
                self.assert_no_leftovers("ALONE.ZIP", "LINK.ZIP", "FILE_ID.DIZ")
        self.assert_updated(other)

    @posix_only("mode bits")
    def test_mode_bits_stay(self):
        os.chmod(self.archive, 0o640)
        self.assertEqual(self.operate("add").returncode, 0)
        self.assertEqual(stat.S_IMODE(os.stat(self.archive).st_mode), 0o640)
        self.assert_updated()

    @posix_only("POSIX ACLs")
    @needs("setfacl", "getfacl")
    def test_posix_acls_stay(self):
        if subprocess.run(["setfacl", "-m", f"u:{NOBODY}:rw,g:{NOBODY}:r", str(self.archive)]).returncode != 0:
            self.skipTest("the file system here takes no ACLs")
        os.chmod(self.archive, 0o640)
        before = subprocess.run(["getfacl", "--omit-header", str(self.archive)], capture_output=True).stdout
        mode = os.stat(self.archive).st_mode
        for operation in ("comment", "add"):
            with self.subTest(operation):
                self.assertEqual(self.operate(operation).returncode, 0)
                after = subprocess.run(["getfacl", "--omit-header", str(self.archive)], capture_output=True).stdout
                self.assertEqual(after, before)
                self.assertEqual(os.stat(self.archive).st_mode, mode)
        self.assert_updated()

    @posix_only("extended attributes (wine keeps the DOS attributes in one of its own)")
    @needs("setfattr", "getfattr")
    def test_extended_attributes_stay(self):
        if subprocess.run(["setfattr", "-n", "user.ztools.origin", "-v", "upload 42", str(self.archive)]).returncode:
            self.skipTest("the file system here takes no user attributes")
        for operation in ("comment", "add"):
            with self.subTest(operation):
                self.assertEqual(self.operate(operation).returncode, 0)
                self.assertEqual(os.getxattr(self.archive, "user.ztools.origin"), b"upload 42")
        self.assert_updated()

    @posix_only("setpriv acts as another user")
    @needs_root()
    @needs("setpriv")
    def test_an_archive_of_another_owner_updated_by_a_group_member(self):
        """The group may write the archive but cannot give it to its owner:
        the archive keeps its inode, owner, group and mode."""
        area = self.dir / "area"
        area.mkdir()
        os.chmod(area, 0o777)
        self.archive = shutil.move(str(self.archive), str(area / "GAME.ZIP"))
        self.archive = area / "GAME.ZIP"
        os.chown(self.archive, 0, NOBODY)
        os.chmod(self.archive, 0o664)
        # The working file is the running user's own.
        os.chown(self.dir / "FILE_ID.DIZ", NOBODY, NOBODY)
        inode = os.stat(self.archive).st_ino
        for operation in ("comment", "add"):
            with self.subTest(operation):
                result = self.operate(operation, user=NOBODY)
                self.assertEqual(result.returncode, 0, result.stdout)
                info = os.stat(self.archive)
                self.assertEqual((info.st_uid, info.st_gid, stat.S_IMODE(info.st_mode), info.st_ino),
                                 (0, NOBODY, 0o664, inode))
                self.assert_no_leftovers()
        self.assert_updated()

    @posix_only("setpriv acts as another user")
    @needs_root()
    @needs("setpriv")
    def test_an_archive_the_user_may_not_write_is_refused(self):
        area = self.dir / "area"
        area.mkdir()
        os.chmod(area, 0o777)
        self.archive = area / "GAME.ZIP"
        shutil.move(str(self.dir / "GAME.ZIP"), str(self.archive))
        os.chmod(self.archive, 0o644)
        os.chown(self.dir / "FILE_ID.DIZ", NOBODY, NOBODY)
        before = self.archive.read_bytes()
        result = self.operate("add", user=NOBODY)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"impossible de modifier l'archive: " + access_denied() + b"\n")
        self.assertEqual(self.archive.read_bytes(), before)
        self.assert_no_leftovers()

    @needs_root()
    def test_a_copy_back_without_the_room_to_finish_leaves_the_archive(self):
        """On a full file system the complete new version fits beside the
        archive but the archive cannot grow to it: the room is asked for before
        the first byte is overwritten, so the archive stays as it was, through
        both its links, and nothing is left."""
        mount = self.dir / "small"
        mount.mkdir()
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=2m", "tmpfs", str(mount)]).returncode != 0:
            self.skipTest("tmpfs cannot be mounted here")
        self.addCleanup(subprocess.run, ["umount", "-l", str(mount)])
        big = bytes((i * 7919 + (i >> 3) * 31) & 0xFF for i in range(300000))
        self.archive = make_zip(mount / "GAME.ZIP", [("BIG.BIN", big, (1994, 1, 1, 0, 0, 0), zipfile.ZIP_STORED)])
        os.link(self.archive, mount / "LINK.ZIP")  # a second link: the archive is copied back in place
        before = self.archive.read_bytes()
        description = bytes(65 + (i * 37 + i // 61) % 26 for i in range(60000))
        self.write("FILE_ID.DIZ", description)
        # The size of the new version, from an update of a copy elsewhere.
        trial = shutil.copyfile(self.archive, self.dir / "TRIAL.ZIP")
        self.assertEqual(self.operate("add", archive=trial).returncode, 0)
        new_size = trial.stat().st_size
        with open(mount / "spare", "wb") as spare:
            spare.write(b"\0" * (new_size + 8192))
        with open(mount / "filler", "wb", buffering=0) as filler:
            try:
                while True:
                    filler.write(b"\0" * 4096)
            except OSError:
                pass
        os.remove(mount / "spare")
        result = self.operate("add")
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertEqual(result.stdout.strip(), b"pas la place d'\x82crire l'archive en place: " + disk_full())
        self.assertEqual(self.archive.read_bytes(), before)
        self.assertEqual((mount / "LINK.ZIP").read_bytes(), before)
        self.assertEqual(sorted(os.listdir(mount)), ["GAME.ZIP", "LINK.ZIP", "filler"])


if __name__ == "__main__":
    unittest.main()
