#!/usr/bin/env python3
"""Benchmark of ZLIST, ZINDENT and ZTAG on synthetic file areas, beside a sysop's
shell loop with Info-ZIP, our own command form, and a floor on our own ZIP reader.

    python3 bench/run_bench.py [--sizes 1000 10000] [--repeat 3] [--build build]
                               [--baseline NAME=BUILD ...] [--calls 300] [--cold 5000 --cold-scratch DIR]
    python3 bench/run_bench.py --smoke     # N = 50, checks the outputs only

Each run gets a fresh copy of the area; the median of the repeats is shown.
Another build given as a baseline (today's main, an older commit) runs its
own programs in the same rounds, on the same areas. The system calls per
archive are counted by strace on an area of --calls archives on tmpfs; the
cold and warm listing times are of ZLIST over --cold archives on the disk
that holds --cold-scratch (bench_calls.py)."""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile
from pathlib import Path

import bench_calls

ROOT = Path(__file__).resolve().parents[1]
BENCH = ROOT / "bench"
WRAPPERS = ROOT / "tests" / "e2e" / "wrappers"
SYSTEM_PATH = "/usr/local/bin:/usr/bin:/bin"
WORDS = ("file area shareware game utility modem terminal archive door board sysop upload "
         "caller message conference network protocol zmodem ansi graphics sound driver "
         "\x82dition fran\x87ais caf\x82 \xc4\xc4\xc4 \xcd\xcd \xb0\xb1\xb2 \xfe").split()
WHEN = (1994, 6, 7, 20, 15, 0)
# The other members of the areas the system calls and the cold listing are measured on, in KiB.
COUNTED_AREA_MEMBERS = (5, 30)


def text_pool(rng, size):
    words = []
    length = 0
    while length < size:
        word = rng.choice(WORDS)
        words.append(word)
        length += len(word) + 1
    return " ".join(words).encode("latin-1")


def description(rng):
    lines = []
    for _ in range(rng.randint(3, 10)):
        line = ""
        while True:
            word = rng.choice(WORDS)
            if len(line) + len(word) + 1 > 45:
                break
            line = (line + " " + word).strip()
        lines.append(line.encode("latin-1"))
    return lines


def make_area(directory, n, seed=1994, member_kib=(5, 50)):
    """N archives (70% with a FILE_ID.DIZ, one or two other members of
    `member_kib` KiB) and a PCBoard list of them all, shuffled."""
    rng = random.Random(seed)
    pool = text_pool(rng, 1 << 20)
    directory.mkdir(parents=True)
    area = directory / "area"
    area.mkdir()
    entries = []
    for i in range(n):
        name = f"F{i:07d}.ZIP"
        lines = description(rng)
        with zipfile.ZipFile(area / name, "w", zipfile.ZIP_DEFLATED) as z:
            for m in range(rng.randint(1, 2)):
                size = rng.randint(member_kib[0] * 1024, member_kib[1] * 1024)
                start = rng.randint(0, len(pool) - size)
                z.writestr(zipfile.ZipInfo(f"PART{m}.TXT", WHEN), pool[start:start + size])
            if rng.random() < 0.7:
                z.writestr(zipfile.ZipInfo("FILE_ID.DIZ", WHEN), b"".join(l + b"\r\n" for l in lines))
        first = f"{name:<12} {(area / name).stat().st_size:>8}  06-07-94  ".encode()
        entries.append(first + lines[0] + b"\r\n" +
                       b"".join(b"                               | " + l + b"\r\n" for l in lines[1:]))
    rng.shuffle(entries)
    (directory / "FILELIST.TXT").write_bytes(b"".join(entries))
    stamp = time.mktime(WHEN + (0, 0, -1))
    for path in area.iterdir():
        os.utime(path, (stamp, stamp))
    return area


def timed(command, cwd, path=SYSTEM_PATH):
    """Seconds and peak resident KiB of one command, as /usr/bin/time reports them."""
    return bench_calls.one_run(command, cwd, dict(os.environ, PATH=path, LC_ALL="C", TZ="UTC"))


