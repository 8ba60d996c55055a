"""The built-in operations on archives made by real makers (Info-ZIP zip with
its options, a self-extractor made with unzipsfx, 7-Zip, bsdtar, Python's
zipfile, the real 1990s archives): every byte not asked to change stays, and
readers we did not write agree with the result."""

import io
import os
import random
import shutil
import struct
import subprocess
import time
import unittest
import zipfile
from pathlib import Path

from support import REALDATA, AreaTest
from zip_layout import Layout, verdicts

DIZ = b"".join(b"GAME %d.0 - a game of the file area, shareware\r\n" % i for i in range(8))
README = b"read me carefully, this is the readme text\n" * 200
DATA = bytes((i * 7919 + (i >> 5)) & 0xFF for i in range(20000))
NEW_DIZ = b"NEW 2.0 \x82t\x82 description\r\n\xc9\xcd\xcd\xbb\r\n\x1aafter the end of the text"
WHEN = (1995, 7, 8, 9, 10, 12)
CP437_NAME = "CAF\u00c9.TXT"  # stored as the CP437 bytes b"CAF\x90.TXT"


class UnicodePathInfo(zipfile.ZipInfo):
    """A member whose name is stored in CP437 without the UTF-8 flag, as MS-DOS makers do."""

    def _encodeFilenameFlags(self):
        return self.filename.encode("cp437"), self.flag_bits


def python_zip(path, members, method=zipfile.ZIP_DEFLATED, comment=b""):
    with zipfile.ZipFile(path, "w") as z:
        for name, data in members:
            info = zipfile.ZipInfo(name, (1994, 5, 6, 7, 8, 10))
            info.compress_type = method
            z.writestr(info, data)
        z.comment = comment


class Variant:
    """An archive made by a maker: its file, the archive whose layout it has
    (itself, unless readers cannot see it), the FILE_ID.DIZ it holds and what
    an extraction gives."""

    def __init__(self, name, path, diz=DIZ, status="extracted", reason=None, layout=None, runs=None):
        self.name, self.path, self.diz, self.status, self.reason = name, path, diz, status, reason
        self.layout_source = layout or path
        self.runs = runs  # the stub's command, for a self-extractor


def have(*tools):
    return all(shutil.which(t) for t in tools)


