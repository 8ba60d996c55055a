"""ZLIST and ZINDENT over a mixed area: ARJ, LHA, 7z, CAB, ARC and RAR
archives beside ZIP ones, made here by the real makers (RAR and ZOO by the
test-only writers, as no maker here writes them). Each description
must be what a reference reader we did not write takes out of the archive,
listed byte for byte as the same text in a ZIP archive is; an unreadable one
is said on standard error; ZIP archives still go to PKUNZIP when it is on
PATH, the others never."""

import calendar
import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

import makers
from support import REALDATA, WINDOWS, AreaTest, command, make_zip, native, program, shown

# A description as uploads have them: box drawing in CP437, CR LF lines,
# long enough for every method to pack it.
DESCRIPTION = (b"\xc9\xcd\xcd\xcd\xcd\xcd\xcd\xbb  STARFALL 2.1  \xc9\xcd\xcd\xcd\xcd\xcd\xcd\xbb\r\n"
               b"A space shooter for DOS, VGA and Sound Blaster.\r\n"
               + b"".join(b"Level %02d: asteroids, mines and a boss at the end.\r\n" % n for n in range(12))
               + b"\xb0\xb1\xb2 Uploaded by the sysop \xb2\xb1\xb0\r\n")
FILLER = b"".join(b"Line %05d of the documentation, which packs well enough.\n" % n for n in range(400))
STAMP = (1995, 7, 14)


def tools(*names):
    missing = [name for name in names if shutil.which(name) is None]
    return unittest.skipIf(missing, f"{', '.join(missing)} not installed")


def run(argv, cwd):
    subprocess.run(argv, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   env=dict(os.environ, TZ="UTC"))


def capture(argv, cwd=None):
    return subprocess.run(argv, cwd=cwd, capture_output=True, env=dict(os.environ, TZ="UTC")).stdout


class Maker:
    """Archives made by the real makers from FILE_ID.DIZ and a filler file in `source`."""

    def __init__(self, directory, description=DESCRIPTION, diz_name="FILE_ID.DIZ"):
        self.source = Path(tempfile.mkdtemp(dir=directory))
        (self.source / diz_name).write_bytes(description)
        (self.source / "README.TXT").write_bytes(FILLER)
        self.diz_name = diz_name

    def make(self, argv, target):
        run(argv + [str(target), "README.TXT", self.diz_name], self.source)
        return target


def make_mixed_area(area):
    """The archives of a mixed area, with the name of each; ZIP among them."""
    area.mkdir(exist_ok=True)
    maker = Maker(area.parent)
    made = {}
    for method in range(5):
        made[f"ARJM{method}.ARJ"] = ["arj", "a", f"-m{method}", "-y"]
    for options in ("z", "o5", "o6", "o7", "0o5", "2o6"):
        made[f"LH{options.upper()}.LZH"] = ["jlha", f"c{options}q"]
    for name, options in (("LZMA", ["-m0=LZMA"]), ("LZMA2", ["-m0=LZMA2"]), ("PPMD", ["-m0=PPMd"]),
                          ("BCJ", ["-m0=BCJ", "-m1=LZMA"]), ("SOLID", ["-ms=on"]), ("COPY", ["-m0=Copy"])):
        made[f"{name}.7Z"] = ["7z", "a", "-bd", "-y"] + options
    made["STORED.CAB"] = ["gcab", "-c"]
    made["MSZIP.CAB"] = ["gcab", "-cz"]
    made["AUTO.ARC"] = ["arc", "a"]
    made["STORED.ARC"] = ["arc", "as"]
    for name, argv in made.items():
        maker.make(argv, area / name)
    # RAR and ZOO by the test-only writers, which no maker here replaces.
    for name, format_, flag in (("STORED4.RAR", "rar4", []), ("STORED5.RAR", "rar5", []),
                                ("STORED.ZOO", "zoo", []), ("LZD.ZOO", "zoo", ["--lzd"])):
        subprocess.run(command(program("writer_tool"), format_, area / name, "README.TXT",
                               maker.source / "README.TXT", *flag, "FILE_ID.DIZ", maker.source / "FILE_ID.DIZ"),
                       check=True, capture_output=True)
        made[name] = None
    make_zip(area / "PLAIN.ZIP", [("README.TXT", FILLER), ("FILE_ID.DIZ", DESCRIPTION)])
    made["PLAIN.ZIP"] = None
    for name in made:
        stamp = _timestamp(*STAMP)
        os.utime(area / name, (stamp, stamp))
    return sorted(made)