class Bench:
    def __init__(self, build, scratch, baselines=()):
        self.build = Path(build).resolve()
        self.scratch = scratch
        # (name, build directory) of the other builds whose programs run beside ours.
        self.baselines = [(name, Path(path).resolve()) for name, path in baselines]

    def program(self, name, build=None):
        build = build or self.build
        for sub in ("ztag", "listers", "bench"):
            if (build / sub / name).is_file():
                return str(build / sub / name)
        raise FileNotFoundError(name)

    def fresh(self, source):
        work = Path(tempfile.mkdtemp(dir=self.scratch))
        shutil.copytree(source / "area", work / "area")
        shutil.copy(source / "FILELIST.TXT", work / "FILELIST.TXT")
        return work

    def program_commands(self, w, build=None, suffix=""):
        """Our four programs of `build`, as run name -> (argv, PATH)."""
        p = lambda name: self.program(name, build)
        return {
            "zlist" + suffix: ([p("zlist"), str(w / "area"), str(w / "out.lst")], SYSTEM_PATH),
            "zindent" + suffix: ([p("zindent"), str(w / "area"), str(w / "out.txt")], SYSTEM_PATH),
            "ztag" + suffix: ([p("ztag"), str(w / "area" / "*.ZIP"), str(w / "FILELIST.TXT")], SYSTEM_PATH),
            "ztag /F" + suffix: ([p("ztag"), str(w / "area" / "*.ZIP"), str(w / "FILELIST.TXT"), "/F"], SYSTEM_PATH),
        }

    def commands(self, w):
        """run name -> (argv, PATH) for a work directory `w`."""
        p = self.program
        wrapped = str(WRAPPERS) + ":" + SYSTEM_PATH
        zips = sorted(str(x) for x in (w / "area").glob("*.ZIP"))
        runs = self.program_commands(w)
        for name, build in self.baselines:
            runs.update(self.program_commands(w, build, f" [{name}]"))
        runs.update({
            "zlist, command form": ([p("zlist"), str(w / "area"), str(w / "out.lst")], wrapped),
            "zindent, command form": ([p("zindent"), str(w / "area"), str(w / "out.txt")], wrapped),
            "ztag, command form": ([p("ztag"), str(w / "area" / "*.ZIP"), str(w / "FILELIST.TXT")], wrapped),
            "ztag /F, command form": ([p("ztag"), str(w / "area" / "*.ZIP"), str(w / "FILELIST.TXT"), "/F"], wrapped),
            "shell loop, list": (["sh", str(BENCH / "sysop_zlist.sh"), str(w / "area"), str(w / "out.lst")],
                                 SYSTEM_PATH),
            "shell loop, tag": (["sh", str(BENCH / "sysop_ztag.sh"), str(w / "area"), str(w / "FILELIST.TXT")],
                                SYSTEM_PATH),
            "shell loop, tag /F": (["sh", str(BENCH / "sysop_ztag.sh"), str(w / "area"), str(w / "FILELIST.TXT"),
                                    "force"], SYSTEM_PATH),
            "reader floor": ([p("bench_floor"), *zips], SYSTEM_PATH),
            "list reading of ztag /F": ([p("bench_list_lookup"), str(w / "FILELIST.TXT"),
                                         *[Path(z).name for z in zips]], SYSTEM_PATH),
        })
        return runs

    def measure(self, source, name, repeat):
        times, memory = [], []
        for _ in range(repeat):
            work = self.fresh(source)
            command, path = self.commands(work)[name]
            seconds, kib = timed(command, work, path)
            times.append(seconds)
            memory.append(kib)
            shutil.rmtree(work)
        return statistics.median(times), max(memory)

    def builds(self):
        """(column name, build directory): this build first, then the baselines."""
        return [("this build", self.build)] + self.baselines

    def count_calls(self, source, n, fstype):
        """The system calls per archive of our four programs of each build, on fresh copies of `source`."""
        env = dict(os.environ, PATH=SYSTEM_PATH, LC_ALL="C", TZ="UTC")
        columns = {}
        for column, build in self.builds():
            columns[column] = {}
            for run in self.program_commands(Path("."), build):
                work = self.fresh(source)
                command, _ = self.program_commands(work, build)[run]
                columns[column][run] = bench_calls.counted_calls(command, work, env)
                shutil.rmtree(work)
        bench_calls.report_calls(n, fstype, columns)
        return columns

    def cold_and_warm(self, source, n, rounds, fstype):
        """ZLIST of each build over `source`'s area, cold and warm."""
        env = dict(os.environ, PATH=SYSTEM_PATH, LC_ALL="C", TZ="UTC")
        commands = {column: [self.program("zlist", build), str(source / "area"), os.devnull]
                    for column, build in self.builds()}
        # What a run reads besides its area is read back before each cold run by a listing of one archive.
        warm_up = source / "warm-up"
        if not warm_up.exists():
            make_area(warm_up, 1, member_kib=COUNTED_AREA_MEMBERS)
        results = bench_calls.cold_and_warm(commands, source, env, rounds, warm_up / "area")
        megabytes = sum(p.stat().st_size for p in (source / "area").iterdir()) / 1e6
        floor = bench_calls.disk_floor(source / "area", rounds)
        bench_calls.report_cold_and_warm(n, fstype, rounds, megabytes, results)
        bench_calls.report_disk_floor(floor)


