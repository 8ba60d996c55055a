"""Installing and packaging: cmake --install puts the programs and man pages in
place; the Debian package made by CPack, for the architecture of the build's
programs (amd64, or arm64 from scripts/build-arm64), is one that Debian's own
tools accept (lintian, dpkg), installs with its dependencies met by this
machine's packages of that architecture, and runs; the Windows ZIP's tree of
DOS text files is made the same way on any build."""

import gzip
import re
import shutil
import subprocess
import tempfile
import unittest
import zipfile
from pathlib import Path

from support import BIN, WINDOWS, AreaTest, posix_only, program
from test_ztag import USAGE

SOURCE = Path(__file__).resolve().parents[2]
MAN_PAGES = ["zindent.1", "zlist.1", "ztag.1"]
PROGRAMS = ["zindent", "zlist", "ztag"]
# The programs' files as installed, and as the Windows ZIP holds them.
INSTALLED = [p + ".exe" for p in PROGRAMS] if WINDOWS else PROGRAMS
IN_ZIP = [p.upper() + ".EXE" for p in PROGRAMS] if WINDOWS else [p.upper() for p in PROGRAMS]
# Warnings that lintian gives this package by design: it is not uploaded to
# Debian, so its first changelog entry closes no bug.
EXPECTED_WARNINGS = {"initial-upload-closes-no-bugs"}


def cpack(generator, out, *definitions):
    command = ["cpack", "-G", generator, "--config", str(BIN / "CPackConfig.cmake"), "-B", str(out)]
    for definition in definitions:
        command += ["-D", definition]
    subprocess.run(command, check=True, capture_output=True, cwd=out.parent)
    return next(out.glob("*.deb" if generator == "DEB" else "*.zip"))


def gzip_header(path):
    """(flags, mtime, extra flags) of a gzip file's header."""
    head = path.read_bytes()[:10]
    return head[3], int.from_bytes(head[4:8], "little"), head[8]


def elf_sections(path):
    listing = subprocess.run(["readelf", "-S", "--wide", str(path)], capture_output=True, check=True, text=True)
    return set(re.findall(r"\]\s+(\.\S+)", listing.stdout))


def words(text):
    return text.replace(" .\n", "\n").split()


# Debian's name of the architecture of an ELF program, by readelf's Machine.
DEBIAN_ARCHITECTURES = {"Advanced Micro Devices X86-64": "amd64", "AArch64": "arm64"}


def debian_architecture(path):
    header = subprocess.run(["readelf", "-h", str(path)], capture_output=True, check=True, text=True).stdout
    machine = re.search(r"^\s*Machine:\s*(.+?)\s*$", header, re.MULTILINE).group(1)
    return DEBIAN_ARCHITECTURES.get(machine, machine)


def dpkg_install(package, root):
    """dpkg -i of the package into a root of its own, with a copy of this
    machine's package database and architectures: dpkg checks the package's
    architecture and Depends as it would for the machine, which it leaves
    alone. The copy has no triggers, so no other package's scripts run."""
    admin = root / "var" / "lib" / "dpkg"
    for folder in ("info", "updates"):
        (admin / folder).mkdir(parents=True)
    for name in ("status", "arch"):
        if Path("/var/lib/dpkg", name).exists():
            shutil.copy(Path("/var/lib/dpkg", name), admin / name)
    (admin / "available").touch()
    return subprocess.run(["dpkg", "--force-not-root", f"--instdir={root}", f"--admindir={admin}", "-i",
                           str(package)], capture_output=True, text=True,
                          env={"PATH": "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL": "C"})


class Install(AreaTest):
    def test_cmake_install(self):
        prefix = self.dir / "prefix"
        subprocess.run(["cmake", "--install", str(BIN), "--prefix", str(prefix)], check=True, capture_output=True)
        self.assertEqual(sorted(p.name for p in (prefix / "bin").iterdir()), INSTALLED)
        self.assertEqual(sorted(p.name for p in (prefix / "share" / "man" / "man1").iterdir()), MAN_PAGES)


