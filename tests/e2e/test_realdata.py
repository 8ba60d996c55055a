"""ZTAG on the real PCBoard lists of the 1990s: archives named after their
entries get the description that a plain model of the reading rules gives:
the archive's own name first, then the same in another case, then its base
name; an entry without text is none.
An entry line that reads as name, size and date other than in the standard
layout (BEENEW.LST's Remote Access lines) gives the text after its date.
The real archives' Shrunk and Imploded members decode by our decoders to
what Info-ZIP's unzip gives."""

import re
import shutil
import subprocess
import unittest
import zipfile
import zlib

import legacy
from support import REALDATA, AreaTest, comment_of, make_zip, members_of


def list_reads(data, limit=126):
    """The reads of a list, to the end of the file: CR LF folded, at most `limit` characters each; a Ctrl-Z
    with text of its read before it and a character other than CR, LF or Ctrl-Z after it ends the read as a
    line end (two lists joined), every other Ctrl-Z is skipped."""
    reads, read, at = [], b"", 0
    while at < len(data):
        if len(read) == limit:
            reads.append(read)
            read = b""
            continue
        c = data[at:at + 1]
        at += 1
        if c == b"\x1a":
            if read and data[at:at + 1] not in (b"", b"\r", b"\n", b"\x1a"):
                reads.append(read + b"\n")
                read = b""
            continue
        if c == b"\r" and data[at:at + 1] == b"\n":
            continue
        read += c
        if c == b"\n":
            reads.append(read)
            read = b""
    return reads + ([read] if read else [])


def token(line):
    rest = line.lstrip(b".")
    return rest.split(b".")[0] if b"." in rest else rest


def description_text(line, start=33):
    if len(line) <= start:
        return b""
    return line[start:].lstrip(b" ").split(b"\n")[0][:45].rstrip(b" ")


DATE = rb"(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])-[0-9]{2,3}(?![0-9])"
# After the name: the list builder's separators (two spaces around the date), or one or more as typed by hand.
BUILDERS = re.compile(rb" +[0-9]+  " + DATE + rb"(  |\n|$)")
TYPED = re.compile(rb" +[0-9]+ +" + DATE + rb"( |\n|$)")


def entry_text(line):
    """The text of an entry line: after its date when it reads as name, size and date other than in the
    standard layout (the builder's separators, the date ending at column 31), else from column 34."""
    if line[:1] not in (b" ", b"\t", b""):
        for at in range(1, len(line)):
            if line[at:at + 1] != b" " or line[at - 1:at] == b" ":
                continue
            builders = BUILDERS.match(line, at)
            name = line[:at]
            typed = None if builders else TYPED.match(line, at) if re.search(rb"\.[^. ]{1,4}$", name) else None
            found = builders or typed
            if not found:
                continue
            date_end = found.end() - len(found.group(3))
            if builders and date_end == 31:
                break
            return description_text(line, date_end)
    return description_text(line)


def line_name(line):
    """The name an entry line gives its file: the text before its first space or tab."""
    return re.split(rb"[ \t\n]", line, maxsplit=1)[0]


def rank(line, name, base):
    """1: the line names the archive byte for byte, 2: in another case, 3: by its base name."""
    if line[:1] not in (b" ", b"\t") and line_name(line) == name:
        return 1
    if line[:1] not in (b" ", b"\t") and line_name(line).upper() == name.upper():
        return 2
    return 3 if token(line).upper() == base.upper() else None


def model_description(reads, name):
    """The description the first line of the best rank gives; None for none, as for an entry without text."""
    base = name.split(b".")[0]
    ranked = [(rank(line, name, base), i) for i, line in enumerate(reads)]
    ranked = sorted((r, i) for r, i in ranked if r is not None)
    for _, i in ranked[:1]:
        line = reads[i]
        texts = [entry_text(line)]
        for following in reads[i + 1:]:
            if following[:1] not in (b" ", b"\t"):
                break
            texts.append(description_text(following))
        return b"".join(t + b"\r\n" for t in texts if t) or None
    return None


