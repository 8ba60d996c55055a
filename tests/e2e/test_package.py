"""Installing: cmake --install puts the programs and man pages in place, and
the Debian package made by CPack installs into a root and runs from there."""

import subprocess
import unittest
from pathlib import Path

from support import BIN, AreaTest
from test_ztag import USAGE

MAN_PAGES = ["zindent.1", "zlist.1", "ztag.1"]
PROGRAMS = ["zindent", "zlist", "ztag"]


class Install(AreaTest):
    def test_cmake_install(self):
        prefix = self.dir / "prefix"
        subprocess.run(["cmake", "--install", str(BIN), "--prefix", str(prefix)], check=True, capture_output=True)
        self.assertEqual(sorted(p.name for p in (prefix / "bin").iterdir()), PROGRAMS)
        self.assertEqual(sorted(p.name for p in (prefix / "share" / "man" / "man1").iterdir()), MAN_PAGES)

    def test_debian_package(self):
        out = self.dir / "out"
        subprocess.run(["cpack", "-G", "DEB", "--config", str(BIN / "CPackConfig.cmake"), "-B", str(out)],
                       check=True, capture_output=True, cwd=self.dir)
        package = next(out.glob("*.deb"))
        depends = subprocess.run(["dpkg-deb", "-f", str(package), "Depends"], capture_output=True, check=True)
        for library in (b"zlib1g", b"libbz2-1.0", b"liblzma5"):
            self.assertIn(library, depends.stdout)
        self.assertNotIn(b"libzip", depends.stdout)
        root = self.dir / "root"
        subprocess.run(["dpkg", "-x", str(package), str(root)], check=True)
        self.assertEqual(sorted(p.name for p in (root / "usr" / "share" / "man" / "man1").iterdir()), MAN_PAGES)
        result = subprocess.run([str(root / "usr" / "bin" / "ztag"), "/?"], capture_output=True,
                                env=self.environment())
        self.assertEqual((result.returncode, result.stdout), (0, USAGE))


if __name__ == "__main__":
    unittest.main()
