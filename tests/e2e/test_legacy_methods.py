"""The test encoders of Shrink, Reduce and Implode (tests/tools) checked by
readers we did not write: what they write, put in a ZIP member, passes
`unzip -t` and `7z t` and comes back byte for byte, and our decoders give the
same bytes. That makes the encoders a sound source of the unit tests' known
answers; the fixed streams of tests/unit/zip/legacy_methods_test.cpp are
checked here the same way."""

import random
import re
import unittest
import zlib
from pathlib import Path

import legacy
from support import AreaTest

UNIT_TEST = Path(__file__).resolve().parents[1] / "unit" / "zip" / "legacy_methods_test.cpp"
IMPLODE = ["implode-4k", "implode-8k", "implode-4k-literals", "implode-8k-literals"]
REDUCE = ["reduce-1", "reduce-2", "reduce-3", "reduce-4"]


def words(size, seed):
    """Words of a small alphabet: repeats at every distance, long LZW strings."""
    r = random.Random(seed)
    vocabulary = ["".join(r.choice("abcdefghij") for _ in range(r.randint(2, 7))) for _ in range(300)]
    text = b""
    while len(text) < size:
        text += r.choice(vocabulary).encode() + (b"\r\n" if r.randrange(9) == 0 else b" ")
    return text[:size]


def noise(size, seed):
    return random.Random(seed).randbytes(size)


def far_repeat(window):
    """A block as long as the window, then its start: a match at the far end."""
    block = noise(window, 7)
    return block + block[:600]


INPUTS = {
    "empty": b"",
    "one byte": b"A",
    "text": words(60000, 1),
    "random": noise(20000, 2),
    "far 4K": far_repeat(4096),
    "far 8K": far_repeat(8192),
    # zeros first: matches that reach before the start; runs: the longest matches
    "zeros, runs and escapes": bytes(700) + b"\x90" * 400 + b"x" * 400 + b"\x90\x00" * 300 + noise(3000, 3),
}


def fixed_streams():
    """The unit test's table of fixed streams: (method, flags, text, stream)."""
    entries = re.findall(r'^\s*\{(\d+), 0x([0-9a-fA-F]+), "([^"\\]*)", "([0-9a-f]+)"\},\s*$',
                         UNIT_TEST.read_text(), re.MULTILINE)
    return [(int(method), int(flags, 16), text.encode(), bytes.fromhex(stream)) for method, flags, text, stream in entries]


class EncodersAgainstReaders(AreaTest):
    def setUp(self):
        super().setUp()
        self.readers = legacy.available_readers()
        if not self.readers:
            self.skipTest("neither unzip nor 7z is installed")
        self.lacking = set()

    def check_readers(self, archive, data, readers=None):
        for name, reads in readers if readers is not None else self.readers:
            with self.subTest(reader=name):
                got = reads(archive)
                if got == legacy.UNSUPPORTED:
                    self.lacking.add(name)
                    continue
                self.assertIsInstance(got, bytes, got)
                self.assertTrue(got == data, f"{name} gives other bytes")

    def skip_if_lacking(self):
        """Once the streams are checked: say which readers could not read them."""
        if self.lacking:
            self.skipTest(" and ".join(sorted(self.lacking)) + " cannot read this method here; our decoder alone was checked")

    def encoded(self, variant, data):
        """The member, checked by Python's zipfile and our decoders; and what the stream holds."""
        archive, method, flags, counts = legacy.encode(self.dir, variant, data)
        info = legacy.member_info(archive)
        self.assertEqual((info.compress_type, info.flag_bits, info.file_size, info.CRC),
                         (method, flags, len(data), zlib.crc32(data)))
        self.assertTrue(legacy.decode_member(self.dir, archive, info) == data, "our decoder gives other bytes")
        return archive, counts

    def check_every_input(self, variants):
        for variant in variants:
            for name, data in INPUTS.items():
                with self.subTest(variant, input=name):
                    archive, _ = self.encoded(variant, data)
                    self.check_readers(archive, data)
        self.skip_if_lacking()

    def test_implode_in_all_four_variants(self):
        self.check_every_input(IMPLODE)

    def test_shrink_filling_the_table(self):
        for name, data in INPUTS.items():
            with self.subTest(input=name):
                archive, counts = self.encoded("shrink", data)
                self.check_readers(archive, data)
                if name == "text":
                    self.assertGreaterEqual(counts["partial_clears"], 2)
                    self.assertGreater(counts["reused_codes"], 1000)
                    self.assertEqual(counts["widest"], 13)
        self.skip_if_lacking()

    def test_shrink_with_early_clears(self):
        """A clear may come at any time. Info-ZIP's unshrink frees only the
        leaves up to the last code it assigned, which differs once freed codes
        have been reused; it is asked only about streams where that frees the
        same codes as freeing every leaf. 7-Zip is asked about all."""
        not_info_zip = [reader for reader in self.readers if reader[0] != "Info-ZIP unzip"]
        for every in (1, 7, 50, 500):
            for name in ("text", "random", "zeros, runs and escapes"):
                with self.subTest(every=every, input=name):
                    data = INPUTS[name][:min(15000, 400 * every)]
                    archive, counts = self.encoded(f"shrink-clear-{every}", data)
                    self.assertGreater(counts["partial_clears"], 0)
                    differs = counts["bounded_clear_differs"] > 0
                    self.check_readers(archive, data, not_info_zip if differs else None)
        self.skip_if_lacking()

    def test_shrink_sending_adopted_orphans(self):
        """A clear can free the prefix of the code defined next; once a new
        string takes that prefix's slot, the code stands for that string and
        its own byte, and an encoder that looks codes up by prefix and byte
        sends it."""
        not_info_zip = [reader for reader in self.readers if reader[0] != "Info-ZIP unzip"]
        adopted = 0
        for seed, size, every in ((6, 30000, 300), (4, 20000, 100)):
            with self.subTest(seed=seed):
                data = words(size, seed)
                archive, counts = self.encoded(f"shrink-adopting-clear-{every}", data)
                adopted += counts["adopted_sent"]
                differs = counts["bounded_clear_differs"] > 0
                self.check_readers(archive, data, not_info_zip if differs else None)
        self.assertGreater(adopted, 0)
        self.skip_if_lacking()

    def test_reduce_with_each_factor(self):
        self.check_every_input(REDUCE)

    def test_fixed_streams_of_the_unit_test(self):
        streams = fixed_streams()
        self.assertGreaterEqual(len(streams), 6)
        for method, flags, text, stream in streams:
            with self.subTest(method=method, flags=flags, text=text[:20]):
                archive = legacy.wrap(self.dir, method, flags, stream, text)
                self.assertEqual(legacy.decode_member(self.dir, archive, legacy.member_info(archive)), text)
                self.check_readers(archive, text)
        self.skip_if_lacking()


if __name__ == "__main__":
    unittest.main()
