#!/usr/bin/env python3
"""Benchmark of ZLIST on 7z archives that make libarchive hold or decode a
lot from a small upload: 200,000 members (short names, long names, with
and without FILE_ID.DIZ last), and 1 GiB of zeros before the description
in a member typed as a symbolic link or a directory. Prints each archive's
size and ZLIST's peak resident memory (/usr/bin/time's maximum resident
set size), wall time and what it said on standard error.

    python3 bench/run_7z_members.py [--build build] [--scratch DIR]

The archives are made by 7z under SCRATCH (BUILD/bench-7z by default) and
kept; the typed members are 7z's own with their attributes' Unix type set
(the header left unpacked, -mhc=off, and its CRCs made again)."""

import argparse
import os
import struct
import subprocess
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
MEMBERS = 200000
DESCRIPTION = b"A description after them all\r\n"


def made(path, source, arguments, files):
    if not path.exists():
        subprocess.run(["7z", "a", "-bd", *arguments, str(path), *files], cwd=source, check=True,
                       stdout=subprocess.DEVNULL)
    return path


def many_members(scratch, label, name_form, with_description):
    source = scratch / label
    if not source.exists():
        source.mkdir(parents=True)
        for i in range(MEMBERS):
            (source / (name_form % i)).touch()
    archive = scratch / f"{source.name}-{'with' if with_description else 'without'}.7z"
    if with_description and not archive.exists():
        (source / "FILE_ID.DIZ").write_bytes(DESCRIPTION)
        made(archive, source, [], ["."])
        (source / "FILE_ID.DIZ").unlink()
    return made(archive, source, [], ["."])


def retyped(archive, target, members, index, unix_type):
    """The archive with member `index`'s attributes given `unix_type`, its CRCs made again."""
    data = bytearray(archive.read_bytes())
    record = bytes([0x15, 2 + 4 * members, 0x01, 0x00])
    at = data.rfind(record) + len(record) + 4 * index
    attributes = struct.unpack_from("<I", data, at)[0]
    struct.pack_into("<I", data, at, (attributes & 0x7FFF) | 0x8000 | unix_type << 16)
    size = struct.unpack_from("<Q", data, 20)[0]
    struct.pack_into("<I", data, 28, zlib.crc32(data[len(data) - size:]))
    struct.pack_into("<I", data, 8, zlib.crc32(data[12:32]))
    target.write_bytes(data)
    return target


def typed_bombs(scratch):
    source = scratch / "bomb"
    source.mkdir(parents=True, exist_ok=True)
    with open(source / "A.BIN", "wb") as zeros:
        zeros.truncate(1 << 30)
    (source / "FILE_ID.DIZ").write_bytes(DESCRIPTION)
    plain = made(scratch / "bomb-file.7z", source, ["-ms=on", "-mhc=off", "-mx1"], ["A.BIN", "FILE_ID.DIZ"])
    (source / "A.BIN").unlink()
    return [plain, retyped(plain, scratch / "bomb-link.7z", 2, 0, 0o120777),
            retyped(plain, scratch / "bomb-directory.7z", 2, 0, 0o040755)]


def measure(zlist, archive, work):
    timed = ["/usr/bin/time", "-f", "%M %e", "-o", str(work / "time.txt"), str(zlist), str(archive)]
    result = subprocess.run(timed, cwd=work, capture_output=True, env=dict(os.environ, LC_ALL="C"))
    kib, seconds = (work / "time.txt").read_text().split()
    said = result.stderr.decode("cp437").strip().split(" : ", 1)[-1] or "(nothing)"
    entry = result.stdout.decode("cp437").split("\r\n")[0].split(None, 3)  # name, size, date, text
    listed = entry[3].strip() if len(entry) > 3 else "(no description)"
    return int(kib) / 1024, float(seconds), said, listed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--scratch")
    options = parser.parse_args()
    build = Path(options.build).resolve()
    scratch = Path(options.scratch) if options.scratch else build / "bench-7z"
    scratch.mkdir(parents=True, exist_ok=True)
    work = scratch / "work"
    work.mkdir(exist_ok=True)
    long_names = "member_of_an_archive_with_a_rather_long_name_for_the_test_%06d.txt"
    archives = [many_members(scratch, "short-names", "f%06d", False), many_members(scratch, "short-names", "f%06d", True),
                many_members(scratch, "long-names", long_names, False), many_members(scratch, "long-names", long_names, True),
                *typed_bombs(scratch)]
    print(f"zlist of {build}")
    print(f"{'archive':34} {'bytes':>8} {'peak RSS':>9} {'wall s':>7}  said / listed")
    for archive in archives:
        mib, seconds, said, listed = measure(build / "listers" / "zlist", archive, work)
        print(f"{archive.name:34} {archive.stat().st_size:8} {mib:7.1f}MiB {seconds:7.2f}  {said} / {listed}")


if __name__ == "__main__":
    main()
