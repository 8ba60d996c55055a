"""The reasons the programs give inside their messages are French, ours in
code page 437 in a file and with their accents right on a UTF-8 terminal,
over an area of damaged, encrypted and unreadable archives of each format;
the system's own words follow as the system gives them (Windows' own under
wine, taken from the system); the fixed messages stay as they are."""

import re
import shutil
import unittest

import damaged
import makers
from support import WINDOWS, AreaTest, command, no_such_file, on_terminal, program, shown

DIZ = b"Original description, long enough for a maker to compress it\r\n" * 10
README = b"read me carefully\r\n" * 200
# Words of the English reasons the programs gave, none of which a French one holds.
ENGLISH = {"damaged", "encrypted", "truncated", "supported", "large", "cannot", "directory", "header",
           "member", "members", "method", "bad", "loop", "split", "volumes", "memory", "file", "link",
           "symbolic", "extracted", "overlap", "is", "the", "of", "not", "no", "too", "end", "read", "write",
           "its", "range", "offset", "size", "record", "records", "shorter", "differs", "grow", "long", "comment",
           "new", "changed", "while", "exit", "status", "error"}
# Where a reason of ours stands: "... illisible (REASON)", "... non mise à jour (REASON)".
REASON = re.compile(rb"(?:illisible|non mise \x85 jour) \((.*)\)$")


def other_formats(directory):
    """Archives of the other formats that cannot be read, by the real makers
    where they are installed: {name: path}."""
    source = directory / "source"
    source.mkdir(parents=True)
    (source / "FILE_ID.DIZ").write_bytes(DIZ)
    (source / "README.TXT").write_bytes(README)
    made = {}

    def make(name, argv, cut=None, files=("README.TXT", "FILE_ID.DIZ")):
        if argv[0] not in makers.WRITTEN_HERE and shutil.which(argv[0]) is None:
            return
        path = makers.make(argv, directory / name, list(files), source)
        if cut:
            path.write_bytes(path.read_bytes()[:-cut])
        made[name] = path

    make("LOCKED.ARJ", ["arj", "a", "-gSECRET", "-y"])
    make("CUT.ARJ", ["arj", "a", "-m1", "-y"], cut=40)
    make("LOCKED.7Z", ["7z", "a", "-bd", "-pSECRET"])
    make("NAMES.7Z", ["7z", "a", "-bd", "-pSECRET", "-mhe=on"])
    make("METHOD.ZIP", ["7z", "a", "-bd", "-tzip", "-mm=PPMd"])
    make("CUT.LZH", ["jlha", "c1q"], cut=30)
    # The test-only writer encrypts the first member.
    make("LOCKED.RAR", ["rar4", "--encrypted"], files=("FILE_ID.DIZ", "README.TXT"))
    return made


class ReasonWords(AreaTest):
    def setUp(self):
        super().setUp()
        self.area = self.dir / "area"
        self.area.mkdir()
        for name, (data, _) in damaged.corpus().items():
            (self.area / (name.upper() + ".ZIP")).write_bytes(data)
        self.others = other_formats(self.dir / "made")
        for name, path in self.others.items():
            shutil.copy(path, self.area / name)
        self.write("FILELIST.TXT", b"".join(name.encode() + b"  12345  01-03-93  From the list\r\n"
                                            for name in sorted(p.name for p in self.area.iterdir())))

    def reasons(self, said):
        """The reasons in the messages `said`, with the system's words they end with taken off."""
        found = []
        for line in said.split(b"\n"):
            match = REASON.search(line.rstrip(b"\r"))
            if match:
                found.append(match.group(1))
        return found

    def assert_french(self, reasons):
        for reason in reasons:
            words = set(re.findall(r"[a-z']+", reason.decode("cp437").replace("FILE_ID.DIZ", "").lower()))
            self.assertFalse(words & ENGLISH, reason)

    def runs(self):
        """The messages of ZLIST, ZINDENT and ZTAG over the area, as written to files and pipes."""
        listed = self.run_program("zlist", self.area, self.dir / "OUT.LST")
        indented = self.run_program("zindent", self.area)
        tagged = self.run_program("ztag", self.area / "*.*", self.dir / "FILELIST.TXT")
        return {"zlist": listed.stderr, "zindent": indented.stderr, "ztag": tagged.stdout + tagged.stderr}

    def test_every_reason_is_french_in_code_page_437(self):
        said = self.runs()
        for name, messages_said in said.items():
            with self.subTest(name):
                reasons = self.reasons(messages_said)
                # Each program says why of every file it cannot read; none is left unsaid.
                unreadable = sum(1 for kind in damaged.SAID.values() if kind)
                if name != "ztag":  # ZTAG reads ZIP archives alone
                    unreadable += len(self.others)
                self.assertGreaterEqual(len(reasons), unreadable, (sorted(self.others), messages_said))
                self.assert_french(reasons)
        for lister in ("zlist", "zindent"):
            self.assertIn(shown(self.area / "CRYPTED.ZIP") + b" : FILE_ID.DIZ illisible (chiffr\x82)\n", said[lister])
            self.assertIn(shown(self.area / "CDOUT.ZIP") + b" : archive ZIP illisible (r\x82pertoire central "
                          b"endommag\x82)\n", said[lister])
            if "LOCKED.ARJ" in self.others:
                self.assertIn(shown(self.area / "LOCKED.ARJ") + b" : FILE_ID.DIZ illisible (chiffr\x82)\n", said[lister])
            if "NAMES.7Z" in self.others:
                self.assertIn(shown(self.area / "NAMES.7Z") + b" : archive 7z illisible (noms chiffr\x82s)\n", said[lister])
        self.assertIn(b"Erreur: archive non mise \x85 jour (FILE_ID.DIZ illisible: chiffr\x82)\n", said["ztag"])

    def test_a_utf8_terminal_shows_the_reasons_accented(self):
        # Under wine only standard output becomes a console: standard error
        # stays a plain file, which gets the code page 437 bytes.
        runs = [("ztag", [self.area / "*.ZIP", self.dir / "FILELIST.TXT"],
                 "Erreur: archive non mise à jour (FILE_ID.DIZ illisible: chiffré)")]
        if not WINDOWS:
            runs += [(lister, [self.area], "FILE_ID.DIZ illisible (chiffré)") for lister in ("zlist", "zindent")]
            runs += [(lister, [self.area], "(répertoire central endommagé)") for lister in ("zlist", "zindent")]
        for name, args, expected in runs:
            with self.subTest(name, expected=expected):
                status, shown_text = on_terminal(command(program(name), *args), self.dir,
                                                 self.environment(utf8=True), all_streams=not WINDOWS)
                self.assertIn(status, (0, 4))
                text = shown_text.decode("utf-8")  # no byte of code page 437 left unconverted
                self.assertIn(expected, text)

    def test_the_system_gives_its_own_words(self):
        missing = self.dir / "NOPE.TXT"
        result = self.run_program("ztag", self.area / "*.ZIP", missing)
        self.assertIn(b"Can't open input file: " + shown(missing) + b": " + no_such_file() + b"\n", result.stderr)


if __name__ == "__main__":
    unittest.main()
