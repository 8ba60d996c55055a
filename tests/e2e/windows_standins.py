"""The Windows test programs of tests/windows/standins, built with the Windows
build (tests/windows/CMakeLists.txt) into its e2e-windows directory: the
PKZIP and PKUNZIP stand-ins, a COMSPEC stand-in, the directory lock holder,
the drive definer and the canary."""

import unittest

from support import BIN, native, program

OUT = BIN / "e2e-windows"


def built(name):
    """The Path of the test program NAME.exe; skips the test when the build has none."""
    target = OUT / (name + ".exe")
    if not target.is_file():
        raise unittest.SkipTest(f"{target} is missing: the Windows build makes it")
    return target


def archiver_directory():
    """A directory holding only PKZIP.EXE and PKUNZIP.EXE, for PATH."""
    directory = OUT / "archivers"
    if not (directory / "PKZIP.EXE").is_file():
        raise unittest.SkipTest(f"{directory} is missing: the Windows build makes it")
    return directory


def archiver_environment():
    """The environment that puts the archiver stand-ins along the Windows PATH."""
    try:
        tool = program("archive_tool")
    except FileNotFoundError:
        raise unittest.SkipTest("archive_tool.exe is not in the Windows build: the archiver stand-ins need it")
    return {"WINEPATH": native(archiver_directory()), "ZTOOLS_STANDIN_ARCHIVER": native(tool)}
