"""The example file area is what its script makes, and the programs work on it:
ztag tags its ZIP archives, the listers read the description of every
archive in it, whatever its format."""

import shutil
import subprocess
import sys
import zipfile
from pathlib import Path

from support import AreaTest, comment_of

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"
sys.path.insert(0, str(EXAMPLES))
import make_area  # noqa: E402


def members_by_7z(archive, into):
    """The members of an ARJ, LZH or 7z archive as 7-Zip reads them: name,
    date (where 7-Zip shows one: not for ARJ made on Unix) and bytes."""
    listing = subprocess.run(["7z", "l", "-slt", "-ba", str(archive)], capture_output=True, check=True, text=True)
    found = {}
    for block in listing.stdout.split("\n\n"):
        fields = dict(line.split(" = ", 1) for line in block.splitlines() if " = " in line)
        if "Path" in fields:
            found[fields["Path"].upper()] = fields.get("Modified", "")
    out = into / archive.name
    subprocess.run(["7z", "x", "-y", f"-o{out}", str(archive)], capture_output=True, check=True)
    return {name: (when, next(p for p in out.iterdir() if p.name.upper() == name).read_bytes())
            for name, when in found.items()}


class ExampleArea(AreaTest):
    def test_checked_in_area_matches_its_script(self):
        made = self.dir / "made"
        result = subprocess.run([sys.executable, str(EXAMPLES / "make_area.py"), str(made)], capture_output=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        checked_in = sorted(p.name for p in (EXAMPLES / "area").iterdir())
        self.assertEqual(checked_in, sorted([*make_area.ARCHIVES, *make_area.MADE_BY_MAKERS, "FILELIST.TXT"]))
        # An archive of another format whose maker is not here is said and not made.
        not_made = sorted(set(checked_in) - {p.name for p in made.iterdir()})
        for name in not_made:
            self.assertIn(f"{name} not made".encode(), result.stderr)
        self.assertLessEqual(set(not_made), set(make_area.MADE_BY_MAKERS))
        for name in checked_in:
            if name in not_made:
                continue
            with self.subTest(name):
                path, again = EXAMPLES / "area" / name, made / name
                if name in make_area.MADE_BY_MAKERS:
                    # An ARJ archive's header holds the time it was made: its members must match.
                    if shutil.which("7z") is None:
                        self.skipTest("7z is not installed to read the archives of other formats")
                    self.assertEqual(members_by_7z(again, self.dir / "again"), members_by_7z(path, self.dir / "in"))
                else:
                    self.assertEqual(again.read_bytes(), path.read_bytes())
        if not_made:
            self.skipTest("not made here, for want of their makers: " + ", ".join(not_made))

    def test_other_formats_hold_a_description(self):
        for name, (_, diz) in make_area.MADE_BY_MAKERS.items():
            with self.subTest(name):
                if shutil.which("7z") is None:
                    self.skipTest("7z is not installed")
                members = members_by_7z(EXAMPLES / "area" / name, self.dir)
                self.assertEqual(members["FILE_ID.DIZ"][1], diz)
        self.assertFalse(any(zipfile.is_zipfile(EXAMPLES / "area" / name) for name in make_area.MADE_BY_MAKERS))

    def test_ztag_tags_the_area(self):
        area = self.dir / "area"
        shutil.copytree(EXAMPLES / "area", area)
        result = self.run_program("ztag", "*.ZIP", "FILELIST.TXT", cwd=area)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.count(b"ZIP Comment ajout\x82"), 5)
        self.assertEqual(comment_of(area / "PKLITE.ZIP"),
                         b"PKLITE 1.15 - executable file compressor\r\nMakes .EXE and .COM files smaller; they\r\n"
                         b"still run as before.\r\n")
        self.assertEqual(comment_of(area / "NOTLISTD.ZIP"), b"")

    def test_the_listers_read_every_format_of_the_area(self):
        area = self.dir / "area"
        shutil.copytree(EXAMPLES / "area", area)
        for name, (_, diz) in make_area.MADE_BY_MAKERS.items():
            with self.subTest(name):
                pattern = "*." + name.split(".")[1]
                listed = self.run_program("zindent", pattern, cwd=area)
                self.assertEqual((listed.returncode, listed.stderr), (0, b""))
                self.assertEqual(listed.stdout, name.encode() + b"\r\n" +
                                 b"".join(b"\t" + line + b"\r\n" for line in diz.split(b"\r\n")[:-1]))
                entry = self.run_program("zlist", pattern, cwd=area)
                self.assertEqual(entry.returncode, 0)
                self.assertIn(b"  " + diz.split(b"\r\n")[0] + b"\r\n", entry.stdout)
