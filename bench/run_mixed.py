#!/usr/bin/env python3
"""Benchmark of listing a mixed BBS file area: ZLIST and ZINDENT beside the loop
a sysop would write over outside tools (unzip, arj, lhasa, nomarch, 7z), on an
area of ZIP, ARC/ARK, LZH/LHA, RAR, 7z and ARJ archives made by the real makers.

    python3 bench/run_mixed.py [--build build] [--files 20000] [--repeat 3]
    python3 bench/run_mixed.py --smoke     # 60 files, every format, checks the outputs

The area is made once under BUILD/bench-mixed/area-N and kept (its stamp.json
says it is complete); wall time, CPU time and peak resident memory of each run
are the medians of the repeats, each run in a new empty work directory."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import mixed_area
import mixed_loop
import mixed_outputs
import mixed_tools

ROOT = Path(__file__).resolve().parents[1]
REALDATA = ROOT.parent / "shared" / "realdata"
SYSTEM_PATH = "/usr/local/bin:/usr/bin:/bin"
SMOKE_FILES = 60
BASELINE = "baseline zlist"
BASELINE_ZIP = "baseline, ZIP only"
SEED = 1994
MIB = 1024


class Run:
    def __init__(self, wall, cpu, kib, output=b""):
        self.wall, self.cpu, self.kib, self.output = wall, cpu, kib, output


def measured(command, work, output):
    """One run in the empty directory WORK: wall seconds, CPU seconds (user
    and system, the children's included, from wait4) and peak resident KiB
    (from /usr/bin/time, whose own start is small: a child forked from Python
    would count Python's pages as its own); OUTPUT, beside WORK, is the file
    the run writes (standard output goes there when it is not an argument).
    Standard error and the time report go beside it too."""
    env = dict(os.environ, PATH=SYSTEM_PATH, LC_ALL="C", TZ="UTC")
    stdout_path = output if output.name == "loop.out" else os.devnull
    errors, memory = work.parent / "stderr.txt", work.parent / "time.txt"
    timed = ["/usr/bin/time", "-o", str(memory), "-f", "%M", *command]
    with open(stdout_path, "wb") as out, open(errors, "wb") as err:
        start = time.perf_counter()
        process = subprocess.Popen(timed, cwd=work, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.perf_counter() - start
        process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise RuntimeError(f"{command[:2]} ended with {process.returncode}: {errors.read_bytes()[:400]!r}")
    kib = int(memory.read_text().split()[-1])
    return Run(wall, usage.ru_utime + usage.ru_stime, kib, output.read_bytes())


def median_run(runs):
    return Run(statistics.median(r.wall for r in runs), statistics.median(r.cpu for r in runs),
               statistics.median(r.kib for r in runs), runs[-1].output)


class MixedBench:
    def __init__(self, build, cache, area, baseline=None):
        self.build = Path(build).resolve()
        self.baseline = Path(baseline).resolve() if baseline else None
        self.cache = Path(cache)
        self.area = area
        self.script = mixed_loop.write_script(self.cache / "sysop_mixed.sh")

    def program(self, name, build=None):
        build = build or self.build
        path = build / "listers" / name
        if not path.is_file():
            raise FileNotFoundError(f"{path}: build the programs first (cmake --build {build})")
        return str(path)

    def commands(self):
        """name -> (command given the output file, output file name); with a
        baseline build, its ZLIST over the area and over the ZIP subset too."""
        area, zips = str(self.area.path), str(self.area.path / "*.ZIP")
        # Each of ours beside its baseline, and the loop last: a run right after
        # the loop's 25,000 processes ends is slowed by what the system still
        # does for them, which would fall on one side only.
        commands = {"zlist": (lambda out: [self.program("zlist"), area, str(out)], "zlist.lst")}
        if self.baseline:
            commands[BASELINE] = (lambda out: [self.program("zlist", self.baseline), area, str(out)], "zlist.lst")
        commands["zlist, ZIP only"] = (lambda out: [self.program("zlist"), zips, str(out)], "zip.lst")
        if self.baseline:
            commands[BASELINE_ZIP] = (lambda out: [self.program("zlist", self.baseline), zips, str(out)], "zip.lst")
        commands["zindent"] = (lambda out: [self.program("zindent"), area, str(out)], "zindent.txt")
        commands["sysop loop"] = (lambda out: ["/bin/sh", str(self.script), area], "loop.out")
        return commands

    def measure_all(self, repeat):
        """Every run of commands(), the repeats taken in rounds (each run once
        per round), so that a change of the machine's load falls on all alike."""
        commands = self.commands()
        runs = {name: [] for name in commands}
        for _ in range(repeat):
            for name, (command, output) in commands.items():
                runs[name].append(self.measure_command(command, output, 1))
                print(f"  {name}: {runs[name][-1].wall:.2f} s", file=sys.stderr, flush=True)
        return {name: median_run(done) for name, done in runs.items()}

    def measure_format(self, fmt, repeat):
        """ZLIST and the loop over one format's archives, one run per extension
        it has, added up: name -> Run."""
        present = sorted({e["name"].rsplit(".", 1)[1].upper() for e in self.area.entries if e["format"] == fmt})
        area = str(self.area.path)
        runs = {"zlist": [], "sysop loop": []}
        for extension in present:
            runs["zlist"].append(self.measure_command(
                lambda out: [self.program("zlist"), str(self.area.path / f"*.{extension}"), str(out)], "fmt.lst",
                repeat))
            runs["sysop loop"].append(self.measure_command(
                lambda out: ["/bin/sh", str(self.script), area, mixed_loop.any_case_pattern(extension)], "loop.out",
                repeat))
        return {name: Run(sum(r.wall for r in rs), sum(r.cpu for r in rs), max(r.kib for r in rs))
                for name, rs in runs.items()}

    def measure_command(self, command, output, repeat):
        runs = []
        for _ in range(repeat):
            run_dir = Path(tempfile.mkdtemp(dir=self.cache, prefix="run-"))
            (run_dir / "work").mkdir()
            try:
                runs.append(measured(command(run_dir / output), run_dir / "work", run_dir / output))
            finally:
                shutil.rmtree(run_dir)
        return median_run(runs)


def found_by(name, run):
    read = mixed_outputs.zindent_descriptions if name == "zindent" else (
        mixed_outputs.loop_descriptions if name == "sysop loop" else mixed_outputs.zlist_descriptions)
    return read(run.output)


def describe_area(area):
    counts = {}
    for entry in area.entries:
        counts[entry["format"]] = counts.get(entry["format"], 0) + 1
    with_diz = sum(1 for e in area.entries if e["diz"] is not None)
    lower = sum(1 for e in area.entries if e["diz_name"] == "file_id.diz")
    parts = ", ".join(f"{fmt.upper()} {counts[fmt]:,}" for fmt in area.formats())
    print(f"area: {len(area.entries):,} files ({parts}); {with_diz:,} hold a FILE_ID.DIZ, {lower:,} of them "
          f"as file_id.diz")
    if area.rar_mode == "copied":
        print("RAR: no maker in Debian; copies of the same few real RAR files of shared/realdata/formats/rar "
              "under many names (they hold no FILE_ID.DIZ)")
    else:
        print("RAR: skipped (no maker in Debian and no real RAR files at hand); the blend is of the other formats")


def print_runs(area, results, found):
    """The table of the whole area's runs and the ZIP subset's."""
    n = len(area.entries)
    expected = area.descriptions()
    zips = [e for e in area.entries if e["format"] == "zip"]
    print(f"\n{'run':<20}{'files':>7}{'wall ms/file':>14}{'CPU ms/file':>13}{'peak RSS':>11}{'descriptions':>14}")
    for name, run in results.items():
        files = len(zips) if name.endswith("ZIP only") else n
        wanted = sum(1 for e in zips if e["diz"] is not None) if name.endswith("ZIP only") else len(expected)
        print(f"{name:<20}{files:>7,}{run.wall / files * 1000:>14.3f}{run.cpu / files * 1000:>13.3f}"
              f"{run.kib / MIB:>8.1f}MiB{mixed_outputs.found_count(found[name]):>7,} of {wanted:,}")
    loop, zlist = results["sysop loop"], results["zlist"]
    print(f"loop / zlist per file: {loop.wall / zlist.wall:.1f}x wall, {loop.cpu / zlist.cpu:.1f}x CPU "
          f"(target at least 20x); peak RSS zlist {zlist.kib / MIB:.1f} MiB, zindent "
          f"{results['zindent'].kib / MIB:.1f} MiB (target under 8 MiB)")
    if BASELINE in results:
        print(f"this build / baseline: {zlist.wall / results[BASELINE].wall:.2f} over the area, "
              f"{results['zlist, ZIP only'].wall / results[BASELINE_ZIP].wall:.2f} over the ZIP subset "
              f"(wall; 1 or less is no slower)")
    wrong = {name: mixed_outputs.wrong_descriptions(f, expected) for name, f in found.items()}
    if any(wrong.values()):
        print("descriptions not as stored: " + "; ".join(f"{k} {len(v)} ({', '.join(v[:3])})"
                                                      for k, v in wrong.items() if v))
    return wrong


def print_by_format(area, found, by_format):
    """Per format: the descriptions found, and ZLIST beside the loop on that format alone."""
    expected = area.descriptions()
    print("\nby format: the descriptions each run found; zlist and the loop over that format's archives alone")
    print(f"{'format':<8}{'files':>7}{'with DIZ':>10}{'found zlist':>13}{'found zindent':>15}{'found loop':>12}"
          f"{'zlist ms/file':>15}{'loop ms/file':>14}{'loop/zlist':>12}{'zlist RSS':>11}")
    for fmt in area.formats():
        names = [e["name"] for e in area.entries if e["format"] == fmt]
        cells = [sum(1 for x in names if found[k].get(x)) for k in ("zlist", "zindent", "sysop loop")]
        ours, theirs = by_format[fmt]["zlist"], by_format[fmt]["sysop loop"]
        print(f"{fmt.upper():<8}{len(names):>7,}{sum(1 for x in names if x in expected):>10,}"
              + "".join(f"{c:>{w},}" for c, w in zip(cells, (13, 15, 12)))
              + f"{ours.wall / len(names) * 1000:>15.3f}{theirs.wall / len(names) * 1000:>14.3f}"
              f"{theirs.wall / ours.wall:>11.1f}x{ours.kib / MIB:>8.1f}MiB")


def check(area, results, found, wrong):
    """The smoke test: every run lists what it should."""
    n = len(area.entries)
    expected = area.descriptions()
    zips = {e["name"] for e in area.entries if e["format"] == "zip"}
    problems = [f"{name} gave descriptions not as stored: {names[:5]}" for name, names in wrong.items() if names]
    for name in ("zlist", "zindent", "sysop loop"):
        if len(found[name]) != n:
            problems.append(f"{name} listed {len(found[name])} files of {n}")
    if {x for x, lines in found["sysop loop"].items() if lines} != set(expected):
        problems.append("the loop did not find every description")
    for name in ("zlist", "zindent"):
        missed = sorted(x for x in zips & set(expected) if not found[name].get(x))
        if missed:
            problems.append(f"{name} missed ZIP descriptions: {missed[:5]}")
    if {x for x, l in found["zlist"].items() if l} != {x for x, l in found["zindent"].items() if l}:
        problems.append("zlist and zindent found different descriptions")
    if set(found["zlist, ZIP only"]) != zips:
        problems.append("zlist over *.ZIP did not list exactly the ZIP archives")
    return problems


def skip_smoke(why):
    print(f"benchmark_mixed_smoke skipped: {why}")
    report_file = os.environ.get("ZTOOLS_SKIP_REPORT")
    if report_file:
        with open(report_file, "a", encoding="utf-8") as out:
            out.write(f"benchmark_mixed_smoke: {why}\n")
    sys.exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--files", type=int, default=20000)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--jobs", type=int, default=mixed_area.MAKER_PROCESSES,
                        help="maker processes (at most 6)")
    parser.add_argument("--cache", default=None, help="where the area is kept (default BUILD/bench-mixed)")
    parser.add_argument("--rar", choices=("copy", "skip"), default="copy",
                        help="copy real RAR files under many names, or leave RAR out")
    parser.add_argument("--seed", type=int, default=SEED)
    parser.add_argument("--baseline-build", default=None,
                        help="another build (today's main) whose zlist runs beside ours, in the same rounds")
    parser.add_argument("--smoke", action="store_true")
    args = parser.parse_args()
    if args.smoke:
        args.files, args.repeat = SMOKE_FILES, 1
    rar_files = mixed_tools.rar_sources(REALDATA) if args.rar == "copy" else []
    formats = [f for f, _ in mixed_area.BLEND if f != "rar" or rar_files]
    missing = mixed_tools.missing_tools(formats)
    if missing:
        if args.smoke:
            skip_smoke("missing " + ", ".join(missing))
        sys.exit("missing " + ", ".join(missing))
    cache = Path(args.cache or Path(args.build) / "bench-mixed").resolve()
    area = mixed_area.ensure_area(cache, args.files, args.seed, rar_files, args.jobs)
    bench = MixedBench(args.build, cache, area, args.baseline_build)
    fstype = subprocess.run(["df", "--output=fstype", str(area.path)], capture_output=True,
                            text=True).stdout.split()[-1]
    print(f"ztools mixed-area benchmark, {time.strftime('%Y-%m-%d')}, nproc {os.cpu_count()}, area on {fstype} "
          f"({area.path})")
    print(f"makers: {mixed_tools.versions(formats)}")
    describe_area(area)
    print(f"loop: {bench.script}; runs repeated {args.repeat} times, medians shown")
    results = bench.measure_all(args.repeat)
    found = {name: found_by(name, run) for name, run in results.items()}
    by_format = {fmt: bench.measure_format(fmt, args.repeat) for fmt in area.formats()}
    wrong = print_runs(area, results, found)
    print_by_format(area, found, by_format)
    if args.smoke:
        problems = check(area, results, found, wrong)
        if problems:
            print("\n".join(["", *problems]))
            print("0 passed, 1 failed: the mixed benchmark's runs")
            sys.exit(1)
        print("1 passed, 0 failed: the mixed benchmark's runs give the expected outputs")


if __name__ == "__main__":
    main()
