"""Hooks that list: a PREDIZ.BAT or POSTDIZ.BAT that runs ZLIST, ZINDENT or
ZTAG on the same directory ends, with the right output, while an unrelated
run started meanwhile waits for the directory and goes on after. A nested
lister reads without the lock of the archive its starter holds and without
a working file; a nested ZTAG leaves its starter's directory and archive
alone; the archive's lock is let go before POSTDIZ.BAT, the copy in place too."""

import os
import subprocess
import time
import unittest

from support import (AreaTest, command, comment_of, make_zip, members_of, messages, native, posix_only, program,
                     shown, wait_for_text, write_hook)
from test_linux_areas import COMMENT_SET, WAIT, entry

NESTED_ZTAG = b"ZTAG ne travaille pas ici: le ZTAG qui l'a lanc\x82 travaille dans ce r\x82pertoire ("
HELD = b"le ZTAG parent travaille sur cette archive"
FILE_WAIT = b"Attente: un autre programme travaille sur "


class NestedRuns(AreaTest):
    def setUp(self):
        super().setUp()
        self.home = self.dir / "home"
        self.home.mkdir()
        self.area = self.dir / "area"
        self.area.mkdir()
        self.other = self.dir / "other"
        self.other.mkdir()
        self.game = make_zip(self.area / "GAME.ZIP", [("README.TXT", b"data " * 40)])
        (self.dir / "FILELIST.TXT").write_bytes(entry("GAME.ZIP", b"Listed"))
        self.programs = {name.upper(): native(program(name)) for name in ("zlist", "zindent", "ztag")}

    def hook(self, name):
        """A hook that lists the archive it is given and the area, tags the area
        from here and from another directory, shows the working file, and says
        how each ended."""
        posix = [b'echo "== zlist"; "$ZLIST" "$1"; echo "status $?"',
                 b'echo "== zindent"; "$ZINDENT" "$ZAREA"; echo "status $?"',
                 b'echo "== ztag here"; "$ZTAG" "$ZAREA/*.ZIP" "$ZLISTFILE" 2>&1; echo "status $?"',
                 b'echo "== ztag elsewhere"; (cd "$ZOTHER" && "$ZTAG" "$1" "$ZLISTFILE" /F); echo "status $?"',
                 b'echo "== working file"; cat FILE_ID.DIZ; echo']
        windows = [b'echo == zlist', b'"%ZLIST%" %1', b'echo status %ERRORLEVEL%',
                   b'echo == zindent', b'"%ZINDENT%" "%ZAREA%"', b'echo status %ERRORLEVEL%',
                   b'echo == ztag here', b'"%ZTAG%" "%ZAREA%\\*.ZIP" "%ZLISTFILE%" 2>&1', b'echo status %ERRORLEVEL%',
                   b'echo == ztag elsewhere', b'pushd "%ZOTHER%"', b'"%ZTAG%" %1 "%ZLISTFILE%" /F',
                   b'echo status %ERRORLEVEL%', b'popd',
                   b'echo == working file', b'type FILE_ID.DIZ', b'echo.']
        write_hook(self.home / name, posix, windows)

    def environment_for_hooks(self):
        return {**{name: path for name, path in self.programs.items()}, "ZAREA": native(self.area),
                "ZOTHER": native(self.other), "ZLISTFILE": native(self.dir / "FILELIST.TXT")}

    def sections(self, stdout):
        """The hook's output, section by section, every line ending made LF."""
        parts = {}
        for part in stdout.replace(b"\r\n", b"\n").split(b"== ")[1:]:
            title, _, body = part.partition(b"\n")
            parts[title.strip().decode()] = body
        return parts

    def check_nested(self, hook):
        self.hook(hook)
        result = self.run_program("ztag", self.area / "*.ZIP", self.dir / "FILELIST.TXT", cwd=self.home,
                                  env=self.environment_for_hooks(), timeout=120)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotIn(WAIT, result.stderr + result.stdout)
        self.assertNotIn(FILE_WAIT, result.stderr + result.stdout)
        self.assertEqual(members_of(self.game)["FILE_ID.DIZ"], b"Listed\r\n")
        self.assertEqual(comment_of(self.game), b"Listed\r\n")
        parts = self.sections(result.stdout)
        # The archive it was given, listed as it stands then.
        self.assertRegex(parts["zlist"], rb"^GAME\.ZIP +\d+  \d\d-\d\d-\d+  " +
                         (b"Listed" if hook == "POSTDIZ.BAT" else b"") + rb"\nstatus 0\n$")
        self.assertEqual(parts["zindent"], b"GAME.ZIP\n" + (b"\tListed\n" if hook == "POSTDIZ.BAT" else b"") +
                         b"status 0\n")
        # A ZTAG here would take the working file of the ZTAG that started it.
        self.assertIn(NESTED_ZTAG + shown(self.home) + b")\n", parts["ztag here"])
        self.assertTrue(parts["ztag here"].endswith(b"status 2\n"), parts)
        # From another directory it leaves the archive that its starter holds alone, not waiting for it.
        held = b"Erreur: archive non mise \x85 jour (" + HELD + b")"
        self.assertEqual(held in parts["ztag elsewhere"], hook == "PREDIZ.BAT", parts)
        self.assertTrue(parts["ztag elsewhere"].endswith(b"status 4\n" if hook == "PREDIZ.BAT" else b"status 0\n"),
                        parts)
        # The starter's working file is as it left it, and no run took it for a user's.
        self.assertTrue(parts["working file"].startswith(b"Listed\n\n"), parts)
        self.assertEqual(sorted(os.listdir(self.home)), [hook])
        self.assertEqual(os.listdir(self.other), [])
        return result

    def test_a_prediz_that_lists_and_tags_ends(self):
        self.check_nested("PREDIZ.BAT")

    def test_a_postdiz_that_lists_and_tags_ends(self):
        result = self.check_nested("POSTDIZ.BAT")
        self.assertIn(COMMENT_SET + b"== zlist", messages(result.stdout))

    @posix_only("a hook that waits for a file to appear")
    def test_an_unrelated_run_waits_meanwhile_and_goes_on_after(self):
        write_hook(self.home / "PREDIZ.BAT", [
            b'printf "%s" "$ZTOOLS_RUN" > run.txt',
            b"touch started",
            b"i=0; while [ ! -e go ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done",
            b'"$ZLIST" "$1"; echo "nested status $?"'], [])
        parent = subprocess.Popen(command(program("ztag"), self.area / "*.ZIP", self.dir / "FILELIST.TXT"),
                                  cwd=self.home, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  env=self.environment(extra=self.environment_for_hooks()))
        deadline = time.time() + 60
        while not (self.home / "started").exists() and time.time() < deadline:
            time.sleep(0.02)
        self.assertTrue((self.home / "started").exists(), "the hook never ran")
        errors = self.dir / "unrelated.err"
        # What the hook's programs learn, handed to a run that is no child of the ZTAG: it is not believed.
        told = (self.home / "run.txt").read_text()
        self.assertRegex(told, r"^pid=\d+ directory=\d+:\d+ file=\d+:\d+$")
        with open(errors, "wb") as error_file:
            unrelated = subprocess.Popen(command(program("zlist"), self.area), cwd=self.home, stdout=subprocess.PIPE,
                                         stderr=error_file, env=self.environment(extra={"ZTOOLS_RUN": told}))
            self.assertTrue(wait_for_text(errors, WAIT))
            self.assertEqual(errors.read_bytes(), WAIT + shown(self.home) + b")\n")
            self.assertIsNone(unrelated.poll())
            (self.home / "go").touch()
            listed, _ = unrelated.communicate(timeout=120)
        out, err = parent.communicate(timeout=120)
        self.assertEqual((parent.returncode, err), (0, b""))
        self.assertIn(b"nested status 0", out)
        self.assertEqual(unrelated.returncode, 0)
        # It read the area once the run before it had done: GAME.ZIP with its new description.
        self.assertRegex(listed.split(b"\r\n")[0], rb"^GAME\.ZIP +\d+  \d\d-\d\d-\d+  Listed$")

    @posix_only("hard links, and flock(1) and timeout(1) in the hook")
    def test_the_archive_is_let_go_before_postdiz_also_when_copied_in_place(self):
        """With a second hard link the new version is copied over the archive,
        which keeps its inode: a lock held through POSTDIZ.BAT would hold any
        program that reads it there, one that knows nothing of ZTAG too (run
        from another directory, ZTOOLS_RUN unset); through a rename the lock
        stays on the old file and no reader could tell."""
        os.link(self.game, self.dir / "ELSEWHERE.ZIP")
        write_hook(self.home / "POSTDIZ.BAT", [
            b'flock --nonblock --shared "$1" true; echo "lock free $?"',
            b'(cd "$ZOTHER" && env -u ZTOOLS_RUN timeout 20 "$ZLIST" "$1" 2>&1); echo "unrelated status $?"',
            b'timeout 20 "$ZLIST" "$1" 2>&1; echo "nested status $?"'], [])
        result = self.run_program("ztag", self.game, self.dir / "FILELIST.TXT", cwd=self.home,
                                  env=self.environment_for_hooks(), timeout=120)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertNotIn(FILE_WAIT, result.stdout)
        self.assertIn(b"lock free 0\n", result.stdout)
        self.assertRegex(result.stdout, rb"GAME\.ZIP +\d+  \d\d-\d\d-\d+  Listed\r\nunrelated status 0\n")
        self.assertRegex(result.stdout, rb"GAME\.ZIP +\d+  \d\d-\d\d-\d+  Listed\r\nnested status 0\n")
        self.assertEqual(os.stat(self.game).st_ino, os.stat(self.dir / "ELSEWHERE.ZIP").st_ino)


if __name__ == "__main__":
    unittest.main()
