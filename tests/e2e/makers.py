"""Archives of every format the listers read, made by the real makers (arj,
jlha, 7z, gcab, arc, Info-ZIP's zip) and, for RAR and ZOO, which no maker
here writes, by the test-only writer; each maker's command line before the
archive's name and its files."""

import os
import subprocess

from support import command, program

# Each format by its maker, its members compressed as the maker chooses.
PACKING = {
    "ZIP.ZIP": ["zip", "-q"], "ARJ.ARJ": ["arj", "a", "-y"], "LH0.LZH": ["jlha", "c0q"], "LH1.LZH": ["jlha", "c1q"],
    "LH2.LZH": ["jlha", "c2q"], "SEVEN.7Z": ["7z", "a", "-bd"], "CAB.CAB": ["gcab", "-cz"], "ARC.ARC": ["arc", "a"],
    "RAR4.RAR": ["rar4"], "RAR2.RAR": ["rar4", "--no-end-block"], "RAR5.RAR": ["rar5"], "ZOO.ZOO": ["zoo"],
}
# Each format by its maker, its members kept as they are (stored), so that
# their bytes are found in the archive.
STORING = {
    "ZIP.ZIP": ["zip", "-q", "-0"], "ARJ.ARJ": ["arj", "a", "-m0", "-y"], "LHA.LZH": ["jlha", "czq"],
    "SEVEN.7Z": ["7z", "a", "-bd", "-m0=Copy"], "CAB.CAB": ["gcab", "-c"], "ARC.ARC": ["arc", "as"],
    "RAR4.RAR": ["rar4"], "RAR5.RAR": ["rar5"], "ZOO.ZOO": ["zoo"],
}
WRITTEN_HERE = ("rar4", "rar5", "zoo")


def make(argv, target, files, source):
    """The archive `target` of `files` (names in the directory `source`), by the maker `argv`."""
    if argv[0] in WRITTEN_HERE:
        pairs = [part for name in files for part in (name, source / name)]
        subprocess.run(command(program("writer_tool"), argv[0], target, *argv[1:], *pairs), check=True,
                       capture_output=True)
    else:
        subprocess.run(argv + [str(target)] + list(files), cwd=source, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, env=dict(os.environ, TZ="UTC"))
    return target