def fstype_of(path):
    return subprocess.run(["df", "--output=fstype", str(path)], capture_output=True, text=True).stdout.split()[-1]


def check_outputs(bench, source, n):
    """The smoke test: every run produced what it should."""
    work = bench.fresh(source)
    p = bench.program
    for path in (SYSTEM_PATH, str(WRAPPERS) + ":" + SYSTEM_PATH):
        for f in ("out.lst", "out.txt"):
            (work / f).unlink(missing_ok=True)
        timed([p("zlist"), str(work / "area"), str(work / "out.lst")], work, path)
        entries = [l for l in (work / "out.lst").read_bytes().split(b"\r\n") if l[:1] not in (b" ", b"")]
        assert len(entries) == n, (path, len(entries))
        timed([p("zindent"), str(work / "area"), str(work / "out.txt")], work, path)
        names = [l for l in (work / "out.txt").read_bytes().split(b"\r\n") if l and not l.startswith(b"\t")]
        assert len(names) == n, (path, len(names))
    timed([p("ztag"), str(work / "area" / "*.ZIP"), str(work / "FILELIST.TXT"), "/F"], work)
    for archive in (work / "area").iterdir():
        with zipfile.ZipFile(archive) as z:
            assert z.comment and z.read("FILE_ID.DIZ") == z.comment, archive
    timed(["sh", str(BENCH / "sysop_zlist.sh"), str(work / "area"), str(work / "sysop.lst")], work)
    assert len([l for l in (work / "sysop.lst").read_bytes().split(b"\n") if l[:1] not in (b" ", b"")]) == n
    found = subprocess.run([p("bench_floor"), *sorted(str(x) for x in (work / "area").iterdir())],
                           capture_output=True, check=True)
    assert int(found.stdout) == n, found.stdout
    if not bench_calls.strace_missing():
        # The counting reads strace's summary: a total is found, and more calls than archives.
        calls = bench_calls.counted_calls([p("zlist"), str(work / "area"), os.devnull], work,
                                          dict(os.environ, PATH=SYSTEM_PATH, LC_ALL="C", TZ="UTC"))
        assert calls.get("total", 0) > n, calls
    shutil.rmtree(work)


def report(n, results, baselines=()):
    per = {name: seconds / n * 1000 for name, (seconds, _) in results.items()}
    print(f"\nN = {n:,} archives")
    print(f"{'run':<30}{'ms/archive':>11}{'total s':>9}{'peak RSS':>10}")
    for name, (seconds, kib) in results.items():
        print(f"{name:<30}{per[name]:>11.3f}{seconds:>9.2f}{kib / 1024:>8.1f}MiB")
    print("ratios (baseline time / ours):")
    pairs = [("zlist", "shell loop, list", "zlist, command form", "reader floor"),
             ("zindent", "shell loop, list", "zindent, command form", "reader floor"),
             ("ztag", "shell loop, tag", "ztag, command form", None),
             ("ztag /F", "shell loop, tag /F", "ztag /F, command form", None)]
    for ours, shell, command, floor in pairs:
        for suffix in [""] + [f" [{name}]" for name in baselines]:
            run = ours + suffix
            if run not in per:
                continue
            parts = [f"{run:<19}"]
            if shell in per:
                parts.append(f"shell loop {per[shell] / per[run]:6.1f}x")
            if command in per and not suffix:
                parts.append(f"command form {per[command] / per[run]:6.1f}x")
            if floor and floor in per:
                parts.append(f"ours / floor {per[run] / per[floor]:5.2f}")
            if suffix and ours in per:
                parts.append(f"this build / that build {per[ours] / per[run]:5.2f}")
            print("  " + "   ".join(parts))
    if "ztag /F" in per and "list reading of ztag /F" in per:
        share = per["list reading of ztag /F"] / per["ztag /F"]
        print(f"  ztag /F spends about {share:.0%} of its time reading the file list")


