"""The outside programs of the mixed-area benchmark: the makers that write the
archives and the readers of the sysop's loop, each with the Debian package that
brings it. Uses shutil.which and dpkg-query only."""

import shutil
import subprocess
from pathlib import Path

# Makers: format -> (program, Debian package). jlha is named directly, as the
# `lha` alternative may point at lhasa, which cannot write archives.
MAKERS = {
    "zip": ("zip", "zip"),
    "arj": ("arj", "arj"),
    "lzh": ("jlha", "jlha-utils"),
    "arc": ("arc", "arc"),
    "7z": ("7z", "p7zip-full"),
}
# Readers of the loop: program -> Debian package. lhasa is the C reader; the
# Java jlha costs about 90 ms of virtual machine start per archive.
READERS = {
    "unzip": "unzip",
    "arj": "arj",
    "sed": "sed",
    "lhasa": "lhasa",
    "nomarch": "nomarch",
    "7z": "p7zip-full",
}
# 7-Zip under either of its Debian names: p7zip-full's 7z or 7zip's 7zz.
SEVEN_ZIP_NAMES = ("7z", "7zz")


def seven_zip():
    for name in SEVEN_ZIP_NAMES:
        if shutil.which(name):
            return name
    return None


def resolve(program):
    """The command to start for a program, or None when it is missing."""
    if program == "7z":
        return seven_zip()
    return program if shutil.which(program) else None


def missing_tools(formats):
    """'program (package)' for every maker of `formats` and every reader not found."""
    missing = []
    for fmt in formats:
        if fmt in MAKERS and resolve(MAKERS[fmt][0]) is None:
            missing.append(f"{MAKERS[fmt][0]} (Debian package {MAKERS[fmt][1]})")
    for program, package in READERS.items():
        if resolve(program) is None and not any(program in m for m in missing):
            missing.append(f"{program} (Debian package {package})")
    return missing


def package_version(package):
    try:
        found = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", package], capture_output=True, text=True)
    except FileNotFoundError:
        return "?"
    return found.stdout.strip() or "?"


def versions(formats):
    """'program package-version' of every maker used, for the report."""
    return ", ".join(f"{MAKERS[f][0]} {package_version(MAKERS[f][1])}" for f in formats if f in MAKERS)


def rar_sources(realdata):
    """The real RAR files copied under many names, those that 7-Zip lists
    cleanly (no encryption, no damage), when the real data is at hand."""
    folder = Path(realdata) / "formats" / "rar"
    names = ("rar.rar", "rar5_stored.rar", "rar5_compressed.rar", "rar5_multiple_files.rar",
             "rar_compress_normal.rar", "rar_compress_best.rar", "rar_multi_lzss_blocks.rar",
             "rar5_solid.rar", "rar_windows.rar", "rar5_win32.rar")
    found = [folder / name for name in names if (folder / name).is_file()]
    return found
