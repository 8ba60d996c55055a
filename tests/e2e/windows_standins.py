"""The Windows test programs of tests/e2e/windows: the PKZIP and PKUNZIP
stand-ins, a COMSPEC stand-in, the directory lock holder and the canary.
Each is built with the mingw-w64 compiler on first use, into the Windows
build directory, and again when its source is newer than it."""

import contextlib
import fcntl
import os
import shutil
import subprocess
import unittest
from pathlib import Path

from support import BIN, native, program

SOURCES = Path(__file__).resolve().parent / "windows"
OUT = BIN / "e2e-windows"
COMPILER = "x86_64-w64-mingw32-g++-posix"


@contextlib.contextmanager
def build_lock():
    """Held while a test program is built or copied: the tests run side by side."""
    OUT.mkdir(exist_ok=True)
    with open(OUT / ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield


def built(name):
    """The Path of the test program built from windows/NAME.cpp; skips the test without a compiler."""
    target = OUT / (name + ".exe")
    source = SOURCES / (name + ".cpp")
    newest = max(source.stat().st_mtime, (SOURCES / "standin.h").stat().st_mtime)
    if target.is_file() and target.stat().st_mtime >= newest:
        return target
    if shutil.which(COMPILER) is None:
        raise unittest.SkipTest(f"{COMPILER} is missing: the Windows test programs cannot be built")
    with build_lock():
        if not (target.is_file() and target.stat().st_mtime >= newest):
            partial = OUT / (name + ".partial.exe")
            subprocess.run([COMPILER, "-std=c++17", "-O1", "-Wall", "-Wextra", "-municode", "-static",
                            "-o", str(partial), str(source)], check=True, capture_output=True)
            os.replace(partial, target)
    return target


def archiver_directory():
    """A directory holding only PKZIP.EXE and PKUNZIP.EXE, for PATH."""
    standin = built("pk_standin")
    directory = OUT / "archivers"
    directory.mkdir(exist_ok=True)
    # Two copies through one partial file would pull it from under each other.
    with build_lock():
        for name in ("PKZIP.EXE", "PKUNZIP.EXE"):
            if not (directory / name).is_file() or (directory / name).stat().st_mtime < standin.stat().st_mtime:
                shutil.copy(standin, directory / (name + ".partial"))
                os.replace(directory / (name + ".partial"), directory / name)
    return directory


def archiver_environment():
    """The environment that puts the archiver stand-ins along the Windows PATH."""
    try:
        tool = program("archive_tool")
    except FileNotFoundError:
        raise unittest.SkipTest("archive_tool.exe is not in the Windows build: the archiver stand-ins need it")
    return {"WINEPATH": native(archiver_directory()), "ZTOOLS_STANDIN_ARCHIVER": native(tool)}
