"""The example file area is what its script makes, and the programs work on it."""

import shutil
import subprocess
import sys
from pathlib import Path

from support import AreaTest, comment_of

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"


class ExampleArea(AreaTest):
    def test_checked_in_area_matches_its_script(self):
        made = self.dir / "made"
        subprocess.run([sys.executable, str(EXAMPLES / "make_area.py"), str(made)], check=True)
        for path in (EXAMPLES / "area").iterdir():
            self.assertEqual((made / path.name).read_bytes(), path.read_bytes(), path.name)
        self.assertEqual(sorted(p.name for p in made.iterdir()), sorted(p.name for p in (EXAMPLES / "area").iterdir()))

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
