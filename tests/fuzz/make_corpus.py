#!/usr/bin/env python3
"""Makes the seed corpus of the fuzz targets in tests/fuzz/corpus."""

import io
import random
import shutil
import subprocess
import tempfile
import zipfile
from pathlib import Path

CORPUS = Path(__file__).resolve().parent / "corpus"
DIZ = b"GAME 1.0 - a game\r\n\xc9\xcd\xbb box\r\n" + b"x" * 130 + b"\r\n\x1ajunk"


def zip_bytes(members, comment=b"", zip64=False):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        for name, data, method in members:
            info = zipfile.ZipInfo(name, (1994, 1, 2, 3, 4, 6))
            info.compress_type = method
            if zip64:
                with z.open(info, "w", force_zip64=True) as f:
                    f.write(data)
            else:
                z.writestr(info, data)
        z.comment = comment
    return buffer.getvalue()


class Unseekable(io.RawIOBase):
    """A stream zipfile cannot seek in, so that it writes data descriptors."""

    def __init__(self):
        self.buffer = io.BytesIO()

    def writable(self):
        return True

    def write(self, data):
        return self.buffer.write(data)


def streamed(members):
    out = Unseekable()
    with zipfile.ZipFile(out, "w") as z:
        for name, data in members:
            z.writestr(zipfile.ZipInfo(name, (1994, 1, 2, 3, 4, 6)), data, zipfile.ZIP_DEFLATED)
    return out.buffer.getvalue()


def arc_archive(members, options=""):
    """An archive made by Debian's arc, or None where arc is not installed."""
    if shutil.which("arc") is None:
        return None
    with tempfile.TemporaryDirectory() as work:
        for name, data in members:
            (Path(work) / name).write_bytes(data)
        subprocess.run(["arc", "a" + options, "SEED.ARC"] + [name for name, _ in members], cwd=work, check=True,
                       stdout=subprocess.DEVNULL)
        return (Path(work) / "SEED.ARC").read_bytes()


def runs_and_letters():
    """Runs of random bytes (arc packs them) and sixteen letters evenly drawn (arc squeezes them)."""
    chance = random.Random(7)
    runs = b"".join(bytes([chance.randrange(0x90)]) * chance.randrange(3, 200) for _ in range(30))
    letters = bytes(chance.randrange(65, 81) for _ in range(6000))
    return runs, letters


def main():
    runs, letters = runs_and_letters()
    seeds = {
        "fuzz_list_reader": {
            "list": b"GAME.ZIP        12345  01-03-93  A game\r\n"
                    b"                               | second line\r\n"
                    b"\tTabbed continuation\r\n\r\nOTHER.ZIP 1 01-01-80  x\r\n" + b"L" * 200 + b"\r\n\x1aafter",
            "dots": b"...GAME\r\nGAME\r\n.\r\n\r",
        },
        "fuzz_line_reader": {"diz": b"\x00" + DIZ, "long": b"\x01" + b"y" * 300 + b"\r\r\n\n\r"},
        "fuzz_paths": {
            "relative": b"FILES\\..\\LIST.TXT",
            "network": b"\\\\SERVER\\SHARE\\DIR\\F.ZIP",
            "drive": b"q:\\files\\*.zip",
            "wildcard": b"FOO?????.ZIP\x00FOO.ZIP",
        },
        "fuzz_extraction": {
            "deflated.zip": zip_bytes([("README.TXT", b"r" * 300, zipfile.ZIP_DEFLATED),
                                       ("FILE_ID.DIZ", DIZ, zipfile.ZIP_DEFLATED)], b"comment"),
            "stored.zip": zip_bytes([("file_id.diz", DIZ, zipfile.ZIP_STORED)]),
            "bzip2.zip": zip_bytes([("FILE_ID.DIZ", DIZ, zipfile.ZIP_BZIP2)]),
            "zip64.zip": zip_bytes([("FILE_ID.DIZ", DIZ, zipfile.ZIP_DEFLATED)], zip64=True),
            "empty.zip": zip_bytes([]),
            "lzma.zip": zip_bytes([("FILE_ID.DIZ", DIZ, zipfile.ZIP_LZMA)]),
        },
        "fuzz_rewrite": {
            "deflated.zip": zip_bytes([("README.TXT", b"r" * 300, zipfile.ZIP_DEFLATED),
                                       ("FILE_ID.DIZ", DIZ, zipfile.ZIP_DEFLATED),
                                       ("SIG/FILE_ID.DIZ", b"sig", zipfile.ZIP_STORED)], b"comment"),
            "stub.zip": b"MZ a stub, offsets not moved " * 4 + zip_bytes([("A.TXT", b"a" * 50, zipfile.ZIP_STORED),
                                                                          ("file_id.diz", DIZ, zipfile.ZIP_STORED)]),
            "zip64.zip": zip_bytes([("A.TXT", b"a" * 40, zipfile.ZIP_STORED),
                                    ("FILE_ID.DIZ", DIZ, zipfile.ZIP_DEFLATED)], zip64=True),
            "streamed.zip": streamed([("A.TXT", b"streamed " * 20), ("FILE_ID.DIZ", DIZ)]),
            "trailing.zip": zip_bytes([("A.TXT", b"a", zipfile.ZIP_STORED)], b"c") + b"after the end",
            "empty.zip": zip_bytes([]),
        },
        "fuzz_legacy_decoders": {"shrink": b"\x00\x00\x04" + bytes(range(0, 256, 3)),
                                 "implode": b"\x05\x06\x02" + bytes(range(255, 0, -2))},
        "fuzz_arc": {
            "stored.arc": arc_archive([("README.TXT", b"r" * 40), ("FILE_ID.DIZ", DIZ)], "s"),
            "crunched.arc": arc_archive([("FILE_ID.DIZ", DIZ * 8), ("ZZZ.TXT", b"z" * 20)]),
            "squashed.arc": arc_archive([("file_id.diz", DIZ * 8)], "q"),
            "packed.arc": arc_archive([("FILE_ID.DIZ", runs)]),
            "squeezed.arc": arc_archive([("FILE_ID.DIZ", letters)]),
            # Raw streams: method (1 + first byte % 9), limit, member size, then the stream.
            "packed": b"\x02\x01\x00" + b"a\x90\x05b\x90\x00c",
            "squashed": b"\x08\x01\x00" + b"\x41\x02\x06\x0c",
        },
    }
    for target, files in seeds.items():
        directory = CORPUS / target
        directory.mkdir(parents=True, exist_ok=True)
        for name, data in files.items():
            if data is not None:
                (directory / name).write_bytes(data)


if __name__ == "__main__":
    main()