def baseline_argument(text):
    name, _, path = text.partition("=")
    if not name or not path:
        raise argparse.ArgumentTypeError("a baseline is NAME=BUILD-DIRECTORY")
    return name, path


def section_calls(bench, n, scratch):
    """The system calls per archive, on an area of its own on `scratch` (tmpfs by default)."""
    why = bench_calls.strace_missing()
    if why:
        print(f"\nSystem calls per archive: skipped, {why}")
        return
    where = Path(tempfile.mkdtemp(dir=scratch, prefix="ztools-calls-"))
    try:
        make_area(where / f"area-{n}", n, member_kib=COUNTED_AREA_MEMBERS)
        counter = Bench(bench.build, where, [(name, str(path)) for name, path in bench.baselines])
        counter.count_calls(where / f"area-{n}", n, fstype_of(where))
    finally:
        shutil.rmtree(where, ignore_errors=True)


def section_cold(bench, n, scratch, rounds):
    """ZLIST cold and warm, on an area kept on `scratch` (the disk) between runs of the benchmark."""
    why = bench_calls.can_drop_caches()
    if why:
        print(f"\nCold and warm listing: skipped, {why}")
        return
    source = Path(scratch) / f"cold-area-{n}"
    if not source.exists():
        make_area(source, n, member_kib=COUNTED_AREA_MEMBERS)
    bench.cold_and_warm(source, n, rounds, fstype_of(source))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sizes", type=int, nargs="*", default=[1000, 10000])
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--baseline-repeat", type=int, default=1)
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--baseline", type=baseline_argument, action="append", default=[],
                        help="NAME=BUILD: another build's programs run beside ours (repeated as ours are)")
    parser.add_argument("--scratch", default=None)
    parser.add_argument("--only", nargs="*", help="run only these runs")
    parser.add_argument("--calls", type=int, default=300, help="archives of the area the system calls are counted on "
                        "(0: none)")
    parser.add_argument("--calls-scratch", default="/dev/shm", help="where that area is made (tmpfs)")
    parser.add_argument("--cold", type=int, default=0, help="archives of the cold and warm listing (0: none)")
    parser.add_argument("--cold-scratch", default=None, help="a directory on the disk, kept for later runs")
    parser.add_argument("--cold-rounds", type=int, default=5)
    parser.add_argument("--smoke", action="store_true")
    args = parser.parse_args()
    scratch = Path(args.scratch or tempfile.mkdtemp(prefix="ztools-bench-"))
    scratch.mkdir(parents=True, exist_ok=True)
    bench = Bench(args.build, scratch, args.baseline)
    try:
        if args.smoke:
            source = scratch / "area-50"
            make_area(source, 50)
            check_outputs(bench, source, 50)
            print("1 passed, 0 failed: the benchmark's runs give the expected outputs")
            return
        print(f"ztools benchmark, {time.strftime('%Y-%m-%d')}, nproc {os.cpu_count()}, scratch on {fstype_of(scratch)}"
              + "".join(f"; {name} = {path}" for name, path in bench.baselines))
        for n in args.sizes:
            source = scratch / f"area-{n}"
            if not source.exists():
                make_area(source, n)
            results = {}
            for name in bench.commands(source):
                if args.only and name not in args.only:
                    continue
                ours = not ("shell" in name or "command" in name)
                results[name] = bench.measure(source, name, args.repeat if ours else args.baseline_repeat)
                print(f"  {name}: {results[name][0]:.2f} s", file=sys.stderr, flush=True)
            report(n, results, [name for name, _ in bench.baselines])
        if args.calls:
            section_calls(bench, args.calls, args.calls_scratch)
        if args.cold:
            if not args.cold_scratch:
                parser.error("--cold needs --cold-scratch, a directory on the disk")
            section_cold(bench, args.cold, args.cold_scratch, args.cold_rounds)
    finally:
        if not args.scratch:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
