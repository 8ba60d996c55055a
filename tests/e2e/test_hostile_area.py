"""A file area that others write, as the recovery of the replacements meets
it: records and temporaries planted by another user (setpriv), links to
files outside the area, FIFOs, an archive another process holds, and
archives changed by other means after a run was killed during a copy in
place. Nothing planted makes a run delete, write or replace a file, no run
hangs or waits silently, and a newer archive is never overwritten."""

import fcntl
import os
import re
import select
import shutil
import subprocess
import sys
import threading
import time
import unittest
import zipfile
from pathlib import Path

import faults
from support import WINDOWS, AreaTest, make_zip, program, unzip_test

NOBODY = 65534
NOT_OURS = b"pas un fichier temporaire de ce programme: laiss\x82"
FINISHED = b"mise \x85 jour interrompue termin\x82e"
DROPPED = b"mise \x85 jour interrompue abandonn\x82e"
NOT_FINISHED = b"mise \x85 jour interrompue non termin\x82e"
WAITING = b"Attente: un autre programme travaille sur"
ABANDONED = b"fichier temporaire abandonn\x82 supprim\x82"
NEW_DIZ = b"new description from the list"


def is_root():
    return os.geteuid() == 0


needs_another_user = unittest.skipUnless(not WINDOWS and is_root() and shutil.which("setpriv"),
                                         "needs root and setpriv to act as another user")
needs_strace = unittest.skipUnless(not WINDOWS and shutil.which("strace"), "needs strace to kill a run at a call")


