"""The layout of a ZIP archive as Python's zipfile finds it (end record, central
directory, member offsets), cut into the pieces a rewrite must keep: the bytes
before the first member, each member's span (local header, data, descriptor),
each central record with its offset fields blanked, and the bytes after the end
record. And the verdicts of the readers we did not write."""

import io
import shutil
import struct
import subprocess
import zipfile

CENTRAL = b"PK\x01\x02"


def blank_offsets(record):
    """The central record with its local-header offset (32-bit or ZIP64) set to zero."""
    record = bytearray(record)
    csize, size = struct.unpack_from("<II", record, 20)
    offset = struct.unpack_from("<I", record, 42)[0]
    name_length, extra_length = struct.unpack_from("<HH", record, 28)
    if offset != 0xFFFFFFFF:
        struct.pack_into("<I", record, 42, 0)
        return bytes(record)
    at = 46 + name_length
    end = at + extra_length
    while at + 4 <= end:
        tag, length = struct.unpack_from("<HH", record, at)
        if tag == 1:
            field = at + 4 + 8 * ((size == 0xFFFFFFFF) + (csize == 0xFFFFFFFF))
            struct.pack_into("<Q", record, field, 0)
            break
        at += 4 + length
    return bytes(record)


class Layout:
    def __init__(self, data):
        self.data = data
        with zipfile.ZipFile(io.BytesIO(data)) as z:
            self.infos = z.infolist()
            self.start_dir = z.start_dir
            self.comment = z.comment
            end = zipfile._EndRecData(io.BytesIO(data))
        self.end_offset = end[zipfile._ECD_LOCATION]
        self.after_end = self.end_offset + 22 + end[zipfile._ECD_COMMENT_SIZE]
        self.trailing = data[self.after_end:]
        self.records = []
        at = self.start_dir
        for _ in self.infos:
            assert data[at:at + 4] == CENTRAL, "central record expected"
            lengths = struct.unpack_from("<HHH", data, at + 28)
            length = 46 + sum(lengths)
            self.records.append(data[at:at + length])
            at += length
        offsets = sorted(i.header_offset for i in self.infos)
        self.first_member = offsets[0] if offsets else self.start_dir
        ends = dict(zip(offsets, offsets[1:] + [self.start_dir]))
        self.spans = [data[i.header_offset:ends[i.header_offset]] for i in self.infos]
        self.prefix = data[:self.first_member]

    def kept(self):
        """(name, span, blanked record, record) of each member that is no root FILE_ID.DIZ, in directory order."""
        return [(i.orig_filename, span, blank_offsets(record), record)
                for i, span, record in zip(self.infos, self.spans, self.records)
                if i.orig_filename.upper() != "FILE_ID.DIZ"]


def unzip_passes(path):
    return subprocess.run(["unzip", "-tqq", str(path)], capture_output=True).returncode == 0


def sevenzip_passes(path):
    if not shutil.which("7z"):
        return None
    result = subprocess.run(["7z", "t", "-tzip", "-bd", "-bso0", "-bsp0", str(path)], capture_output=True)
    return result.returncode == 0 and not result.stderr.strip()


def zipfile_passes(path):
    try:
        with zipfile.ZipFile(path) as z:
            return z.testzip() is None
    except (zipfile.BadZipFile, NotImplementedError, OSError, EOFError, ValueError):
        return False


READERS = {"unzip -t": unzip_passes, "7z t": sevenzip_passes, "zipfile": zipfile_passes}


def verdicts(path):
    return {name: check(path) for name, check in READERS.items()}
