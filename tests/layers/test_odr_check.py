"""cmake/odr_check.cmake: a probe of two static libraries, each defining a
type of one name in its own shape and linked into one program, fails to
build with the check on, and builds once each type is in its own namespace.

    ZTOOLS_CXX=g++ python3 -m unittest test_odr_check

The compiler is the build's own (tests/CMakeLists.txt gives it); the test
skips without one."""

import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
PROBE = Path(__file__).resolve().parent / "odr_probe"


def build_probe(work, *definitions):
    """Configures and builds the probe in WORK; the build's exit status and output."""
    configure = ["cmake", "-S", str(PROBE), "-B", str(work), "-DZTOOLS_ODR_CHECK=ON", f"-DZTOOLS_SOURCE_DIR={ROOT}",
                 f"-DCMAKE_CXX_COMPILER={os.environ['ZTOOLS_CXX']}",
                 "-DCMAKE_CXX_FLAGS=" + " ".join(f"-D{name}" for name in definitions)]
    if shutil.which("ninja"):
        configure += ["-G", "Ninja"]
    done = subprocess.run(configure, capture_output=True, text=True)
    if done.returncode != 0:
        raise AssertionError("the probe did not configure:\n" + done.stdout + done.stderr)
    return subprocess.run(["cmake", "--build", str(work)], capture_output=True, text=True)


@unittest.skipUnless(os.environ.get("ZTOOLS_CXX"), "no compiler given (ZTOOLS_CXX)")
class OdrCheckTest(unittest.TestCase):
    def test_a_name_defined_twice_fails_the_link(self):
        with tempfile.TemporaryDirectory() as work:
            done = build_probe(Path(work))
        output = done.stdout + done.stderr
        self.assertNotEqual(done.returncode, 0, output)
        self.assertIn("decoded_member", output)
        self.assertIn("One Definition Rule", output)

    def test_each_in_its_own_namespace_links(self):
        with tempfile.TemporaryDirectory() as work:
            done = build_probe(Path(work), "NAMESPACED")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)


if __name__ == "__main__":
    unittest.main()