def _timestamp(year, month, day):
    return calendar.timegm((year, month, day, 12, 0, 0))


def reference_description(archive):
    """FILE_ID.DIZ as a reader we did not write takes it out: nomarch for
    ARC, unar for ZOO, 7-Zip for the others; nothing when the reader finds none."""
    with tempfile.TemporaryDirectory() as out:
        if archive.suffix.upper() == ".ARC":
            run(["nomarch", str(archive)], out)
        elif archive.suffix.upper() == ".ZOO":
            run(["unar", "-q", "-D", "-o", out, str(archive), "FILE_ID.DIZ"], out)
        else:
            subprocess.run(["7z", "e", "-bd", "-y", f"-o{out}", str(archive), "FILE_ID.DIZ"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        found = [p for p in Path(out).iterdir() if p.name.upper() == "FILE_ID.DIZ"]
        return found[0].read_bytes() if found else None


def twin_area(area, twin, names):
    """The same names, each a ZIP archive of the description the reference
    reader took out of the original (none where it took none), same date."""
    twin.mkdir()
    for name in names:
        text = reference_description(area / name)
        make_zip(twin / name, [("FILE_ID.DIZ", text)] if text is not None else [("README.TXT", b"x")])
        stamp = _timestamp(*STAMP)
        os.utime(twin / name, (stamp, stamp))


def without_sizes(listing):
    """A ZLIST listing with the size column blanked (columns 14 to 21): the
    twins' sizes differ, nothing else may."""
    lines = listing.split(b"\r\n")
    return b"\r\n".join(line[:13] + b" " * 8 + line[21:] if line[:1] not in (b" ", b"") else line
                        for line in lines)


@tools("arj", "jlha", "7z", "gcab", "arc", "nomarch", "unar")
class MixedArea(AreaTest):
    def setUp(self):
        super().setUp()
        self.area = self.dir / "area"
        self.names = make_mixed_area(self.area)
        self.out = self.dir / "out"
        self.out.mkdir()

    def listing(self, lister, area, output, **kwargs):
        result = self.run_program(lister, native(area / "*.*"), native(self.out / output), **kwargs)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result, (self.out / output).read_bytes()

    def test_each_description_is_the_reference_readers_listed_as_from_a_zip(self):
        twin = self.dir / "twin"
        twin_area(self.area, twin, self.names)
        for name in self.names:
            with self.subTest(name):
                self.assertEqual(reference_description(self.area / name), DESCRIPTION)
        for lister in ("zlist", "zindent"):
            with self.subTest(lister):
                result, mixed = self.listing(lister, self.area, lister + "-mixed.txt")
                self.assertEqual(result.stderr, b"")
                _, zipped = self.listing(lister, twin, lister + "-twin.txt")
                if lister == "zlist":
                    mixed, zipped = without_sizes(mixed), without_sizes(zipped)
                self.assertEqual(mixed, zipped)
                self.assertEqual(mixed.count(DESCRIPTION.split(b"\r\n")[1]), len(self.names))

    def test_with_pkunzip_on_path_only_zip_archives_go_to_it(self):
        log = self.dir / "archivers.log"
        _, alone = self.listing("zlist", self.area, "builtin.txt")
        result, through = self.listing("zlist", self.area, "pkunzip.txt", wrappers=True,
                                       env={"ZTOOLS_WRAPPER_LOG": str(log)})
        self.assertEqual(through, alone)
        if not WINDOWS:
            self.assertEqual([line.split()[-2].rsplit("/", 1)[-1] for line in log.read_text().splitlines()],
                             ["PLAIN.ZIP"])

    def test_ztag_over_every_file_makes_no_archive(self):
        self.write("area/FILES.LST", b"".join(f"{name:<12} {1234:>8}  07-14-95  Listed {name}\r\n".encode()
                                              for name in self.names))
        before = {name: (self.area / name).read_bytes() for name in self.names}
        result = self.run_program("ztag", native(self.area / "*.*"), "FILES.LST", cwd=self.area)
        self.assertEqual(result.returncode, 0, result.stderr)
        others = [name for name in self.names + ["FILES.LST"] if not name.endswith(".ZIP")]
        self.assertEqual(result.stderr, b"".join(shown(self.area / name) + b" : pas une archive ZIP\n"
                                                 for name in sorted(others)))
        self.assertEqual(sorted(p.name for p in self.area.iterdir()), sorted(self.names + ["FILES.LST"]))
        self.assertEqual({name: (self.area / name).read_bytes() for name in self.names if name != "PLAIN.ZIP"},
                         {name: data for name, data in before.items() if name != "PLAIN.ZIP"})

    def test_the_archives_are_left_as_they_were(self):
        before = {name: (self.area / name).read_bytes() for name in self.names}
        self.listing("zlist", self.area, "list.txt")
        self.assertEqual({name: (self.area / name).read_bytes() for name in self.names}, before)
        self.assertEqual(sorted(p.name for p in self.area.iterdir()), self.names)


@tools("arj", "jlha", "7z")
class Unreadable(AreaTest):
    """A description member that is there but cannot be read gives no
    description and a line naming the file and the reason; the run goes on."""

    def zlist(self, *names):
        result = self.run_program("zlist", native(self.dir / "*.*"), native(self.dir / "out" / "LIST.TXT"))
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stderr, (self.dir / "out" / "LIST.TXT").read_bytes()

    @staticmethod
    def by_file(said):
        """The messages by the file's name: {name: what is said of it}."""
        lines = said.decode("cp437").splitlines()
        return {line.split(" : ")[0].replace("\\", "/").rsplit("/", 1)[-1]: line.split(" : ", 1)[1] for line in lines}

    def setUp(self):
        super().setUp()
        (self.dir / "out").mkdir()
        self.maker = Maker(self.dir / "out")

    def test_encrypted_damaged_and_cut_members_are_said(self):
        self.maker.make(["arj", "a", "-gSECRET", "-y"], self.dir / "LOCKED.ARJ")
        self.maker.make(["7z", "a", "-bd", "-pSECRET"], self.dir / "LOCKED.7Z")
        arj = self.maker.make(["arj", "a", "-m1", "-y"], self.dir / "CUT.ARJ")
        # FILE_ID.DIZ is the last member: cut through its data.
        arj.write_bytes(arj.read_bytes()[:-40])
        self.maker.make(["arj", "a", "-m1", "-y"], self.dir / "GOOD.ARJ")
        said, listed = self.zlist()
        shown = self.by_file(said)
        self.assertEqual(shown["LOCKED.ARJ"], "FILE_ID.DIZ illisible (chiffré)")
        self.assertTrue(shown["LOCKED.7Z"].startswith("FILE_ID.DIZ illisible ("), shown["LOCKED.7Z"])
        self.assertRegex(shown["CUT.ARJ"], r"^(FILE_ID\.DIZ|archive ARJ) illisible \(.+\)$")
        self.assertNotIn("GOOD.ARJ", shown)
        self.assertIn(DESCRIPTION.split(b"\r\n")[1], listed)
        self.assertEqual(listed.count(DESCRIPTION.split(b"\r\n")[1]), 1)

    def test_no_claim_is_made_that_the_archive_does_not_make(self):
        # Names encrypted: no one can tell whether there is a description; an
        # encrypted member beside readable names, none of them FILE_ID.DIZ: there is none.
        source = self.maker.source
        run(["7z", "a", "-bd", "-pSECRET", "-mhe=on", str(self.dir / "HIDDEN.7Z"), "README.TXT", "FILE_ID.DIZ"], source)
        (source / "SECRET.TXT").write_bytes(b"Only for the sysop\r\n")
        run(["7z", "a", "-bd", "-pSECRET", str(self.dir / "ONELOCK.7Z"), "SECRET.TXT"], source)
        run(["7z", "a", "-bd", str(self.dir / "ONELOCK.7Z"), "README.TXT"], source)
        said, listed = self.zlist()
        self.assertEqual(self.by_file(said), {"HIDDEN.7Z": "archive 7z illisible (noms chiffr\u00e9s)"})
        self.assertEqual(listed.count(b"\r\n"), 2)
        if not WINDOWS:
            # The reason is the message's own text: converted with it where the locale is UTF-8.
            result = self.run_program("zlist", native(self.dir / "HIDDEN.7Z"), utf8=True)
            self.assertTrue(result.stderr.endswith(" : archive 7z illisible (noms chiffr\u00e9s)\n".encode()), result.stderr)

    def test_a_member_in_a_folder_or_of_another_name_is_no_description(self):
        sub = self.maker.source / "SUB"
        sub.mkdir()
        (sub / "FILE_ID.DIZ").write_bytes(b"Not the description\r\n")
        run(["arj", "a", "-r", "-y", str(self.dir / "NESTED.ARJ"), "SUB"], self.maker.source)
        run(["7z", "a", "-bd", str(self.dir / "NESTED.7Z"), "SUB"], self.maker.source)
        (self.dir / "TEXT.ARJ").write_bytes(b"Not an archive at all\r\n")
        (self.dir / "EMPTY.LZH").write_bytes(b"")
        said, listed = self.zlist()
        self.assertEqual(said, b"")
        self.assertNotIn(b"Not the description", listed)
        self.assertEqual(listed.count(b"\r\n"), 4)

    def test_the_description_member_is_found_in_any_case(self):
        lower = Maker(self.dir / "out", diz_name="file_id.diz")
        lower.make(["arj", "a", "-y"], self.dir / "LOWER.ARJ")
        lower.make(["7z", "a", "-bd"], self.dir / "LOWER.7Z")
        said, listed = self.zlist()
        self.assertEqual(said, b"")
        self.assertEqual(listed.count(DESCRIPTION.split(b"\r\n")[1]), 2)


# How files of the 1980s and 1990s came padded: CP/M kept files in 128-byte
# records, XMODEM sent 128-byte or 1 KiB blocks; the padding is 0x1A, or zeros.
PADDINGS = {"A": (b"\x1a", 128), "B": (b"\x1a", 1024), "C": (b"\0", 128), "D": (b"\0", 1024)}
# The end marks that real archives went without, by their length: LHA's 0x00
# (the Commodore and CP/M ones), ARJ's closing header, ARC's 0x1A 0x00.
END_MARKS = {"LH0.LZH": 1, "LH1.LZH": 1, "LH2.LZH": 1, "ARJ.ARJ": 4, "ARC.ARC": 2}


def listed_entries(listed):
    """A ZLIST listing's first lines by name: {name: the rest of the line}."""
    entries = [line.split(None, 1) for line in listed.split(b"\r\n") if line[:1] not in (b" ", b"")]
    return {entry[0].decode(): entry[1] if len(entry) > 1 else b"" for entry in entries}


@tools("zip", "arj", "jlha", "7z", "gcab", "arc")
class RecordPadding(AreaTest):
    """Every format padded as CP/M and XMODEM padded files, with its end mark
    and, where real archives went without it, without: never said damaged
    when every member reads, and its description listed when it has one."""

    def make_archives(self, area, with_description):
        source = self.dir / ("with" if with_description else "without")
        source.mkdir()
        (source / "README.TXT").write_bytes(FILLER)
        files = ["README.TXT"]
        if with_description:
            (source / "FILE_ID.DIZ").write_bytes(DESCRIPTION)
            files.append("FILE_ID.DIZ")
        made = {}
        for name, argv in makers.PACKING.items():
            made[name] = makers.make(argv, source / name, files, source).read_bytes()
            if name in END_MARKS:
                made["NOEND" + name] = made[name][:-END_MARKS[name]]
        for name, data in made.items():
            stem, suffix = name.split(".")
            for padding, (fill, block) in PADDINGS.items():
                (area / f"{stem}{'D' if with_description else 'N'}{padding}.{suffix}").write_bytes(
                    data + fill * ((-len(data)) % block))
        return len(made) * len(PADDINGS)

    def test_padded_archives_of_every_format_are_read_to_their_last_member(self):
        self.maxDiff = None
        area = self.dir / "area"
        area.mkdir()
        counts = {with_description: self.make_archives(area, with_description) for with_description in (True, False)}
        (self.dir / "out").mkdir()
        result = self.run_program("zlist", native(area / "*.*"), native(self.dir / "out" / "LIST.TXT"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr.decode("cp437").splitlines(), [])
        entries = listed_entries((self.dir / "out" / "LIST.TXT").read_bytes())
        self.assertEqual(len(entries), counts[True] + counts[False])
        first_line = DESCRIPTION.split(b"\r\n")[0]
        for name, text in entries.items():
            with self.subTest(name):
                described = name.split(".")[0][-2] == "D"
                self.assertEqual(text.endswith(first_line), described, text)


@tools("zip", "arj", "jlha", "7z", "gcab", "arc")
class CutDescriptions(AreaTest):
    """An archive cut inside its description's data, in every format, alone
    or after another member: the lister says it cannot read it (the
    description or the archive), never lists it as if it had none."""

    def test_a_cut_description_is_said_in_every_format(self):
        source = self.dir / "source"
        source.mkdir()
        (source / "FILE_ID.DIZ").write_bytes(DESCRIPTION)
        (source / "README.TXT").write_bytes(FILLER)
        area = self.dir / "area"
        area.mkdir()
        for files in (["FILE_ID.DIZ"], ["README.TXT", "FILE_ID.DIZ"]):
            for name, argv in makers.STORING.items():
                target = source / name
                target.unlink(missing_ok=True)
                data = makers.make(argv, target, files, source).read_bytes()
                at = data.find(DESCRIPTION)
                self.assertGreater(at, 0, name)
                stem, suffix = name.split(".")
                (area / f"{stem}{len(files)}.{suffix}").write_bytes(data[:at + len(DESCRIPTION) // 2])
        (self.dir / "out").mkdir()
        result = self.run_program("zlist", native(area / "*.*"), native(self.dir / "out" / "LIST.TXT"))
        self.assertEqual(result.returncode, 0, result.stderr)
        shown = Unreadable.by_file(result.stderr)
        for archive in sorted(p.name for p in area.iterdir()):
            with self.subTest(archive):
                self.assertRegex(shown.get(archive, ""), r"^(FILE_ID\.DIZ|archive \w+) illisible \(.+\)$")
        self.assertNotIn(DESCRIPTION.split(b"\r\n")[1], (self.dir / "out" / "LIST.TXT").read_bytes())


@unittest.skipUnless((REALDATA / "formats" / "bbs-cd").is_dir(), "the real BBS data is not at hand")
class RealCdArchives(AreaTest):
    """The ARC, ARK and LHA archives of a 1994 CP/M CD, some padded to
    128-byte records without LHA's end mark, one LHA with level 0 headers
    that lack their CRC-16: each reads to its last member, none holds a
    description, so nothing is said (the two C64 files named .ARC are no
    ARC archives)."""

    def test_the_cd_archives_are_listed_without_a_word(self):
        cd = REALDATA / "formats" / "bbs-cd"
        (self.dir / "out").mkdir()
        result = self.run_program("zlist", native(cd / "*.*"), native(self.dir / "out" / "LIST.TXT"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr.decode("cp437").splitlines(), [])
        self.assertEqual(len(listed_entries((self.dir / "out" / "LIST.TXT").read_bytes())), len(list(cd.iterdir())))


@tools("arj", "zip")
class SelfExtractors(AreaTest):
    """A self-extractor is read as its format's own extractor finds it; a
    ZIP archive stays a ZIP archive, whatever it holds."""

    def test_an_arj_self_extractor_and_a_zip_one_holding_an_arj_archive(self):
        maker = Maker(self.dir)
        maker.make(["arj", "a", "-je", "-y"], self.dir / "ARJSFX.EXE")
        inner = maker.make(["arj", "a", "-y"], maker.source / "INNER.ARJ")
        zip_diz = maker.source / "ZIP" / "FILE_ID.DIZ"
        zip_diz.parent.mkdir()
        zip_diz.write_bytes(b"The ZIP archive's own description\r\n")
        zipped = self.dir / "ZIPSFX.EXE"
        # A stub in front of a ZIP archive whose first member, stored, is an ARJ archive.
        run(["zip", "-0", "-j", "-q", str(maker.source / "sfx.zip"), str(inner), str(zip_diz)], maker.source)
        zipped.write_bytes(b"MZ" + bytes(4094) + (maker.source / "sfx.zip").read_bytes())
        run(["zip", "-A", "-q", str(zipped)], maker.source)
        (self.dir / "out").mkdir()
        result = self.run_program("zlist", native(self.dir / "*.EXE"), native(self.dir / "out" / "LIST.TXT"))
        self.assertEqual(result.returncode, 0, result.stderr)
        listed = (self.dir / "out" / "LIST.TXT").read_bytes()
        entries = [line for line in listed.split(b"\r\n") if line[:1] not in (b" ", b"")]
        self.assertIn(DESCRIPTION.split(b"\r\n")[0], entries[0])
        self.assertTrue(entries[1].endswith(b"The ZIP archive's own description"), entries[1])


    @tools("unzipsfx")
    def test_a_zip_self_extractor_whose_central_directory_is_broken_is_said_and_left(self):
        # unzipsfx's stub, the archive after it, its offsets set by zip -A; then the first
        # central record's signature broken, the end record left as it was.
        maker = Maker(self.dir)
        run(["zip", "-q", str(maker.source / "inner.zip"), "README.TXT", "FILE_ID.DIZ"], maker.source)
        sfx = self.dir / "BROKEN.ZIP"
        sfx.write_bytes(Path(shutil.which("unzipsfx")).read_bytes() + (maker.source / "inner.zip").read_bytes())
        run(["zip", "-A", "-q", str(sfx)], maker.source)
        data = bytearray(sfx.read_bytes())
        directory = data.find(b"PK\x01\x02")
        data[directory:directory + 2] = b"XX"
        sfx.write_bytes(bytes(data))
        (self.dir / "out").mkdir()
        listed = self.run_program("zlist", native(sfx), native(self.dir / "out" / "LIST.TXT"))
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertEqual(Unreadable.by_file(listed.stderr), {"BROKEN.ZIP": "archive ZIP illisible (répertoire central endommagé)"})
        self.write("FILELIST.TXT", b"BROKEN.ZIP      %8d  01-01-95  An entry for it\r\n" % len(data))
        tagged = self.run_program("ztag", native(sfx), native(self.dir / "FILELIST.TXT"))
        self.assertEqual(tagged.returncode, 4, tagged.stdout)
        self.assertEqual(tagged.stdout.split(b"\n")[2:], [b"Erreur: archive non mise \x85 jour (r\x82pertoire central endommag\x82)", b""])
        self.assertEqual(sfx.read_bytes(), bytes(data))

    @tools("7z")
    def test_the_self_extractor_debians_7z_makes(self):
        # p7zip's ELF module puts the archive at 498,192 bytes, past libarchive's own search.
        maker = Maker(self.dir)
        sfx = self.dir / "SEVENSFX.EXE"
        if subprocess.run(["7z", "a", "-bd", "-sfx", str(sfx), "README.TXT", "FILE_ID.DIZ"], cwd=maker.source,
                          capture_output=True).returncode != 0:
            self.skipTest("7z has no self-extractor module (p7zip-full's 7zCon.sfx)")
        self.assertGreater(sfx.read_bytes().find(b"7z\xbc\xaf\x27\x1c"), 0x60000)
        (self.dir / "out").mkdir()
        result = self.run_program("zlist", native(sfx), native(self.dir / "out" / "LIST.TXT"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, b"")
        self.assertIn(DESCRIPTION.split(b"\r\n")[0], (self.dir / "out" / "LIST.TXT").read_bytes())

    def test_an_archive_holding_a_zip_archive_last_is_of_its_own_format(self):
        # The ZIP archive's end record is then near the file's end, where a ZIP reader looks for one.
        maker = Maker(self.dir)
        inner = maker.source / "INNER.ZIP"
        make_zip(inner, [("FILE_ID.DIZ", b"The inner ZIP archive's description\r\n")])
        run(["arj", "a", "-m0", "-y", str(self.dir / "OUTER.ARJ"), "FILE_ID.DIZ", "INNER.ZIP"], maker.source)
        run(["7z", "a", "-bd", "-m0=Copy", str(self.dir / "OUTER.7Z"), "FILE_ID.DIZ", "INNER.ZIP"], maker.source)
        (self.dir / "out").mkdir()
        result = self.run_program("zlist", native(self.dir / "OUTER.*"), native(self.dir / "out" / "LIST.TXT"))
        self.assertEqual(result.returncode, 0, result.stderr)
        listed = (self.dir / "out" / "LIST.TXT").read_bytes()
        self.assertNotIn(b"inner ZIP", listed)
        self.assertEqual(listed.count(DESCRIPTION.split(b"\r\n")[0]), 2)


@tools("arj")
class Ztag(AreaTest):
    def test_ztag_leaves_an_arj_archive_alone(self):
        maker = Maker(self.dir)
        arj = maker.make(["arj", "a", "-y"], self.dir / "GAME.ARJ")
        before = arj.read_bytes()
        self.write("FILELIST.TXT", b"GAME.ARJ       225  01-01-95  An entry\r\n")
        result = self.run_program("ztag", native(arj), native(self.dir / "FILELIST.TXT"))
        self.assertEqual(arj.read_bytes(), before)
        # ztag stays with ZIP archives: no ARJ reader's word, and no GAME.ZIP made beside it.
        self.assertEqual((result.returncode, result.stderr), (0, shown(arj) + b" : pas une archive ZIP\n"))
        self.assertFalse((self.dir / "GAME.ZIP").exists())


if __name__ == "__main__":
    unittest.main()
