"""Made archives that are damaged or strange, each built by script from a
sound archive written by Python's zipfile."""

import functools
import io
import stat
import struct
import subprocess
import tempfile
import zipfile
import zlib
from pathlib import Path

DIZ = b"Original description\r\n"
OTHER = b"other member " * 200


def sound(members=None, comment=b""):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        for name, data, method in members or [("README.TXT", OTHER, zipfile.ZIP_DEFLATED),
                                              ("FILE_ID.DIZ", DIZ, zipfile.ZIP_DEFLATED)]:
            info = zipfile.ZipInfo(name, (1994, 1, 2, 3, 4, 6))
            info.compress_type = method
            z.writestr(info, data)
        z.comment = comment
    return buffer.getvalue()


def end_record(data):
    return data.rindex(b"PK\x05\x06")


def patched(data, offset, fmt, value):
    out = bytearray(data)
    struct.pack_into(fmt, out, offset, value)
    return bytes(out)


def bad_crc():
    data = bytearray(sound([("README.TXT", OTHER, zipfile.ZIP_DEFLATED), ("FILE_ID.DIZ", DIZ, zipfile.ZIP_STORED)]))
    data[data.index(DIZ)] ^= 0x20
    return bytes(data)


def directory_outside():
    data = sound()
    return patched(data, end_record(data) + 16, "<I", len(data) * 4)


def comment_past_end():
    data = sound()
    return patched(data, end_record(data) + 20, "<H", 1000)


def bomb(declared_size=1 << 30):
    """A FILE_ID.DIZ that inflates to 1 GB of zeros, declaring `declared_size`."""
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    chunk = bytes(1 << 20)
    body = b"".join(compressor.compress(chunk) for _ in range(1024)) + compressor.flush()
    crc = 0
    for _ in range(1024):
        crc = zlib.crc32(chunk, crc)
    name = b"FILE_ID.DIZ"
    size = declared_size
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0x2821, crc, len(body), size, len(name), 0) + name
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0x2821, crc, len(body), size,
                          len(name), 0, 0, 0, 0, 0, 0) + name
    offset = len(local) + len(body)
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), offset, 0)
    return local + body + central + end


def encrypted():
    """The encryption flag set on a stored FILE_ID.DIZ, in both headers."""
    data = sound([("FILE_ID.DIZ", DIZ, zipfile.ZIP_STORED)])
    data = patched(data, data.index(b"PK\x03\x04") + 6, "<H", 1)
    return patched(data, data.index(b"PK\x01\x02") + 8, "<H", 1)


def zip64():
    buffer = io.BytesIO()
    z = zipfile.ZipFile(buffer, "w")
    for name, data in (("README.TXT", OTHER), ("FILE_ID.DIZ", DIZ)):
        with z.open(zipfile.ZipInfo(name, (1994, 1, 2, 3, 4, 6)), "w", force_zip64=True) as f:
            f.write(data)
    limit = zipfile.ZIP64_LIMIT
    zipfile.ZIP64_LIMIT = 0  # so that the ZIP64 end records are written
    try:
        z.close()
    finally:
        zipfile.ZIP64_LIMIT = limit
    return buffer.getvalue()


def symbolic_link():
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        info = zipfile.ZipInfo("FILE_ID.DIZ", (1994, 1, 2, 3, 4, 6))
        info.create_system = 3
        info.external_attr = (stat.S_IFLNK | 0o777) << 16
        z.writestr(info, "/etc/passwd")
    return buffer.getvalue()


def local_name_differs():
    """A kept member whose local header names another file than its central record."""
    data = sound()
    at = data.index(b"README.TXT")  # the first is the local header's
    return data[:at] + b"READ_E.TXT" + data[at + 10:]


def local_header_disagrees(field):
    """An archive made by Info-ZIP's zip (README.TXT deflated, then FILE_ID.DIZ)
    whose first member's local header, without a data descriptor, gives
    another compressed size ("size") or CRC ("crc") than its central record."""
    with tempfile.TemporaryDirectory() as scratch:
        Path(scratch, "README.TXT").write_bytes(OTHER)
        Path(scratch, "FILE_ID.DIZ").write_bytes(DIZ)
        subprocess.run(["zip", "-q", "made.zip", "README.TXT", "FILE_ID.DIZ"], cwd=scratch, check=True)
        data = Path(scratch, "made.zip").read_bytes()
    assert data.startswith(b"PK\x03\x04") and not struct.unpack_from("<H", data, 6)[0] & 0x0008
    offset = 18 if field == "size" else 14  # the local header's compressed size, or its CRC-32
    return patched(data, offset, "<I", struct.unpack_from("<I", data, offset)[0] + 1)


def zip64_size_at_most():
    """A kept member whose ZIP64 extra field gives its size as 2^64-1."""
    data = bytearray(zip64())
    directory = data.index(b"PK\x01\x02")
    extra = data.index(b"\x01\x00", directory + 46 + len("README.TXT"))
    struct.pack_into("<Q", data, extra + 4, 0xFFFFFFFFFFFFFFFF)
    return bytes(data)


@functools.lru_cache(maxsize=None)
def corpus():
    """name -> (bytes, whether a sound FILE_ID.DIZ can be read from it)."""
    good = sound()
    return {
        "trunc25": (good[: len(good) // 4], False),
        "trunc50": (good[: len(good) // 2], False),
        "trunc90": (good[: len(good) * 9 // 10], False),
        "truncend": (good[:-1], False),
        "badcrc": (bad_crc(), False),
        "cdout": (directory_outside(), False),
        "cmtpast": (comment_past_end(), False),
        "empty": (b"", False),
        "bomb": (bomb(), False),
        "liarbomb": (bomb(declared_size=100), False),
        "crypted": (encrypted(), False),
        "zip64": (zip64(), True),
        "dirdiz": (sound([("FILE_ID.DIZ/", b"", zipfile.ZIP_STORED)]), False),
        "linkdiz": (symbolic_link(), False),
        "subdiz": (sound([("SUB/FILE_ID.DIZ", DIZ, zipfile.ZIP_DEFLATED)]), False),
        "twodiz": (sound([("FILE_ID.DIZ", DIZ, zipfile.ZIP_DEFLATED),
                          ("file_id.diz", b"second one\r\n", zipfile.ZIP_DEFLATED)]), True),
        "notzip": (b"This is a text file that calls itself a ZIP.\r\n" * 30, False),
        "localname": (local_name_differs(), True),
        "sizemax": (zip64_size_at_most(), False),
    }


# What the list builders say of each on standard error: the archive is
# damaged, its FILE_ID.DIZ cannot be read, or nothing (no archive at all, or
# a sound one).
SAID = {
    "trunc25": "archive", "trunc50": "archive", "trunc90": "archive", "truncend": "archive",
    "badcrc": "description", "cdout": "archive", "cmtpast": "archive", "empty": None, "bomb": "description",
    "liarbomb": "description", "crypted": "description", "zip64": None, "dirdiz": None,
    "linkdiz": "description", "subdiz": None, "twodiz": None, "notzip": None, "localname": None,
    "sizemax": "archive",
}
