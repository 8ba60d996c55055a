"""The system calls a run makes per archive, counted by strace (`-f -c`, the
run's whole process tree, its start included), and ZLIST's time over an area
with a cold page cache beside a warm one. Used by run_bench.py.

A cold round drops the page cache (as root: `sync`, then 3 into
/proc/sys/vm/drop_caches), lists an area of one archive elsewhere first, so
that what any run reads besides its area (the program and its libraries, the
directories along PATH, the user's state directory) is read back, and lists
the cold area; the warm runs
follow at once over the same files: the first after the cold one, and a
second, whose time is the warm time (the first still moves the pages the cold
run read into the cache's active list). The machine is shared: each figure is
the median of the rounds."""

import os
import re
import shutil
import statistics
import subprocess
import tempfile
import time
from pathlib import Path

DROP_CACHES = Path("/proc/sys/vm/drop_caches")
# A line of strace's summary: % time, seconds, usecs/call, calls, [errors,] the call's name.
SUMMARY_LINE = re.compile(r"^\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?(\w+)\s*$")


def strace_missing():
    """Why calls cannot be counted here, or None."""
    return None if shutil.which("strace") else "strace is not installed (Debian's strace)"


def counted_calls(command, cwd, env):
    """The calls of one run under `strace -f -c`: {name: count}, its 'total' among them."""
    with tempfile.NamedTemporaryFile(dir=cwd, prefix=".strace-", delete=False) as report:
        summary = Path(report.name)
    # The leak checker of a sanitized build cannot work under ptrace.
    env = dict(env, ASAN_OPTIONS=":".join(filter(None, [env.get("ASAN_OPTIONS", ""), "detect_leaks=0"])))
    result = subprocess.run(["strace", "-f", "-c", "-o", str(summary), *command], cwd=cwd, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    text = summary.read_text()
    summary.unlink()
    if result.returncode != 0:
        raise RuntimeError(f"{command[:2]} under strace ended with {result.returncode}: {result.stderr[:400]}")
    calls = {}
    for line in text.splitlines():
        match = SUMMARY_LINE.match(line)
        if match:
            calls[match.group(2)] = int(match.group(1))
    return calls


def largest_kinds(calls, n, how_many=6):
    """The kinds of call with the most calls, per archive: 'pread64 2.0, fstat 1.0'."""
    kinds = sorted(((count, name) for name, count in calls.items() if name != "total"), reverse=True)
    return ", ".join(f"{name} {count / n:.1f}" for count, name in kinds[:how_many])


def report_calls(n, fstype, columns):
    """`columns`: build name -> {run: calls}. One row per run, one column per build."""
    builds = list(columns)
    first = columns[builds[0]]
    print(f"\nSystem calls per archive (strace -f -c, the whole run counted), N = {n:,} on {fstype}")
    print(f"{'run':<10}" + "".join(f"{b:>14}" for b in builds) + "   largest kinds per archive, " + builds[0])
    for run in first:
        cells = "".join(f"{columns[b][run]['total'] / n:>14.1f}" if run in columns[b] else f"{'-':>14}"
                        for b in builds)
        print(f"{run:<10}{cells}   {largest_kinds(first[run], n)}")


def can_drop_caches():
    """Why the page cache cannot be dropped here, or None."""
    if os.geteuid() != 0:
        return "not root (dropping the page cache needs root)"
    if not os.access(DROP_CACHES, os.W_OK):
        return f"{DROP_CACHES} cannot be written"
    return None


def drop_caches():
    os.sync()
    DROP_CACHES.write_text("3\n")


def one_run(command, cwd, env):
    """Seconds and peak resident KiB (/usr/bin/time) of one run."""
    report = Path(tempfile.mkstemp(dir=cwd, prefix=".time-")[1])
    start = time.perf_counter()
    result = subprocess.run(["/usr/bin/time", "-o", str(report), "-f", "%M", *command], cwd=cwd, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    kib = int(report.read_text().split()[-1])
    report.unlink()
    if result.returncode != 0:
        raise RuntimeError(f"{command[:2]} ended with {result.returncode}: {result.stderr[:400]}")
    return seconds, kib


def cold_and_warm(commands, cwd, env, rounds, warm_up_area):
    """`commands`: build name -> the listing's argv, whose second item is the
    area. In each round every build runs cold (the cache dropped right
    before, and the same listing run over `warm_up_area` first), then warm
    twice; the medians of the rounds: build -> (cold s, first warm s, warm s, peak KiB)."""
    times = {name: ([], [], [], []) for name in commands}
    for _ in range(rounds):
        for name, command in commands.items():
            drop_caches()
            one_run([command[0], str(warm_up_area), *command[2:]], cwd, env)
            runs = [one_run(command, cwd, env) for _ in range(3)]
            for kept, (seconds, _) in zip(times[name], runs):
                kept.append(seconds)
            times[name][3].append(max(kib for _, kib in runs))
    return {name: (statistics.median(c), statistics.median(w1), statistics.median(w), max(k))
            for name, (c, w1, w, k) in times.items()}


# The bytes at an archive's end that ZLIST reads first (zip::first_tail_read).
FIRST_TAIL_READ = 8192 + 22


def disk_floor(area, rounds):
    """What the disk itself takes to give the ends ZLIST reads: the area's
    files opened and stated first (their inodes read), the cache dropped
    before that, then every file's end asked of the disk at once
    (POSIX_FADV_WILLNEED) and read, timed; beside the same reads warm. No
    reader can list the area cold faster than the first. Medians of the
    rounds: (cold s, warm s)."""
    paths = sorted(p for p in Path(area).iterdir() if p.is_file())
    cold, warm = [], []
    for _ in range(rounds):
        drop_caches()
        files = [os.open(p, os.O_RDONLY) for p in paths]
        try:
            ends = [max(0, os.fstat(f).st_size - FIRST_TAIL_READ) for f in files]
            for timed in (cold, warm):
                start = time.perf_counter()
                if timed is cold:
                    for f, end in zip(files, ends):
                        os.posix_fadvise(f, end, FIRST_TAIL_READ, os.POSIX_FADV_WILLNEED)
                for f, end in zip(files, ends):
                    os.pread(f, FIRST_TAIL_READ, end)
                timed.append(time.perf_counter() - start)
        finally:
            for f in files:
                os.close(f)
    return statistics.median(cold), statistics.median(warm)


def report_disk_floor(floor):
    cold, warm = floor
    print(f"{'disk floor':<14}{cold:>9.3f}{'':>12}{warm:>9.3f}{cold / warm:>10.2f}x"
          "   (the ends alone, the files open, all asked of the disk at once; read from Python)")


def report_cold_and_warm(n, fstype, rounds, megabytes, results):
    print(f"\nZLIST over N = {n:,} archives ({megabytes:,.0f} MB) on {fstype}, to /dev/null: the page cache dropped "
          f"before each cold run (then an area of one archive listed), two warm runs right after; medians of {rounds} rounds")
    print(f"{'build':<14}{'cold s':>9}{'1st warm s':>12}{'warm s':>9}{'cold/warm':>11}{'peak RSS':>11}")
    for name, (cold, first, warm, kib) in results.items():
        print(f"{name:<14}{cold:>9.3f}{first:>12.3f}{warm:>9.3f}{cold / warm:>10.2f}x{kib / 1024:>8.1f}MiB")
    names = list(results)
    for other in names[1:]:
        print(f"  {names[0]} / {other}: cold {results[names[0]][0] / results[other][0]:.2f}, "
              f"warm {results[names[0]][2] / results[other][2]:.2f} (1 or less is no slower)")
