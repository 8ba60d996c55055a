"""How much of an archive the programs read: the end of the file for the end
record, the central directory, then FILE_ID.DIZ's local header and data,
never the other members, whatever their size."""

import os
import subprocess
import zipfile

from support import AreaTest, posix_only, program


def bytes_read(command, cwd, env):
    """What the program read through read(2) and pread(2) in all, from /proc/PID/io before it is reaped."""
    process = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.waitid(os.P_PID, process.pid, os.WEXITED | os.WNOWAIT)
    with open(f"/proc/{process.pid}/io") as io:
        counted = {line.split(":")[0]: int(line.split()[1]) for line in io}
    process.wait()
    return counted["rchar"]


@posix_only("/proc/PID/io; under wine it would count wine's own reads too")
class BytesRead(AreaTest):
    def test_a_lookup_reads_the_tail_the_directory_and_one_member(self):
        area = self.dir / "area"
        area.mkdir()
        work = self.dir / "work"
        work.mkdir()
        big = os.urandom(4 << 20)
        layouts = {
            "first": [("FILE_ID.DIZ", b"First member\r\n"), ("DATA.BIN", big)],
            "last": [("DATA.BIN", big), ("FILE_ID.DIZ", b"Last member\r\n")],
            "middle": [("A.BIN", big[:1 << 20]), ("FILE_ID.DIZ", b"Middle member\r\n"), ("B.BIN", big)],
            "small": [("A.BIN", big[:40000]), ("FILE_ID.DIZ", b"Small archive\r\n")],
        }
        env = self.environment()
        # What a run reads that reads no archive: the program's own start.
        (area / "EMPTY").mkdir()
        start = bytes_read([program("zlist"), str(area / "EMPTY" / "*.ZIP")], work, env)
        for name, members in layouts.items():
            with self.subTest(name):
                path = area / f"{name.upper()}.ZIP"
                with zipfile.ZipFile(path, "w") as z:
                    for member, data in members:
                        z.writestr(zipfile.ZipInfo(member), data)
                read = bytes_read([program("zlist"), str(path)], work, env) - start
                self.assertLess(read, 16 * 1024, f"{read} bytes read of {path.stat().st_size}")