@posix_only("the Debian package is the Linux build's")
class DebianPackage(unittest.TestCase):
    """One package, built once, unpacked into a root."""

    @classmethod
    def setUpClass(cls):
        cls.dir = Path(tempfile.mkdtemp(prefix="ztools-e2e-deb-"))
        cls.package = cpack("DEB", cls.dir / "out")
        cls.root = cls.dir / "root"
        subprocess.run(["dpkg", "-x", str(cls.package), str(cls.root)], check=True)
        cls.doc = cls.root / "usr" / "share" / "doc" / "ztools"

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", str(self.package), name], capture_output=True, check=True,
                              text=True).stdout.strip()

    def test_programs_run_from_the_package(self):
        result = subprocess.run([str(self.root / "usr" / "bin" / "ztag"), "/?"], capture_output=True,
                                env={"PATH": "/usr/bin:/bin", "LC_CTYPE": "C"})
        self.assertEqual((result.returncode, result.stdout), (0, USAGE))

    def test_programs_are_stripped(self):
        for name in PROGRAMS:
            with self.subTest(name):
                sections = elf_sections(self.root / "usr" / "bin" / name)
                self.assertIn(".text", sections)
                self.assertEqual({s for s in sections if s == ".symtab" or s.startswith(".debug")}, set())

    def test_architecture_is_the_programs(self):
        self.assertEqual(self.field("Architecture"), debian_architecture(self.root / "usr" / "bin" / "ztag"))
        self.assertEqual(self.package.name, f"ztools_{self.field('Version')}_{self.field('Architecture')}.deb")

    def test_dependencies_are_computed(self):
        depends = self.field("Depends")
        for library in ("libc6 (>= ", "zlib1g (>= ", "libbz2-1.0", "liblzma5 (>= ", "libstdc++6 (>= "):
            self.assertIn(library, depends)
        self.assertNotIn("libzip", depends)

    def test_manual_pages_are_compressed_without_name_or_time(self):
        man1 = self.root / "usr" / "share" / "man" / "man1"
        self.assertEqual(sorted(p.name for p in man1.iterdir()), [page + ".gz" for page in MAN_PAGES])
        for page in MAN_PAGES:
            with self.subTest(page):
                flags, mtime, extra = gzip_header(man1 / (page + ".gz"))
                self.assertEqual((flags & 0x08, mtime, extra), (0, 0, 2))  # no name, no time, -9
                self.assertEqual(gzip.decompress((man1 / (page + ".gz")).read_bytes()),
                                 (SOURCE / "man" / page).read_bytes())

    def test_changelog_names_the_package_version(self):
        changelog = self.doc / "changelog.Debian.gz"
        self.assertEqual(gzip_header(changelog)[:2], (0, 0))
        first = gzip.decompress(changelog.read_bytes()).decode().splitlines()[0]
        self.assertEqual(first.split()[:2], ["ztools", "(%s)" % self.field("Version")])

    def test_copyright_is_machine_readable_and_states_the_license(self):
        text = (self.doc / "copyright").read_text()
        self.assertTrue(text.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        self.assertIn("\nFiles: *\nCopyright: 2026 the ztools authors\nLicense: Expat\n", text)
        license_body = text.split("\n\nLicense: Expat\n", 1)[1]
        mit = (SOURCE / "LICENSE").read_text().split("\n\n", 2)[2]
        self.assertEqual(words(license_body), words(mit))

    def test_installs_with_its_dependencies_and_runs(self):
        """Installed as dpkg -i installs it, the programs tell their version and
        list the example area as the build's own do."""
        if shutil.which("dpkg") is None or not Path("/var/lib/dpkg/status").exists():
            self.skipTest("no dpkg database on this machine")
        root = self.dir / "installed"
        result = dpkg_install(self.package, root)
        self.assertEqual(result.returncode, 0, result.stdout + "".join(
            line for line in result.stderr.splitlines(True) if "files list file for package" not in line))
        # dpkg names a foreign architecture's package with it: ztools:arm64.
        self.assertRegex(result.stdout, r"\nSetting up ztools(:%s)? \(%s\)" % (self.field("Architecture"),
                                                                             re.escape(self.field("Version"))))
        env = {"PATH": "/usr/bin:/bin", "LC_CTYPE": "C", "TZ": "UTC"}
        for name in PROGRAMS:
            with self.subTest(name):
                version = subprocess.run([str(root / "usr" / "bin" / name), "--version"], capture_output=True, env=env)
                self.assertEqual((version.returncode, version.stdout),
                                 (0, f"{name.upper()} {self.field('Version').split('-')[0]}\n".encode()))
        for name in ("zlist", "zindent"):
            with self.subTest(name):
                area = self.dir / f"area-{name}"
                shutil.copytree(SOURCE / "examples" / "area", area)
                installed = subprocess.run([str(root / "usr" / "bin" / name), "*.*"], capture_output=True, cwd=area,
                                           env=env)
                built = subprocess.run([program(name), "*.*"], capture_output=True, cwd=area, env=env)
                self.assertEqual((installed.returncode, installed.stderr), (0, b""))
                self.assertEqual(installed.stdout, built.stdout)
                self.assertIn(b"STARFALL v2.1 - space arcade game", installed.stdout)

    def test_lintian_finds_no_error(self):
        if shutil.which("lintian") is None:
            self.skipTest("lintian is not installed")
        result = subprocess.run(["lintian", "--pedantic", str(self.package)], capture_output=True, text=True)
        tags = re.findall(r"^([EWIPX]): ztools[^:]*: (\S+)", result.stdout, re.MULTILINE)
        self.assertEqual([tag for kind, tag in tags if kind == "E"], [], result.stdout)
        self.assertLessEqual({tag for kind, tag in tags if kind == "W"}, EXPECTED_WARNINGS, result.stdout)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


class WindowsZipTree(AreaTest):
    """The tree that the Windows build packs, made here from this build's
    programs: they and the texts at the top, nothing else; the texts are
    UTF-8 with a byte-order mark and CR LF, which Notepad shows right, and
    the manuals are Windows' own."""

    def test_zip_holds_programs_and_windows_texts(self):
        archive = cpack("ZIP", self.dir / "out", "CPACK_ZTOOLS_LAYOUT=dos", "CPACK_PACKAGING_INSTALL_PREFIX=")
        with zipfile.ZipFile(archive) as z:
            names = {name.split("/", 1)[1]: name for name in z.namelist()}
            texts = ["LICENSE.TXT", "README.TXT", "ZINDENT.TXT", "ZLIST.TXT", "ZTAG.TXT"]
            self.assertEqual(sorted(names), sorted(texts + IN_ZIP))
            for name in texts:
                with self.subTest(name):
                    data = z.read(names[name])
                    self.assertTrue(data.startswith(b"\xef\xbb\xbf"))
                    self.assertEqual(data.count(b"\n"), data.count(b"\r\n"))
                    self.assertEqual(data.count(b"\r"), data.count(b"\r\n"))
                    self.assertTrue(data.endswith(b"\r\n"))
                    data.decode("utf-8")
            self.assertIn("écriture".encode(), z.read(names["README.TXT"]))
            ztag = z.read(names["ZTAG.TXT"]).decode("utf-8")
            self.assertIn("trouvé", ztag)
            self.assertIn("    ZTAG [filespec] [filelist] [/F] [/D]\r\n", ztag)
            for linux_only in ("/bin/sh", "chmod +x", "There are no drive letters"):
                self.assertNotIn(linux_only, ztag)
            self.assertEqual(z.read(names["LICENSE.TXT"])[3:].replace(b"\r\n", b"\n"), (SOURCE / "LICENSE").read_bytes())
        # The README tells a user what these texts are.
        readme = " ".join((SOURCE / "README.md").read_text(encoding="utf-8").split())
        self.assertIn("the manual pages as text, in UTF-8 with a byte-order mark and CR LF", readme)


if __name__ == "__main__":
    unittest.main()
