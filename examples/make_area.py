#!/usr/bin/env python3
"""Makes the example file area in examples/area: six ZIP archives, some with a
FILE_ID.DIZ of their own, and a PCBoard FILELIST.TXT with entries for most."""

import sys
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


def main(area=AREA):
    area = Path(area)
    area.mkdir(exist_ok=True)
    for name, diz in ARCHIVES.items():
        with zipfile.ZipFile(area / name, "w") as z:
            base = name.split(".")[0].upper()
            info = zipfile.ZipInfo(f"{base}.DOC", date_time=WHEN)
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, readme(base))
            if diz:
                info = zipfile.ZipInfo(diz[0], date_time=WHEN)
                info.compress_type = zipfile.ZIP_DEFLATED
                z.writestr(info, diz[1])
    (area / "FILELIST.TXT").write_bytes(b"".join(line + b"\r\n" for line in FILELIST))


if __name__ == "__main__":
    main(*sys.argv[1:])
