"""Helpers for the tests of the early PKZIP methods (Shrink, Reduce,
Implode): the test encoders and our decoders through legacy_tool, a member's
stored bytes, and the outside readers that check them."""

import shutil
import struct
import subprocess
import zipfile

from support import command, program


def raw_data(archive, info):
    """The stored (compressed) bytes of a member, found through its local header."""
    with open(archive, "rb") as f:
        f.seek(info.header_offset)
        header = f.read(30)
        name_length, extra_length = struct.unpack("<HH", header[26:30])
        f.seek(info.header_offset + 30 + name_length + extra_length)
        return f.read(info.compress_size)


def decode_member(directory, archive, info):
    """The member as our decoders give it, or None when they refuse it."""
    stored = directory / "stored.bin"
    output = directory / "decoded.bin"
    stored.write_bytes(raw_data(archive, info))
    result = subprocess.run(command(program("legacy_tool"), "decode", info.compress_type, info.flag_bits,
                                    info.file_size, stored, output), capture_output=True)
    return output.read_bytes() if result.returncode == 0 else None


def wrap(directory, method, flags, compressed, original, name="DATA.ZIP"):
    """A one-member archive (member DATA) holding `compressed`, with the CRC and size of `original`."""
    (directory / "compressed.bin").write_bytes(compressed)
    (directory / "original.bin").write_bytes(original)
    archive = directory / name
    subprocess.run(command(program("legacy_tool"), "zip", method, flags, directory / "compressed.bin",
                           directory / "original.bin", archive), check=True)
    return archive


def encode(directory, variant, data):
    """(archive, method, flags, counts) for `data` encoded by the test encoder
    `variant`; counts says what a Shrink stream holds."""
    (directory / "input.bin").write_bytes(data)
    result = subprocess.run(command(program("legacy_tool"), "encode", variant, directory / "input.bin",
                                    directory / "encoded.bin"), capture_output=True, text=True, check=True)
    fields = result.stdout.split()
    method, flags = int(fields[0]), int(fields[1])
    counts = {key: int(value) for key, value in (field.split("=") for field in fields[2:])}
    return wrap(directory, method, flags, (directory / "encoded.bin").read_bytes(), data), method, flags, counts


UNSUPPORTED = "unsupported"


def unzip_reads(archive):
    """Info-ZIP: `unzip -t`, then the member's bytes from `unzip -p`."""
    test = subprocess.run(["unzip", "-t", str(archive)], capture_output=True, text=True)
    if "not supported" in test.stdout:
        return UNSUPPORTED
    if test.returncode != 0:
        return "unzip -t: " + test.stdout
    return subprocess.run(["unzip", "-p", str(archive), "DATA"], capture_output=True, check=True).stdout


def sevenzip_reads(archive):
    """7-Zip: `7z t`, then the member's bytes from `7z x -so`."""
    test = subprocess.run(["7z", "t", str(archive)], capture_output=True, text=True)
    if "Unsupported Method" in test.stdout + test.stderr:
        return UNSUPPORTED
    if test.returncode != 0:
        return "7z t: " + test.stdout + test.stderr
    return subprocess.run(["7z", "x", "-so", str(archive), "DATA"], capture_output=True, check=True).stdout


# name, program, how it reads a one-member archive
READERS = [("Info-ZIP unzip", "unzip", unzip_reads), ("7-Zip", "7z", sevenzip_reads)]


def available_readers():
    return [(name, reads) for name, command, reads in READERS if shutil.which(command)]


def member_info(archive):
    with zipfile.ZipFile(archive) as z:
        return z.getinfo("DATA")