@unittest.skipUnless(REALDATA.is_dir(), "the real BBS data is not at hand")
class RealLists(AreaTest):
    def test_descriptions_from_real_lists(self):
        lists = sorted((REALDATA / "pcboard").iterdir()) + [REALDATA / "nearmiss" / "BEENEW.LST"]
        for path in lists:
            with self.subTest(path.name):
                data = path.read_bytes()
                reads = list_reads(data)
                bases = []
                for line in reads:
                    name = token(line)
                    if re.fullmatch(rb"[A-Z0-9_\-]{1,8}", name) and name not in bases and line[:1] != b" ":
                        bases.append(name)
                # Archives in lower case find their upper-case entries too.
                bases = [b.lower() if i % 3 == 1 else b for i, b in enumerate(bases)]
                bases = bases[:40] + bases[-10:]
                area = self.dir / path.name.replace(".", "_")
                area.mkdir()
                for base in bases:
                    make_zip(area / (base.decode() + ".ZIP"), [("README.TXT", b"x")])
                (area / "LIST").write_bytes(data)
                result = self.run_program("ztag", area / "*.ZIP", area / "LIST", cwd=area)
                self.assertEqual(result.returncode, 0, result.stderr)
                for base in bases:
                    archive = area / (base.decode() + ".ZIP")
                    expected = model_description(reads, archive.name.encode())
                    if expected is None:
                        self.assertNotIn("FILE_ID.DIZ", members_of(archive))
                    else:
                        self.assertEqual(members_of(archive)["FILE_ID.DIZ"], expected, base)
                        self.assertEqual(comment_of(archive), expected, base)


@unittest.skipUnless((REALDATA / "pcboard" / "ZN3_UPLOADS_FILES.PCB").is_file(), "the real BBS data is not at hand")
class RealListJoinedAtACtrlZ(AreaTest):
    """Z-Node #3's list of 1993 is two lists joined: the first ended without a line end, in a Ctrl-Z, in the
    middle of its line 1158. The 154 lines after it are read: each of the 27 entries there is found."""

    def test_the_entries_after_the_ctrl_z_are_found(self):
        data = (REALDATA / "pcboard" / "ZN3_UPLOADS_FILES.PCB").read_bytes()
        self.assertIn(b"fixes some bugs. \x1aZIPP.LBR", data)
        after = data[data.index(b"\x1a") + 1:].split(b"\r\n")
        bases = list(dict.fromkeys(line.split(b".")[0].decode() for line in after if line[:1] not in (b"", b" ")))
        self.assertEqual(len(bases), 26)
        for base in bases + ["ZIPDIR13"]:
            make_zip(self.dir / (base + ".ZIP"), [("README.TXT", b"x")])
        self.write("FILES.PCB", data)
        result = self.run_program("ztag", "*.ZIP", "FILES.PCB")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        # The entry whose first line the join took: its own line, the earlier list's last line ends where it ended.
        self.assertEqual(members_of(self.dir / "ZIPP.ZIP")["FILE_ID.DIZ"].split(b"\r\n")[:2],
                         [b"Many public domain utilities exist which can", b"execute the concatenation of files (i.e. join"])
        self.assertTrue(members_of(self.dir / "ZIPDIR13.ZIP")["FILE_ID.DIZ"].endswith(
            b"now requires no re-assembly or patching.\r\nVersion 1.3 fixes some bugs.\r\n"))
        self.assertEqual(members_of(self.dir / "ZZAP21.ZIP")["FILE_ID.DIZ"].split(b"\r\n")[0],
                         b"ZCPR3 program to work directly on the disk")
        for base in bases:
            self.assertIn("FILE_ID.DIZ", members_of(self.dir / (base + ".ZIP")), base)


@unittest.skipUnless(REALDATA.is_dir(), "the real BBS data is not at hand")
@unittest.skipUnless(shutil.which("unzip"), "Info-ZIP's unzip is not installed")
class RealLegacyMembers(AreaTest):
    def test_members_of_the_early_methods_decode_as_unzip_gives_them(self):
        checked = 0
        for archive in sorted((REALDATA / "zip").iterdir()):
            for info in zipfile.ZipFile(archive).infolist():
                if not 1 <= info.compress_type <= 6:
                    continue
                with self.subTest(archive.name, member=info.filename):
                    expected = subprocess.run(["unzip", "-p", str(archive), info.filename],
                                              capture_output=True, check=True).stdout
                    self.assertEqual(zlib.crc32(expected), info.CRC)
                    self.assertTrue(legacy.decode_member(self.dir, archive, info) == expected,
                                    "our decoder gives other bytes")
                    checked += 1
        self.assertEqual(checked, 21)  # 2 Shrunk and 19 Imploded members


if __name__ == "__main__":
    unittest.main()
