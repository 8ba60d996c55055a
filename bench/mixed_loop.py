"""Writes the loop a sysop would write over outside tools for a mixed area: a
/bin/sh script that prints each file's FILE_ID.DIZ with the reader its
extension calls for. Uses mixed_tools to name the 7-Zip program."""

import os
from pathlib import Path

import mixed_tools

# Each reader prints the description's bytes as stored, in either letter case:
# unzip -C and 7z -ssc- match names in any case, nomarch matches the lower-case
# form of every name, arj and lhasa get both spellings. arj has no quiet switch:
# its banner and an "Extracting ... to STDOUT" line, glued to the text's first
# line, and its "OK" and count follow on standard output, which sed takes off.
TEMPLATE = r"""#!/bin/sh
# The loop a sysop would write over outside tools: for each file of AREA, the
# reader its extension calls for prints FILE_ID.DIZ (or file_id.diz), after a
# line "== NAME". sysop_mixed.sh AREA [PATTERN] > OUTPUT (PATTERN: '*' by default)
cd "$1" || exit 1
arj_text='1,/^Extracting /{/^Extracting /!d;s/^Extracting .* to STDOUT  //;};/^OK  *$/,$d'
for f in ${2:-*}; do
    [ -f "$f" ] || continue
    echo "== $f"
    case $f in
    *.[Zz][Ii][Pp]) unzip -p -C "$f" FILE_ID.DIZ ;;
    *.[Aa][Rr][Jj]) arj p -i -y -ja1 "$f" FILE_ID.DIZ file_id.diz | sed -e "$arj_text" ;;
    *.[Ll][Zz][Hh] | *.[Ll][Hh][Aa]) lhasa pq "$f" FILE_ID.DIZ file_id.diz ;;
    *.[Aa][Rr][CcKk]) nomarch -p "$f" file_id.diz ;;
    *.7[Zz] | *.[Rr][Aa][Rr]) @SEVEN_ZIP@ e -so -ssc- "$f" FILE_ID.DIZ ;;
    esac 2>/dev/null
done
"""


def script_text():
    return TEMPLATE.replace("@SEVEN_ZIP@", mixed_tools.seven_zip() or "7z")


def write_script(path):
    path = Path(path)
    path.write_text(script_text())
    os.chmod(path, 0o755)
    return path


def any_case_pattern(extension):
    """The shell pattern of one extension in any letter case: *.[Zz][Ii][Pp]."""
    return "*." + "".join(f"[{c.upper()}{c.lower()}]" if c.isalpha() else c for c in extension)
