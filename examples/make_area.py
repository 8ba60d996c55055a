#!/usr/bin/env python3
"""Makes the example file area in examples/area: six ZIP archives, some with a
FILE_ID.DIZ of their own, and a PCBoard FILELIST.TXT with entries for most;
then an ARJ, an LZH and a 7z archive with a FILE_ID.DIZ, made by their own
makers (arj, jlha's lha, 7z), each skipped with a word on standard error
when its maker is not at hand. The ZIP archives and the list are the same
bytes at every run; the makers write the time of the run into an ARJ
archive's header, so only its members are."""

import calendar
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

AREA = Path(__file__).resolve().parent / "area"
WHEN = (1994, 6, 7, 20, 15, 0)


def readme(name):
    return (f"{name}\r\n\r\nAn example archive of the example file area.\r\n" * 20).encode()


ARCHIVES = {
    # name: the FILE_ID.DIZ member (name, bytes), or None
    "STARFALL.ZIP": ("FILE_ID.DIZ", b"STARFALL v2.1 - space arcade game\r\n"
                                    b"Shoot the falling stars before they\r\n"
                                    b"reach the ground. VGA, SoundBlaster.\r\n"),
    "BOXMENU.ZIP": ("FILE_ID.DIZ", b"\xc9\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbb\r\n"
                                   b"\xba  BOXMENU 1.3     \xba\r\n"
                                   b"\xba  menus for .BAT  \xba\r\n"
                                   b"\xc8\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbc\r\n"),
    "qmodem.zip": ("file_id.diz", b"QMODEM 4.6 - terminal program\r\n"
                                  b"Zmodem, ANSI, scripts, dialing\r\n"
                                  b"directory. Shareware.\r\n"),
    "PKLITE.ZIP": None,
    "MAILRDR.ZIP": None,
    "NOTLISTD.ZIP": None,
}

# Archives of the other formats: name, the maker's command line (the archive,
# then the members), and the FILE_ID.DIZ.
MADE_BY_MAKERS = {
    "QWKPACK.ARJ": (["arj", "a", "-i", "-y"], b"QWKPACK 1.2 - QWK mail door for PCBoard\r\n"
                                              b"Packs the new messages for offline\r\n"
                                              b"readers, takes the replies back.\r\n"),
    "ANSIDRAW.LZH": (["lha", "a"], b"ANSIDRAW 3.0 - ANSI screen editor\r\n"
                                   b"Login screens and bulletins in 16\r\n"
                                   b"colours; \x82cran de 80 colonnes.\r\n"),
    "BBSLINK.7Z": (["7z", "a", "-bd"], b"BBSLINK 2.0 - telnet bridge for DOS\r\n"
                                       b"BBS software on a Raspberry Pi.\r\n"),
}

FILELIST = [
    b"PKLITE.ZIP      24576  03-12-93  PKLITE 1.15 - executable file compressor",
    b"                               | Makes .EXE and .COM files smaller; they",
    b"                               | still run as before.",
    b"MAILRDR.ZIP     61440  11-02-93  MAILRDR 2.0 - offline mail reader for QWK",
    b"                               | packets. Reads, replies, \x82dite les",
    b"                               | messages en fran\x87ais.",
    b"STARFALL.ZIP    98304  01-20-94  Starfall - from the list; ztag keeps the",
    b"                               | archive's own FILE_ID.DIZ unless /F.",
    b"QMODEM.ZIP     180224  08-30-93  Qmodem (list entry in upper case)",
]


def members(name, diz):
    """An archive's members: its documentation, then its FILE_ID.DIZ."""
    base = name.split(".")[0].upper()
    return [(f"{base}.DOC", readme(base))] + ([diz] if diz else [])


def make_with_maker(area, name, command, diz):
    """Makes the archive with its maker from files dated WHEN; False when the
    maker is not at hand."""
    if shutil.which(command[0]) is None:
        print(f"make_area.py: {command[0]} is not installed: {name} not made", file=sys.stderr)
        return False
    with tempfile.TemporaryDirectory() as work:
        files = members(name, ("FILE_ID.DIZ", diz))
        stamp = calendar.timegm((*WHEN, 0, 0, 0))
        for file_name, data in files:
            path = Path(work) / file_name
            path.write_bytes(data)
            path.chmod(0o644)
            os.utime(path, (stamp, stamp))
        archive = Path(work) / name
        # LHA and ARJ store MS-DOS local times: those of UTC wherever this runs.
        subprocess.run(command + [name] + [file_name for file_name, _ in files], cwd=work, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                       env={**os.environ, "TZ": "UTC"})
        archive.chmod(0o644)
        shutil.move(archive, Path(area) / name)
    return True


def main(area=AREA):
    area = Path(area)
    area.mkdir(exist_ok=True)
    for name, diz in ARCHIVES.items():
        with zipfile.ZipFile(area / name, "w") as z:
            for member, data in members(name, diz):
                info = zipfile.ZipInfo(member, date_time=WHEN)
                info.compress_type = zipfile.ZIP_DEFLATED
                z.writestr(info, data)
    (area / "FILELIST.TXT").write_bytes(b"".join(line + b"\r\n" for line in FILELIST))
    for name, (command, diz) in MADE_BY_MAKERS.items():
        (area / name).unlink(missing_ok=True)
        make_with_maker(area, name, command, diz)


if __name__ == "__main__":
    main(*sys.argv[1:])
