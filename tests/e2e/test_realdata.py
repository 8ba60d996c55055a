"""ZTAG on the real PCBoard lists of the 1990s: archives named after their
entries get the description that a plain model of the reading rules gives:
the archive's own name first, then the same in another case, then its base
name; an entry without text is none.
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
    """The reads of a list in text mode: CR LF folded, a Ctrl-Z ending it, at most `limit` characters each."""
    text = data.split(b"\x1a")[0].replace(b"\r\n", b"\n")
    reads, at = [], 0
    while at < len(text):
        newline = text.find(b"\n", at)
        end = len(text) if newline < 0 else newline + 1
        while at < end:
            piece = text[at:min(end, at + limit)]
            reads.append(piece)
            at += len(piece)
    return reads


def token(line):
    rest = line.lstrip(b".")
    return rest.split(b".")[0] if b"." in rest else rest


def description_text(line):
    if len(line) < 34:
        return b""
    return line[33:].lstrip(b" ").split(b"\n")[0][:45].rstrip(b" ")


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
        texts = [description_text(line)]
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