class Makers:
    """Makes each variant in `directory` with the maker itself; a missing maker leaves its variants out."""

    def __init__(self, directory):
        self.dir = directory
        self.skipped = []
        self.source = directory / "source"
        self.source.mkdir()
        for name, data in (("README.TXT", README), ("FILE_ID.DIZ", DIZ), ("DATA.BIN", DATA)):
            (self.source / name).write_bytes(data)
        stamp = time.mktime((1994, 5, 6, 7, 8, 10, 0, 0, -1))
        for path in self.source.iterdir():
            os.utime(path, (stamp, stamp))

    def run(self, command, stdout=subprocess.PIPE):
        subprocess.run(command, cwd=self.source, check=True, stdout=stdout, stderr=subprocess.PIPE)

    def out(self, name):
        return self.dir / name

    def all(self):
        variants = []
        files = ["README.TXT", "FILE_ID.DIZ", "DATA.BIN"]
        if have("zip"):
            self.run(["zip", "-q", "-X", str(self.out("zip.zip")), *files])
            variants.append(Variant("zip", self.out("zip.zip")))
            with open(self.out("stream.zip"), "wb") as stream:
                self.run(["sh", "-c", 'zip -q - "$@" | cat', "zip", *files], stdout=stream)
            variants.append(Variant("zip - (data descriptors)", self.out("stream.zip")))
            self.run(["zip", "-q", "-fz", str(self.out("zip64.zip")), *files])
            variants.append(Variant("zip -fz (ZIP64)", self.out("zip64.zip")))
            self.run(["zip", "-q", str(self.out("nodiz.zip")), "README.TXT", "DATA.BIN"])
            variants.append(Variant("zip, no FILE_ID.DIZ", self.out("nodiz.zip"), status="absent"))
        else:
            self.skipped.append("zip")
        if have("zip", "unzipsfx"):
            stub = Path(shutil.which("unzipsfx")).read_bytes()
            for adjusted in (True, False):
                path = self.out("sfx-adjusted.exe" if adjusted else "sfx-plain.exe")
                path.write_bytes(stub + self.out("zip.zip").read_bytes())
                path.chmod(0o755)
                if adjusted:
                    self.run(["zip", "-q", "-A", str(path)])
                variants.append(Variant("unzipsfx stub, zip -A" if adjusted else "unzipsfx stub, offsets as made",
                                        path, runs=True))
        else:
            self.skipped.append("unzipsfx")
        python_zip(self.out("lzma.zip"), [("README.TXT", README), ("FILE_ID.DIZ", DIZ), ("DATA.BIN", DATA)],
                   zipfile.ZIP_LZMA)
        variants.append(Variant("zipfile LZMA", self.out("lzma.zip")))
        variants.append(self.unicode_path())
        variants.append(self.comment_holding_an_archive())
        python_zip(self.out("trailing.zip"), [("README.TXT", README), ("FILE_ID.DIZ", DIZ)], comment=b"old")
        with open(self.out("trailing.zip"), "ab") as f:
            f.write(b"bytes after the end record")
        variants.append(Variant("zipfile, bytes after the end", self.out("trailing.zip")))
        python_zip(self.out("cases.zip"), [("file_id.diz", b"lower\r\n"), ("SIG/FILE_ID.DIZ", b"signature"),
                                           ("README.TXT", README), ("FILE_ID.DIZ", DIZ)])
        variants.append(Variant("zipfile, file_id.diz and SIG/FILE_ID.DIZ", self.out("cases.zip"), b"lower\r\n"))
        if have("7z"):
            for method, number in (("LZMA", 14), ("PPMd", 98), ("Deflate64", 9)):
                path = self.out(f"7z-{method}.zip")
                self.run(["7z", "a", "-tzip", f"-mm={method}", "-bd", "-bso0", str(path), *files])
                status = "extracted" if method == "LZMA" else "unreadable"
                reason = None if method == "LZMA" else f"m\x82thode {number} ({method}) non prise en charge"
                variants.append(Variant(f"7z -mm={method}", path, status=status, reason=reason))
        else:
            self.skipped.append("7z")
        if have("bsdtar"):
            self.run(["bsdtar", "-c", "-f", str(self.out("bsdtar.zip")), "--format", "zip", *files])
            variants.append(Variant("bsdtar --format zip", self.out("bsdtar.zip")))
        else:
            self.skipped.append("bsdtar")
        return variants

    def unicode_path(self):
        """A CP437 name with a Unicode Path extra field (0x7075), as Info-ZIP writes non-ASCII names on Windows."""
        path = self.out("unicode.zip")
        raw = CP437_NAME.encode("cp437")
        utf8 = CP437_NAME.encode("utf-8")
        with zipfile.ZipFile(path, "w") as z:
            info = UnicodePathInfo(CP437_NAME, (1994, 5, 6, 7, 8, 10))
            info.compress_type = zipfile.ZIP_DEFLATED
            unicode_path = struct.pack("<BI", 1, zipfile.crc32(raw)) + utf8
            info.extra = struct.pack("<HH", 0x7075, len(unicode_path)) + unicode_path
            z.writestr(info, README)
            for name, data in (("FILE_ID.DIZ", DIZ), ("DATA.BIN", DATA)):
                z.writestr(zipfile.ZipInfo(name, (1994, 5, 6, 7, 8, 10)), data)
        return Variant("zipfile, CP437 name with Unicode Path", path)

    def comment_holding_an_archive(self):
        """An archive whose comment is a whole archive, end record included: readers take the inner one."""
        inner = io.BytesIO()
        python_zip(inner, [("FILE_ID.DIZ", b"inner description\r\n"), ("INNER.TXT", b"inner")])
        python_zip(self.out("outer-plain.zip"), [("README.TXT", README), ("FILE_ID.DIZ", DIZ)])
        python_zip(self.out("outer.zip"), [("README.TXT", README), ("FILE_ID.DIZ", DIZ)], comment=inner.getvalue())
        return Variant("comment holding an end record", self.out("outer.zip"), layout=self.out("outer-plain.zip"))


