#!/usr/bin/env python3
"""Benchmark of ZLIST, ZINDENT and ZTAG on synthetic file areas, beside a sysop's
shell loop with Info-ZIP, our own command form, and a floor on our own ZIP reader.

    python3 bench/run_bench.py [--sizes 1000 10000] [--repeat 3] [--build build]
    python3 bench/run_bench.py --smoke     # N = 50, checks the outputs only

Each run gets a fresh copy of the area; the median of the repeats is shown."""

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

ROOT = Path(__file__).resolve().parents[1]
BENCH = ROOT / "bench"
WRAPPERS = ROOT / "tests" / "e2e" / "wrappers"
SYSTEM_PATH = "/usr/local/bin:/usr/bin:/bin"
WORDS = ("file area shareware game utility modem terminal archive door board sysop upload "
         "caller message conference network protocol zmodem ansi graphics sound driver "
         "\x82dition fran\x87ais caf\x82 \xc4\xc4\xc4 \xcd\xcd \xb0\xb1\xb2 \xfe").split()
WHEN = (1994, 6, 7, 20, 15, 0)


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


def make_area(directory, n, seed=1994):
    """N archives (70% with a FILE_ID.DIZ) and a PCBoard list of them all, shuffled."""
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
                size = rng.randint(5 * 1024, 50 * 1024)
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
    env = dict(os.environ, PATH=path, LC_ALL="C", TZ="UTC")
    report = Path(tempfile.mkstemp(dir=cwd, prefix=".time-")[1])
    start = time.perf_counter()
    result = subprocess.run(["/usr/bin/time", "-o", str(report), "-f", "%M", *command], cwd=cwd, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    kib = int(report.read_text().split()[-1])
    report.unlink()
    if result.returncode != 0:
        raise RuntimeError(f"{command} ended with {result.returncode}: {result.stderr[:500]}")
    return elapsed, kib


class Bench:
    def __init__(self, build, scratch):
        self.build = Path(build).resolve()
        self.scratch = scratch

    def program(self, name):
        for sub in ("ztag", "listers", "bench"):
            if (self.build / sub / name).is_file():
                return str(self.build / sub / name)
        raise FileNotFoundError(name)

    def fresh(self, source):
        work = Path(tempfile.mkdtemp(dir=self.scratch))
        shutil.copytree(source / "area", work / "area")
        shutil.copy(source / "FILELIST.TXT", work / "FILELIST.TXT")
        return work

    def runs(self, area_dir):
        """name -> function(work) giving (seconds, KiB)."""
        p = self.program
        wrapped = str(WRAPPERS) + ":" + SYSTEM_PATH
        zips = lambda w: sorted(str(x) for x in (w / "area").glob("*.ZIP"))
        return {
            "zlist": lambda w: timed([p("zlist"), str(w / "area"), str(w / "out.lst")], w),
            "zindent": lambda w: timed([p("zindent"), str(w / "area"), str(w / "out.txt")], w),
            "ztag": lambda w: timed([p("ztag"), str(w / "area" / "*.ZIP"), str(w / "FILELIST.TXT")], w),
            "ztag /F": lambda w: timed([p("ztag"), str(w / "area" / "*.ZIP"), str(w / "FILELIST.TXT"), "/F"], w),
            "zlist, command form": lambda w: timed([p("zlist"), str(w / "area"), str(w / "out.lst")], w, wrapped),
            "zindent, command form": lambda w: timed([p("zindent"), str(w / "area"), str(w / "out.txt")], w,
                                                     wrapped),
            "ztag, command form": lambda w: timed([p("ztag"), str(w / "area" / "*.ZIP"), str(w / "FILELIST.TXT")],
                                                  w, wrapped),
            "ztag /F, command form": lambda w: timed([p("ztag"), str(w / "area" / "*.ZIP"),
                                                      str(w / "FILELIST.TXT"), "/F"], w, wrapped),
            "shell loop, list": lambda w: timed(["sh", str(BENCH / "sysop_zlist.sh"), str(w / "area"),
                                                 str(w / "out.lst")], w),
            "shell loop, tag": lambda w: timed(["sh", str(BENCH / "sysop_ztag.sh"), str(w / "area"),
                                                str(w / "FILELIST.TXT")], w),
            "shell loop, tag /F": lambda w: timed(["sh", str(BENCH / "sysop_ztag.sh"), str(w / "area"),
                                                   str(w / "FILELIST.TXT"), "force"], w),
            "reader floor": lambda w: timed([p("bench_floor"), *zips(w)], w),
            "list reading of ztag /F": lambda w: timed([p("bench_list_lookup"), str(w / "FILELIST.TXT"),
                                                        *[Path(z).name for z in zips(w)]], w),
        }

    def measure(self, source, name, run, repeat):
        times, memory = [], []
        for _ in range(repeat):
            work = self.fresh(source)
            seconds, kib = run(work)
            times.append(seconds)
            memory.append(kib)
            shutil.rmtree(work)
        return statistics.median(times), max(memory)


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
    shutil.rmtree(work)


def report(n, results):
    per = {name: seconds / n * 1000 for name, (seconds, _) in results.items()}
    print(f"\nN = {n:,} archives")
    print(f"{'run':<26}{'ms/archive':>11}{'total s':>9}{'peak RSS':>10}")
    for name, (seconds, kib) in results.items():
        print(f"{name:<26}{per[name]:>11.3f}{seconds:>9.2f}{kib / 1024:>8.1f}MiB")
    print("ratios (baseline time / ours):")
    pairs = [("zlist", "shell loop, list", "zlist, command form", "reader floor"),
             ("zindent", "shell loop, list", "zindent, command form", "reader floor"),
             ("ztag", "shell loop, tag", "ztag, command form", None),
             ("ztag /F", "shell loop, tag /F", "ztag /F, command form", None)]
    for ours, shell, command, floor in pairs:
        if ours not in per:
            continue
        parts = [f"{ours:<9}"]
        if shell in per:
            parts.append(f"shell loop {per[shell] / per[ours]:6.1f}x")
        if command in per:
            parts.append(f"command form {per[command] / per[ours]:6.1f}x")
        if floor and floor in per:
            parts.append(f"ours / floor {per[ours] / per[floor]:5.2f}")
        print("  " + "   ".join(parts))
    if "ztag /F" in per and "list reading of ztag /F" in per:
        share = per["list reading of ztag /F"] / per["ztag /F"]
        print(f"  ztag /F spends about {share:.0%} of its time reading the file list")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sizes", type=int, nargs="+", default=[1000, 10000])
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--baseline-repeat", type=int, default=1)
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--scratch", default=None)
    parser.add_argument("--only", nargs="*", help="run only these runs")
    parser.add_argument("--smoke", action="store_true")
    args = parser.parse_args()
    scratch = Path(args.scratch or tempfile.mkdtemp(prefix="ztools-bench-"))
    scratch.mkdir(parents=True, exist_ok=True)
    bench = Bench(args.build, scratch)
    try:
        if args.smoke:
            source = scratch / "area-50"
            make_area(source, 50)
            check_outputs(bench, source, 50)
            print("1 passed, 0 failed: the benchmark's runs give the expected outputs")
            return
        print(f"ztools benchmark, {time.strftime('%Y-%m-%d')}, nproc {os.cpu_count()}, scratch on "
              f"{subprocess.run(['df', '--output=fstype', str(scratch)], capture_output=True, text=True).stdout.split()[-1]}")
        for n in args.sizes:
            source = scratch / f"area-{n}"
            if not source.exists():
                make_area(source, n)
            results = {}
            for name, run in bench.runs(source).items():
                if args.only and name not in args.only:
                    continue
                ours = not ("shell" in name or "command" in name)
                results[name] = bench.measure(source, name, run, args.repeat if ours else args.baseline_repeat)
                print(f"  {name}: {results[name][0]:.2f} s", file=sys.stderr, flush=True)
            report(n, results)
    finally:
        if not args.scratch:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