def old_form_record(archive, new_version, device, inode, length):
    """A record as earlier runs wrote and trusted it: text under a public checksum (FNV-1a)."""
    text = (f"ztools copy in place 1\narchive {archive.encode().hex()}\nnew {new_version.encode().hex()}\n"
            f"device {device}\ninode {inode}\nlength {length}\n")
    check = 14695981039346656037
    for byte in text.encode():
        check = ((check ^ byte) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return (text + f"check {check}\n").encode()


@unittest.skipIf(WINDOWS, "POSIX only: other users, FIFOs, flock and strace")
class HostileArea(AreaTest):
    def setUp(self):
        super().setUp()
        os.chmod(self.dir, 0o755)
        self.area = self.dir / "area"
        self.area.mkdir()
        os.chmod(self.area, 0o777)  # uploads, as another user, may be written here
        self.home = self.dir / "home"
        self.home.mkdir()

    def plant(self, name, data=b"", user=NOBODY):
        """Writes `data` as `name` in the area, as another user."""
        path = self.area / name
        subprocess.run(["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups", sys.executable, "-c",
                        "import sys; open(sys.argv[1], 'wb').write(bytes.fromhex(sys.argv[2]))", str(path),
                        data.hex()], check=True)
        return path

    def plant_link(self, name, target):
        subprocess.run(["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", "ln", "-s",
                        str(target), str(self.area / name)], check=True)

    def each_program(self):
        """ZINDENT, ZLIST and ZTAG /F in turn on the area, as root: the status and standard error of each.
        ZTAG's list names none of the area's archives: it changes none."""
        (self.dir / "list.txt").write_bytes(b"NONE.ZIP      1234  01-03-93  Not in the area\r\n")
        for argv in (["zindent", self.area], ["zlist", self.area], ["ztag", self.area / "*.ZIP", self.dir / "list.txt", "/F"]):
            result = self.run_program(*argv, cwd=self.home, timeout=60)
            yield argv[0], result

    def snapshot(self):
        return {p.name: (p.read_bytes() if p.is_file() and not p.is_symlink() else None, os.lstat(p).st_ino)
                for p in self.area.iterdir() if not p.name.endswith(".ZIP")}

    def killed_copy(self, beside=None):
        """ztag /F on the area killed at the reservation of the copy in place
        (after its record is on the disk, before a byte of the archive is
        written): the record and the complete new version are left beside the
        archive (in `beside` when a link leads there). Gives the new version's bytes."""
        beside = beside or self.area
        result = subprocess.run(["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=fallocate",
                                 "-e", "inject=fallocate:signal=SIGKILL:when=1", program("ztag"),
                                 str(self.area / "*.ZIP"), str(self.area / "FILELIST.TXT"), "/F"],
                                cwd=self.home, capture_output=True, env=self.environment(traced=True), timeout=120)
        self.assertNotEqual(result.returncode, 0, result)
        names = self.replacement_files(beside)
        self.assertEqual(len(names), 2, names)
        return self.new_version_file(beside).read_bytes()

    def new_version_file(self, beside=None):
        beside = beside or self.area
        return next(beside / p for p in self.replacement_files(beside) if not p.startswith(".ztools-redo-"))

    def linked_area(self, area=None):
        area = area or self.area
        archive = faults.make_archive(area / "GAME.ZIP")  # with LINK.ZIP: the copy is made in place
        (area / "FILELIST.TXT").write_bytes(faults.LIST)
        return archive

    def assert_left_as_it_is(self, archive):
        """The next run drops the killed copy, says so, and leaves the archive as it stands."""
        changed = archive.read_bytes()
        result = self.run_program("zindent", self.area, cwd=self.home)
        self.assertEqual(archive.read_bytes(), changed)
        self.assertIn(DROPPED, result.stderr)
        self.assertEqual(self.replacement_files(), [])

    @staticmethod
    def write_at(path, offset, data):
        with open(path, "r+b") as file:
            file.seek(offset)
            file.write(data)

    def replacement_files(self, area=None):
        return sorted(p for p in os.listdir(area or self.area) if p.startswith(".ztools-"))

    # --- Planted records and temporaries.

    @needs_another_user
    def test_a_planted_record_deletes_and_replaces_nothing(self):
        """Records of the earlier form, valid under its public checksum, as
        another user: naming another archive, the list, PREDIZ.BAT, the
        archive itself and an empty file as the new version; one carrying
        another archive's device and inode; one for a missing archive."""
        game = make_zip(self.area / "GAME.ZIP", [("FILE_ID.DIZ", b"Game\r\n")])
        other = make_zip(self.area / "OTHER.ZIP", [("FILE_ID.DIZ", b"Other\r\n")])
        self.plant("FILES.BBS", b"GAME.ZIP  A game\r\n")
        self.plant("PREDIZ.BAT", b"rem nothing\r\n")
        self.plant("EMPTY.DAT")
        self.plant("UPLOAD.DAT", b"PK\x05\x06" + b"\0" * 18)
        info, other_info = os.stat(game), os.stat(other)
        cases = [("GAME.ZIP", "OTHER.ZIP", info), ("GAME.ZIP", "FILES.BBS", info), ("MISSING.ZIP", "PREDIZ.BAT", info),
                 ("GAME.ZIP", "GAME.ZIP", info), ("GAME.ZIP", "EMPTY.DAT", info), ("GAME.ZIP", "UPLOAD.DAT", other_info),
                 ("OTHER.ZIP", "UPLOAD.DAT", other_info)]
        for number, (archive, new_version, facts) in enumerate(cases):
            length = os.stat(self.area / new_version).st_size
            record = old_form_record(archive, new_version, facts.st_dev, facts.st_ino, length)
            # The earlier form's names, and the tagged form's with a tag that binds nothing.
            self.plant(f".ztools-redo-Fake{number:02d}", record)
            self.plant(f".ztools-redo-{number:08x}{'0' * 16}", record)
        before = {p.name: p.read_bytes() for p in self.area.iterdir()}
        for name, result in self.each_program():
            with self.subTest(name):
                self.assertNotEqual(result.returncode, 1, result.stderr)
                self.assertEqual({p.name: p.read_bytes() for p in self.area.iterdir()}, before)
                self.assertEqual(result.stderr.count(NOT_OURS), 2 * len(cases), result.stderr)
                self.assertNotIn(FINISHED, result.stderr)

    @needs_another_user
    def test_a_link_to_a_file_outside_the_area_is_never_written(self):
        """Another user's link to a file of root's alone outside the area, and a
        record with that file's device and inode and a payload: root's runs
        write nothing there."""
        outside = self.dir / "outside"
        outside.mkdir(mode=0o700)
        secret = outside / "shadow"
        secret.write_bytes(b"root:secret:1:0:99999:7:::\n")
        os.chmod(secret, 0o600)
        before = secret.read_bytes()
        self.plant_link("EVIL.ZIP", secret)
        payload = b"root::0:0:99999:7:::\n"
        self.plant("PAYLOAD.DAT", payload)
        info = os.stat(secret)
        record = old_form_record("EVIL.ZIP", "PAYLOAD.DAT", info.st_dev, info.st_ino, len(payload))
        self.plant(".ztools-redo-Evil01", record)
        self.plant(f".ztools-redo-{'1' * 24}", record)
        for name, _ in self.each_program():
            with self.subTest(name):
                self.assertEqual(secret.read_bytes(), before)
                self.assertEqual((self.area / "PAYLOAD.DAT").read_bytes(), payload)

    @needs_another_user
    def test_fifos_and_planted_temporaries_hang_nothing_and_are_left(self):
        """A FIFO named like a record, like a temporary, and named by a record as
        its archive and as its new version; uploads named like temporaries,
        of the earlier form and of the tagged one, by another user and by the
        running user itself: no run blocks, each is said once and left."""
        make_zip(self.area / "GAME.ZIP", [("FILE_ID.DIZ", b"Game\r\n")])
        for name in (".ztools-redo-Fifo01", ".ztools-Fifo02", "PIPE.ZIP", "PIPE.DAT"):
            subprocess.run(["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", "mkfifo",
                            str(self.area / name)], check=True)
        info = os.stat(self.area / "GAME.ZIP")
        self.plant(".ztools-redo-Fifo03", old_form_record("PIPE.ZIP", "PIPE.DAT", info.st_dev, info.st_ino, 10))
        self.plant(".ztools-redo-Fifo04", old_form_record("GAME.ZIP", "PIPE.DAT", info.st_dev, info.st_ino, 10))
        self.plant(".ztools-Upld01", b"an upload")
        self.plant(f".ztools-{'2' * 24}", b"an upload")
        (self.area / f".ztools-{'3' * 24}").write_bytes(b"the running user's own file, its tag binding nothing")
        os.chmod(self.area / f".ztools-{'3' * 24}", 0o600)
        before = self.snapshot()
        for name, result in self.each_program():
            with self.subTest(name):
                self.assertEqual(self.snapshot(), before)
                # Each file named like ours, once: 2 FIFOs, 2 records, 3 uploads.
                self.assertEqual(result.stderr.count(NOT_OURS), 7, result.stderr)

    # --- A copy in place killed, then the area as others change it.

    @needs_strace
    def test_a_killed_copy_is_finished_after_a_wait_said(self):
        """The archive held by another process (a shared lock, as a lister
        takes): the recovery says that it waits, and finishes once the lock goes."""
        archive = self.linked_area()
        new = self.killed_copy()
        with open(archive, "rb") as held:
            fcntl.flock(held, fcntl.LOCK_SH)
            run = subprocess.Popen([program("zindent"), str(self.area)], cwd=self.home,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=self.environment())
            said = b""
            deadline = time.monotonic() + 60
            while WAITING not in said and time.monotonic() < deadline:
                if select.select([run.stderr], [], [], max(0, deadline - time.monotonic()))[0]:
                    said += os.read(run.stderr.fileno(), 4096)
            self.assertIn(WAITING, said)
            self.assertIsNone(run.poll())
        said += run.stderr.read()
        run.stderr.close()
        self.assertEqual(run.wait(60), 0)
        self.assertIn(FINISHED, said)
        self.assertEqual(archive.read_bytes(), new)
        self.assertEqual(self.replacement_files(), [])

    @needs_strace
    def test_an_archive_changed_after_the_kill_is_never_overwritten(self):
        """After the kill the archive is changed by other means: `zip -z` on it
        (the inode kept), `cp` of another upload over its name, a later
        successful `ztag /F` from another directory over a hard link, a member
        written over in place (the size kept), the archive cut short. The next
        run leaves each as it is and says why; the record and its new version go."""
        upload = make_zip(self.dir / "UPLOAD.ZIP", [("FILE_ID.DIZ", b"Another upload\r\n"), ("X.BIN", b"y" * 9000)])
        other = self.dir / "other"
        other.mkdir()
        (other / "FILELIST.TXT").write_bytes(b"GAME.ZIP     123456  01-03-93  A later run's description\r\n")
        changes = {
            "zip -z": lambda archive: subprocess.run(["zip", "-qz", str(archive)], input=b"A sysop's comment\n",
                                                     check=True),
            "cp": lambda archive: subprocess.run(["cp", str(upload), str(archive)], check=True),
            "a later ztag /F": lambda archive: self.assertEqual(self.run_program(
                "ztag", other / "GAME.ZIP", other / "FILELIST.TXT", "/F", cwd=self.home).returncode, 0),
            "a member written over in place, the size kept": lambda archive: self.write_at(archive, 8192, b"x" * 4096),
            "cut short to its first units": lambda archive: os.truncate(archive, 8192),
        }
        for label, change in changes.items():
            with self.subTest(label):
                shutil.rmtree(self.area)
                self.area.mkdir()
                archive = self.linked_area()
                if label == "a later ztag /F":
                    (other / "GAME.ZIP").unlink(missing_ok=True)
                    os.link(archive, other / "GAME.ZIP")
                inode = os.stat(archive).st_ino
                self.killed_copy()
                change(archive)
                self.assertEqual(os.stat(archive).st_ino, inode)
                self.assert_left_as_it_is(archive)

    @needs_strace
    @unittest.skipUnless(is_root() and shutil.which("mkfs.ext4"), "needs root to mount an ext4 file system")
    def test_a_new_upload_on_the_reused_inode_is_never_overwritten(self):
        """Both links removed after the kill and a new upload written, on ext4,
        which gives it the inode the archive had (else files are made until
        one has it): the next run leaves the upload as it is."""
        with faults.Mount(self.dir, "ext4") as point:
            if point is None:
                self.skipTest("ext4 cannot be mounted here")
            self.area = point / "area"
            self.area.mkdir()
            archive = self.linked_area()
            inode = os.stat(archive).st_ino
            self.killed_copy()
            os.unlink(archive)
            os.unlink(self.area / "LINK.ZIP")
            # Here ext4 gives the freed inode to the very next file; files are made until one has it.
            made = []
            for attempt in range(5000):
                candidate = self.area / f"UP{attempt:04d}.ZIP"
                candidate.write_bytes(b"")
                if os.stat(candidate).st_ino == inode:
                    break
                made.append(candidate)
            else:
                self.skipTest("ext4 gave the inode to no new file")
            for extra in made:
                extra.unlink()
            make_zip(candidate, [("FILE_ID.DIZ", b"A new upload\r\n")])
            os.rename(candidate, archive)
            self.assertEqual(os.stat(archive).st_ino, inode)
            self.assert_left_as_it_is(archive)

    @needs_strace
    def test_a_new_version_that_is_not_whole_is_never_copied(self):
        """A byte of the new version changed after the kill: an archive still
        wholly old is left and the copy dropped; one already partly written
        keeps the record and the new version (never taken for abandoned) until
        the new version is whole again, and is finished then."""
        archive = self.linked_area()
        old = archive.read_bytes()
        new = self.killed_copy()
        temporary = self.new_version_file()
        damaged = bytearray(new)
        damaged[len(new) // 2] ^= 0x20
        temporary.write_bytes(damaged)
        kept = self.replacement_files()
        # The first unit written, as the copy would have left it.
        with open(archive, "r+b") as partly:
            partly.write(new[:4096])
        result = self.run_program("zindent", self.area, cwd=self.home)
        self.assertIn(NOT_FINISHED, result.stderr)
        self.assertNotIn(ABANDONED, result.stderr)
        self.assertEqual(self.replacement_files(), kept)
        self.assertEqual(archive.read_bytes(), new[:4096] + old[4096:])
        temporary.write_bytes(new)
        result = self.run_program("zindent", self.area, cwd=self.home)
        self.assertIn(FINISHED, result.stderr)
        self.assertEqual(archive.read_bytes(), new)
        self.assertTrue(unzip_test(archive))
        # Wholly old: dropped, the archive left.
        shutil.rmtree(self.area)
        self.area.mkdir()
        archive = self.linked_area()
        new = self.killed_copy()
        self.new_version_file().write_bytes(new[:-1])
        result = self.run_program("zindent", self.area, cwd=self.home)
        self.assertIn(DROPPED + b" (nouvelle version incompl\x8ate)", result.stderr)
        self.assertEqual(archive.read_bytes(), old)
        self.assertEqual(self.replacement_files(), [])

    @needs_strace
    def test_a_copy_through_a_symbolic_link_is_finished_from_the_links_directory(self):
        """The archive reached through a link from another directory, killed
        during its copy in place: the next run in the link's directory finds
        the record beside the archive and finishes the copy."""
        real = self.dir / "real"
        (self.dir / "list.txt").write_bytes(b"NONE.ZIP      1234  01-03-93  Not in the area\r\n")
        for argv in (["zindent", self.area], ["zlist", self.area],
                     ["ztag", self.area / "*.ZIP", self.dir / "list.txt"]):
            with self.subTest(argv[0]):
                shutil.rmtree(real, ignore_errors=True)
                real.mkdir()
                (self.area / "GAME.ZIP").unlink(missing_ok=True)
                archive = faults.make_archive(real / "GAME.ZIP")
                os.symlink(archive, self.area / "GAME.ZIP")
                (self.area / "FILELIST.TXT").write_bytes(faults.LIST)
                new = self.killed_copy(beside=real)
                self.write_at(archive, 0, new[:8192])  # partly copied: unzip -t fails
                self.assertFalse(unzip_test(archive))
                result = self.run_program(*argv, cwd=self.home)
                self.assertEqual(result.stderr.count(FINISHED), 1, result.stderr)
                self.assertTrue(unzip_test(archive))
                with zipfile.ZipFile(archive) as z:
                    self.assertIn(NEW_DIZ, z.read("FILE_ID.DIZ"))
                if argv[0] != "ztag":  # which then sets the comment from it: a change of its own
                    self.assertEqual(archive.read_bytes(), new)
                self.assertEqual(self.replacement_files(real), [])

    @needs_strace
    def test_the_record_is_on_the_disk_before_the_archive_is_written(self):
        archive = self.linked_area()
        trace = self.dir / "trace"
        result = subprocess.run(["strace", "-f", "-qq", "-y", "-o", str(trace), "-e",
                                 "trace=linkat,fsync,fallocate,pwrite64,copy_file_range", program("ztag"),
                                 str(self.area / "*.ZIP"), str(self.area / "FILELIST.TXT"), "/F"],
                                cwd=self.home, capture_output=True, env=self.environment(traced=True), timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        steps, record = [], None
        for line in trace.read_text(errors="replace").splitlines():
            # The record is made nameless, then linked under its name: its descriptor tells it from then on.
            linked = re.search(r'linkat\(.*"/proc/self/fd/(\d+)".*/\.ztools-redo-\w+"', line)
            if linked:
                record = linked.group(1)
            elif record and re.search(rf"fsync\({record}<", line):
                steps.append("record flushed")
            elif re.search(rf"fsync\(\d+<{re.escape(str(self.area))}>\)", line) and steps == ["record flushed"]:
                steps.append("directory flushed")
            elif (re.search(rf"^\d+\s+(fallocate|pwrite64)\(\d+<{re.escape(str(archive))}>", line) or
                  re.search(rf"copy_file_range\(\d+<[^>]*>(\(deleted\))?, \[\d+\], \d+<{re.escape(str(archive))}>", line)):
                steps.append("archive written")
                break
        self.assertEqual(steps, ["record flushed", "directory flushed", "archive written"])

    @needs_strace
    def test_the_temporary_and_the_record_go_while_still_locked(self):
        """Each of the copy's own files loses its name before its descriptor
        (which holds its lock) is closed, so that no other run ever finds it
        unlocked: after a copy in place (the temporary and the record), and
        when an update fails after the temporary was made (without a run
        key: the temporary goes with the replacement's end)."""
        (self.dir / "not-a-directory").write_bytes(b"")
        for label, files, state in (("copied in place", 2, None), ("refused", 1, self.dir / "not-a-directory")):
            with self.subTest(label):
                shutil.rmtree(self.area)
                self.area.mkdir()
                self.linked_area()
                trace = self.dir / "trace"
                env = self.environment(extra={"XDG_STATE_HOME": str(state)} if state else None, traced=True)
                subprocess.run(["strace", "-f", "-qq", "-o", str(trace), "-e", "trace=linkat,unlink,unlinkat,close",
                                program("ztag"), str(self.area / "GAME.ZIP"), str(self.area / "FILELIST.TXT"), "/F"],
                               cwd=self.home, capture_output=True, env=env, timeout=120)
                named, order = {}, []
                for line in trace.read_text(errors="replace").splitlines():
                    linked = re.search(r'linkat\(AT_FDCWD, "/proc/self/fd/(\d+)", AT_FDCWD, "[^"]*/(\.ztools-[\w-]+)"', line)
                    removed = re.search(r'unlink(at)?\(.*"(?:[^"]*/)?(\.ztools-[\w-]+)"', line)
                    # A call may be split in two lines ("<unfinished ...>"): its start names the descriptor.
                    closed = re.search(r"^\d+\s+close\((\d+)", line)
                    if linked:
                        named[linked.group(1)] = linked.group(2)
                    elif removed:
                        order.append(("removed", removed.group(2)))
                    elif closed and closed.group(1) in named:
                        order.append(("closed", named.pop(closed.group(1))))
                names = {name for _, name in order}
                self.assertEqual(len(names), files, order)
                for name in names:
                    self.assertEqual([step for step, each in order if each == name], ["removed", "closed"], name)
                self.assertEqual(self.replacement_files(), [])

    def test_without_a_run_key_no_copy_in_place_begins(self):
        """No state directory to be had: an archive with other links is not
        updated (status 4, the reason said), one without is replaced as ever."""
        (self.dir / "not-a-directory").write_bytes(b"")
        env = {"XDG_STATE_HOME": str(self.dir / "not-a-directory")}
        archive = self.linked_area()
        before = archive.read_bytes()
        result = self.run_program("ztag", self.area / "GAME.ZIP", self.area / "FILELIST.TXT", "/F", cwd=self.home, env=env)
        self.assertEqual(result.returncode, 4, result.stdout)
        self.assertIn(b"pas de copie en place sans cl\x82 d'utilisateur", result.stdout)
        self.assertEqual(archive.read_bytes(), before)
        self.assertEqual(self.replacement_files(), [])
        os.unlink(self.area / "LINK.ZIP")
        result = self.run_program("ztag", self.area / "GAME.ZIP", self.area / "FILELIST.TXT", "/F", cwd=self.home, env=env)
        self.assertEqual(result.returncode, 0, result.stdout)
        with zipfile.ZipFile(archive) as z:
            self.assertIn(NEW_DIZ, z.read("FILE_ID.DIZ"))
        self.assertEqual(self.replacement_files(), [])


if __name__ == "__main__":
    unittest.main()