def real_variants():
    if not REALDATA.is_dir():
        return []
    variants = []
    for source in sorted((REALDATA / "zip").iterdir()):
        expected = subprocess.run(["unzip", "-p", "-C", str(source), "FILE_ID.DIZ"], capture_output=True)
        found = expected.returncode == 0
        variants.append(Variant(f"real: {source.name}", source, expected.stdout if found else None,
                                "extracted" if found else "absent"))
    return variants


class Fidelity(AreaTest):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(os.environ.get("TMPDIR", "/tmp")) / f"ztools-fidelity-{os.getpid()}"
        shutil.rmtree(cls.work, ignore_errors=True)
        cls.work.mkdir()
        cls.addClassCleanup(shutil.rmtree, cls.work, ignore_errors=True)
        makers = Makers(cls.work)
        cls.variants = makers.all() + real_variants()
        cls.skipped_makers = makers.skipped
        cls.table = {}

    @classmethod
    def tearDownClass(cls):
        table = os.environ.get("ZTOOLS_FIDELITY_TABLE")
        if table:
            with open(table, "w") as out:
                for name, row in cls.table.items():
                    out.write(f"{name}\t{row.get('extract', '')}\t{row.get('comment', '')}\t{row.get('add', '')}\n")

    def setUp(self):
        super().setUp()
        for maker in self.skipped_makers:
            print(f"\n{maker} is missing: its variants are left out", flush=True)

    def operate(self, operation, archive):
        result = self.run_program("archive_tool", operation, archive)
        return result.returncode, result.stdout.decode("latin-1").splitlines()

    def fresh(self, variant, name="A.ZIP"):
        archive = self.dir / name
        shutil.copyfile(variant.path, archive)
        return archive

    def note(self, variant, operation, text):
        self.table.setdefault(variant.name, {})[operation] = text

    def test_extraction(self):
        for variant in self.variants:
            with self.subTest(variant.name):
                (self.dir / "FILE_ID.DIZ").unlink(missing_ok=True)
                code, lines = self.operate("extract", self.fresh(variant))
                self.assertEqual(lines[-1], f"status {variant.status}", lines)
                if variant.status == "extracted":
                    self.assertEqual(code, 0)
                    self.assertEqual(self.read("FILE_ID.DIZ"), variant.diz)
                else:
                    self.assertFalse((self.dir / "FILE_ID.DIZ").exists())
                if variant.reason:
                    self.assertEqual(lines[0], variant.reason)
                self.note(variant, "extract", lines[-1][7:] + (f" ({lines[0]})" if code else ""))

    def check_readers(self, variant, archive, before):
        after = verdicts(archive)
        for reader, passed in before.items():
            if passed:
                self.assertTrue(after[reader], f"{reader} fails on the result")
        return ", ".join(f"{reader} {'ok' if passed else 'fails'}" for reader, passed in after.items()
                         if passed is not None)

    def check_stub(self, variant, archive, diz):
        """The self-extractor still runs and extracts every member."""
        if not variant.runs:
            return
        run_dir = self.dir / "run"
        shutil.rmtree(run_dir, ignore_errors=True)
        run_dir.mkdir()
        stub = run_dir / "SFX.EXE"
        shutil.copyfile(archive, stub)
        stub.chmod(0o755)
        result = subprocess.run([str(stub)], cwd=run_dir, capture_output=True)
        self.assertIn(result.returncode, (0, 1), result.stdout)
        self.assertEqual((run_dir / "README.TXT").read_bytes(), README)
        self.assertEqual((run_dir / "DATA.BIN").read_bytes(), DATA)
        self.assertEqual((run_dir / "FILE_ID.DIZ").read_bytes(), diz)

    def updated(self, variant, archive, change):
        """Runs `change` on the copy `archive` of the variant: the readers'
        verdicts before, and the layouts before and after, whose bytes before
        the first member must be the same."""
        before = verdicts(archive)
        old = Layout(Path(variant.layout_source).read_bytes())
        change()
        new = Layout(archive.read_bytes())
        self.assertEqual(new.prefix, old.prefix)
        return before, old, new

    def operation(self, name, archive, diz=NEW_DIZ):
        self.write("FILE_ID.DIZ", diz)
        stamp = time.mktime(WHEN + (0, 0, -1))
        os.utime(self.dir / "FILE_ID.DIZ", (stamp, stamp))
        code, lines = self.operate(name, archive)
        self.assertEqual(code, 0, lines)

    def test_comment(self):
        for variant in self.variants:
            with self.subTest(variant.name):
                archive = self.fresh(variant)
                before, old, new = self.updated(variant, archive, lambda: self.operation("comment", archive))
                self.assertEqual(new.comment, NEW_DIZ.split(b"\x1a")[0])
                self.assertEqual([(n, s, r) for n, s, _, r in new.kept()], [(n, s, r) for n, s, _, r in old.kept()])
                self.assertEqual(new.data[:new.end_offset + 20], old.data[:old.end_offset + 20])
                self.assertEqual(new.trailing, old.trailing if variant.layout_source == variant.path else b"")
                self.check_stub(variant, archive, variant.diz)
                self.note(variant, "comment", self.check_readers(variant, archive, before))

    def test_add(self):
        for variant in self.variants:
            with self.subTest(variant.name):
                archive = self.fresh(variant)
                before, old, new = self.updated(variant, archive, lambda: self.operation("add", archive))
                self.assertEqual([(n, s, b) for n, s, b, _ in new.kept()], [(n, s, b) for n, s, b, _ in old.kept()])
                added = new.infos[-1]
                self.assertEqual((added.orig_filename, added.date_time, added.compress_type), ("FILE_ID.DIZ", WHEN, 8))
                self.assertEqual((added.create_system, added.create_version, added.external_attr, added.extra),
                                 (0, 20, 0x20, b""))
                self.assertEqual([i.orig_filename.upper() for i in new.infos].count("FILE_ID.DIZ"), 1)
                with zipfile.ZipFile(archive) as z:
                    self.assertEqual(z.read(added), NEW_DIZ)
                self.assertEqual(new.comment, NEW_DIZ.split(b"\x1a")[0])
                if variant.layout_source == variant.path:
                    self.assertEqual(new.trailing, old.trailing)
                self.check_stub(variant, archive, NEW_DIZ)
                self.note(variant, "add", self.check_readers(variant, archive, before))

    def ztag(self, variant, force):
        """ZTAG on a copy of the variant named GAME.ZIP, with a list entry for it."""
        area = self.dir / "area"
        shutil.rmtree(area, ignore_errors=True)
        area.mkdir()
        archive = area / "GAME.ZIP"
        shutil.copyfile(variant.path, archive)
        self.write("FILELIST.TXT", b"GAME.ZIP        12345  01-03-93  From the list\r\n")

        def run_ztag():
            result = self.run_program("ztag", area / "*.ZIP", self.dir / "FILELIST.TXT", *(["/F"] if force else []))
            self.assertEqual(result.returncode, 0, result.stdout)

        before, old, new = self.updated(variant, archive, run_ztag)
        self.check_readers(variant, archive, before)
        return archive, old, new

    def test_ztag_replaces_the_description(self):
        for variant in self.variants:
            with self.subTest(variant.name):
                archive, old, new = self.ztag(variant, force=True)
                self.assertEqual([k[:3] for k in new.kept()], [k[:3] for k in old.kept()])
                with zipfile.ZipFile(archive) as z:
                    self.assertEqual(z.read(new.infos[-1]), b"From the list\r\n")
                self.assertEqual(new.comment, b"From the list\r\n")

    def test_ztag_sets_the_comment_or_adds_the_description(self):
        for variant in self.variants:
            if variant.status == "unreadable":
                continue  # what ZTAG does then is in test_unreadable_description
            with self.subTest(variant.name):
                archive, old, new = self.ztag(variant, force=False)
                if variant.status == "extracted":
                    self.assertEqual([k[:2] + k[3:] for k in new.kept()], [k[:2] + k[3:] for k in old.kept()])
                    self.assertEqual(new.comment, variant.diz.split(b"\x1a")[0])
                else:
                    self.assertEqual([k[:3] for k in new.kept()], [k[:3] for k in old.kept()])
                    self.assertEqual(new.comment, b"From the list\r\n")


