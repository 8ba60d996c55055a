"""Reads back what each run of the mixed-area benchmark wrote: the descriptions
found per file in a ZLIST list, a ZINDENT list and the sysop loop's output,
each as name -> lines. Standard library only."""

import re

# ZLIST: "NAME SIZE  MM-DD-YY  first line", then "31 spaces| further line".
ZLIST_ENTRY = re.compile(rb"^(\S+) +\d+  \d\d-\d\d-\d{2,3}  (.*)$")
ZLIST_CONTINUATION = b" " * 31 + b"| "
ZINDENT_CONTINUATION = b"\t"
LOOP_MARKER = b"== "


def _lines(data):
    return data.split(b"\r\n") if b"\r\n" in data else data.split(b"\n")


def zlist_descriptions(data):
    found, current = {}, None
    for line in _lines(data):
        if line.startswith(ZLIST_CONTINUATION) and current is not None:
            found[current].append(line[len(ZLIST_CONTINUATION):])
            continue
        entry = ZLIST_ENTRY.match(line)
        if entry:
            current = entry.group(1).decode("latin-1")
            found[current] = [entry.group(2)] if entry.group(2) else []
    return found


def zindent_descriptions(data):
    found, current = {}, None
    for line in _lines(data):
        if line.startswith(ZINDENT_CONTINUATION) and current is not None:
            found[current].append(line[len(ZINDENT_CONTINUATION):])
        elif line:
            current = line.decode("latin-1")
            found[current] = []
    return found


def loop_descriptions(data):
    """The loop prints each text as stored (CR LF kept): its lines, CR taken off."""
    found, current = {}, None
    for line in data.split(b"\n"):
        if line.startswith(LOOP_MARKER):
            current = line[len(LOOP_MARKER):].decode("latin-1")
            found[current] = []
        elif current is not None and line.rstrip(b"\r"):
            found[current].append(line.rstrip(b"\r"))
    return found


def expected_lines(diz):
    return [line for line in diz.split(b"\r\n") if line]


def found_count(found):
    return sum(1 for lines in found.values() if lines)


def wrong_descriptions(found, expected):
    """Names whose lines differ from what the archive holds (a name listed
    without a description is a miss, not a wrong one)."""
    return sorted(name for name, lines in found.items() if lines and lines != expected_lines(expected.get(name, b"")))