CORPUS = Path(__file__).resolve().parents[1] / "fuzz" / "corpus"


def damaged_copy(rng, data):
    """The bytes with a few changed, cut short, or with bytes put in."""
    data = bytearray(data)
    kind = rng.randrange(4)
    if kind == 0:
        for _ in range(rng.randint(1, 4)):
            data[rng.randrange(len(data))] = rng.randrange(256)
    elif kind == 1:
        del data[rng.randrange(len(data)):]
    elif kind == 2:
        at = rng.randrange(len(data) + 1)
        data[at:at] = bytes(rng.randrange(256) for _ in range(rng.randint(1, 30)))
    else:
        start = rng.randrange(len(data))
        data += data[start:start + rng.randint(1, 60)]
    return bytes(data)


def readable_members(data):
    """name -> data of the members zipfile reads, or None when it reads no archive."""
    try:
        z = zipfile.ZipFile(io.BytesIO(data))
    except (zipfile.BadZipFile, OSError, ValueError, EOFError, NotImplementedError):
        return None
    members = {}
    for info in z.infolist():
        try:
            members[info.filename] = z.read(info)
        except Exception:  # a member that zipfile cannot read, for any reason
            pass
    return [i.filename for i in z.infolist()], members


class FuzzCorpusSample(AreaTest):
    """The add on the fuzz targets' seeds and on damaged copies of them, checked
    with zipfile: refused with the archive unchanged, or zipfile reads the new
    FILE_ID.DIZ and every member it could read before, with the same data."""

    def test_seeds_and_damaged_copies(self):
        rng = random.Random(1994)
        seeds = sorted((CORPUS / "fuzz_rewrite").iterdir()) + sorted((CORPUS / "fuzz_extraction").iterdir())
        counts = {"refused": 0, "updated": 0}
        for seed in seeds:
            data = seed.read_bytes()
            for copy in range(40):
                sample = data if copy == 0 else damaged_copy(rng, data)
                with self.subTest(seed.name, copy=copy):
                    archive = self.write("A.ZIP", sample)
                    self.write("FILE_ID.DIZ", DIZ)
                    before = readable_members(sample)
                    result = self.run_program("archive_tool", "add", archive)
                    if result.returncode != 0:
                        self.assertEqual(archive.read_bytes(), sample)
                        counts["refused"] += 1
                        continue
                    counts["updated"] += 1
                    # Our reader reads the new FILE_ID.DIZ back.
                    os.remove(self.dir / "FILE_ID.DIZ")
                    extracted = self.run_program("archive_tool", "extract", archive)
                    self.assertEqual(extracted.returncode, 0, extracted.stdout + extracted.stderr)
                    self.assertEqual(self.read("FILE_ID.DIZ"), DIZ)
                    if before is None:
                        continue  # zipfile read no archive here before either
                    after = readable_members(archive.read_bytes())
                    self.assertIsNotNone(after)
                    names, members = after
                    self.assertEqual(names, [n for n in before[0] if n.upper() != "FILE_ID.DIZ"] + ["FILE_ID.DIZ"])
                    self.assertEqual(members["FILE_ID.DIZ"], DIZ)
                    for name, old_data in before[1].items():
                        if name.upper() != "FILE_ID.DIZ":
                            self.assertEqual(members.get(name), old_data, name)
        self.assertGreater(counts["refused"], 0)
        self.assertGreater(counts["updated"], len(seeds))
        self.assertEqual(sorted(os.listdir(self.dir)), ["A.ZIP", "FILE_ID.DIZ"])


if __name__ == "__main__":
    unittest.main()
