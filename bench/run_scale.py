#!/usr/bin/env python3
"""How ZTAG, ZLIST and ZINDENT scale: the runs a sysop repeats on large areas,
each beside its Info-ZIP baseline and our floor, measured in one run.

    python3 bench/run_scale.py [--sizes 1000 5000 20000] [--big-gib 2] [--members 65000]
                               [--build build] [--scratch DIR] [--no-xfs]

- ZTAG /F at each N with a list of N entries (time per archive should stay flat;
  ours and the floor run --repeat times, the median shown, the baselines once);
- a second ZTAG run over the area it has just tagged (nothing to change);
- ZLIST and ZINDENT at the largest N, with the bytes each reads per archive;
- one archive of many members and one of --big-gib GiB: the comment change, the
  add, and a run with nothing to change, on the scratch file system and, as
  root, on a small XFS file system made in a file and mounted through a loop
  device (where blocks can be shared instead of copied).

Baselines: bench/sysop_ztag.sh and bench/sysop_zlist.sh (unzip -p, zip, zip -z
per archive). Floors: bench_floor (our reader decoding each FILE_ID.DIZ into
memory) for the lists; bench_replace_floor (copy each archive into a new file,
flush, rename: what any safe replacement must do) for the changes."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile
from pathlib import Path

from run_bench import BENCH, SYSTEM_PATH, WHEN, make_area

ROOT = Path(__file__).resolve().parents[1]


class Run:
    def __init__(self, seconds, kib, read):
        self.seconds, self.kib, self.read = seconds, kib, read


def measured(command, cwd, path=SYSTEM_PATH, stdin=None, count_reads=False):
    """Seconds and peak resident KiB as /usr/bin/time reports them (the process
    tree's largest); with `count_reads`, also the bytes the program itself read,
    from a second run whose /proc/PID/io is read before it is reaped."""
    env = dict(os.environ, PATH=path, LC_ALL="C", TZ="UTC")
    report = Path(tempfile.mkstemp(dir=cwd, prefix=".time-")[1])
    # What an earlier step left unwritten is written now, not in the time of the next run.
    os.sync()
    start = time.perf_counter()
    result = subprocess.run(["/usr/bin/time", "-o", str(report), "-f", "%M", *command], cwd=cwd, env=env,
                            stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    kib = int(report.read_text().split()[-1])
    report.unlink()
    if result.returncode != 0:
        raise RuntimeError(f"{command[:3]} ended with {result.returncode}: {result.stderr[:400]}")
    read = 0
    if count_reads:
        process = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.waitid(os.P_PID, process.pid, os.WEXITED | os.WNOWAIT)
        for line in Path(f"/proc/{process.pid}/io").read_text().splitlines():
            if line.startswith("rchar:"):
                read = int(line.split()[1])
        process.wait()
    return Run(elapsed, kib, read)


class Scale:
    def __init__(self, build, scratch):
        self.build = Path(build).resolve()
        self.scratch = Path(scratch)

    def program(self, name):
        for sub in ("ztag", "listers", "bench"):
            if (self.build / sub / name).is_file():
                return str(self.build / sub / name)
        raise FileNotFoundError(name)

    def copy_of(self, source, into=None):
        work = Path(tempfile.mkdtemp(dir=into or self.scratch))
        shutil.copytree(source / "area", work / "area")
        shutil.copy(source / "FILELIST.TXT", work / "FILELIST.TXT")
        return work

    def zips(self, work):
        return sorted(str(p) for p in (work / "area").glob("*.ZIP"))

    # --- the runs, each on its own copy

    def ztag(self, work, *extra):
        return measured([self.program("ztag"), str(work / "area" / "*.ZIP"), str(work / "FILELIST.TXT"), *extra],
                        work)

    def sysop_tag(self, work, *extra):
        return measured(["sh", str(BENCH / "sysop_ztag.sh"), str(work / "area"), str(work / "FILELIST.TXT"),
                         *extra], work)

    def replace_floor(self, work):
        return measured([self.program("bench_replace_floor"), *self.zips(work)], work)

    def lister(self, work, name):
        return measured([self.program(name), str(work / "area"), str(work / f"{name}.out")], work, count_reads=True)

    def sysop_list(self, work):
        return measured(["sh", str(BENCH / "sysop_zlist.sh"), str(work / "area"), str(work / "sysop.out")], work)

    def list_floor(self, work):
        return measured([self.program("bench_floor"), *self.zips(work)], work, count_reads=True)


def per_archive_ms(run, n):
    return run.seconds / n * 1000


def line(name, run, n, with_read=False):
    text = f"  {name:<34}{per_archive_ms(run, n):>10.3f}{run.seconds:>9.2f}{run.kib / 1024:>8.1f}MiB"
    if with_read:
        text += f"{run.read / n / 1024:>10.1f}KiB"
    print(text, flush=True)


def median_run(runs):
    runs = sorted(runs, key=lambda run: run.seconds)
    middle = runs[len(runs) // 2]
    return Run(middle.seconds, max(run.kib for run in runs), middle.read)


def tag_runs(scale, sizes, repeat):
    print("\nZTAG /F over N archives with a list of N entries")
    print(f"  {'run':<34}{'ms/archive':>10}{'total s':>9}{'peak RSS':>11}")
    first = {}
    for n in sizes:
        source = scale.scratch / f"area-{n}"
        if not source.exists():
            make_area(source, n)
        tagged, again, again_forced, floors = [], [], [], []
        for _ in range(repeat):
            work = scale.copy_of(source)
            tagged.append(scale.ztag(work, "/F"))
            # The area it has just tagged, once more, with and without /F: nothing changes.
            again.append(scale.ztag(work))
            again_forced.append(scale.ztag(work, "/F"))
            shutil.rmtree(work)
            work = scale.copy_of(source)
            floors.append(scale.replace_floor(work))
            shutil.rmtree(work)
        runs = {"ztag /F": median_run(tagged), "ztag, second run": median_run(again),
                "ztag /F, second run": median_run(again_forced)}
        work = scale.copy_of(source)
        scale.ztag(work, "/F")
        runs["Info-ZIP loop, second run"] = scale.sysop_tag(work)
        shutil.rmtree(work)
        work = scale.copy_of(source)
        runs["Info-ZIP loop, tag /F"] = scale.sysop_tag(work, "force")
        shutil.rmtree(work)
        runs["floor: copy, flush, rename, flush dir"] = median_run(floors)
        print(f" N = {n:,}")
        for name, run in runs.items():
            line(name, run, n)
        first.setdefault("ztag /F", per_archive_ms(runs["ztag /F"], n))
        ratio_flat = per_archive_ms(runs["ztag /F"], n) / first["ztag /F"]
        print(f"  ztag /F per archive against the first N: {ratio_flat:.2f}x (target at most 1.3x)")
        print(f"  Info-ZIP loop / ztag /F: {runs['Info-ZIP loop, tag /F'].seconds / runs['ztag /F'].seconds:.1f}x;"
              f" ztag /F / floor: {runs['ztag /F'].seconds / runs['floor: copy, flush, rename, flush dir'].seconds:.2f}")
        print(f"  second run: Info-ZIP loop / ztag: "
              f"{runs['Info-ZIP loop, second run'].seconds / runs['ztag, second run'].seconds:.1f}x (target 30x);"
              f" with /F: {runs['Info-ZIP loop, second run'].seconds / runs['ztag /F, second run'].seconds:.1f}x")


def list_runs(scale, n):
    source = scale.scratch / f"area-{n}"
    if not source.exists():
        make_area(source, n)
    print(f"\nZLIST and ZINDENT over N = {n:,} archives")
    print(f"  {'run':<34}{'ms/archive':>10}{'total s':>9}{'peak RSS':>11}{'read/archive':>13}")
    work = scale.copy_of(source)
    runs = {"zlist": scale.lister(work, "zlist"), "zindent": scale.lister(work, "zindent"),
            "Info-ZIP loop (unzip -p)": scale.sysop_list(work), "floor: our reader": scale.list_floor(work)}
    sizes = sum(os.path.getsize(p) for p in scale.zips(work))
    shutil.rmtree(work)
    for name, run in runs.items():
        line(name, run, n, with_read=not name.startswith("Info-ZIP"))
    print(f"  archives average {sizes / n / 1024:.1f} KiB")
    for ours in ("zlist", "zindent"):
        print(f"  Info-ZIP loop / {ours}: {runs['Info-ZIP loop (unzip -p)'].seconds / runs[ours].seconds:.1f}x "
              f"(target 25x); {ours} / floor: {runs[ours].seconds / runs['floor: our reader'].seconds:.2f}")


def make_many_members(path, members):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for i in range(members):
            z.writestr(zipfile.ZipInfo(f"DIR{i // 1000:03d}/FILE{i:05d}.TXT", WHEN), f"member {i}\n" * 3)
        z.writestr(zipfile.ZipInfo("FILE_ID.DIZ", WHEN), b"Many members\r\n")


def make_big(path, gib):
    chunk = os.urandom(1 << 20)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED, allowZip64=True) as z:
        with z.open(zipfile.ZipInfo("DISK.IMG", WHEN), "w", force_zip64=True) as member:
            for _ in range(gib * 1024):
                member.write(chunk)
        z.writestr(zipfile.ZipInfo("FILE_ID.DIZ", WHEN), b"Big archive\r\n")


def big_runs(scale, where, label, members, gib):
    print(f"\nOne large archive on {label}")
    print(f"  {'run':<44}{'total s':>9}{'peak RSS':>11}")
    made = {}
    made["65k"] = where / "MANY.ZIP"
    make_many_members(made["65k"], members)
    made["big"] = where / "BIG.ZIP"
    make_big(made["big"], gib)
    for key, archive in made.items():
        title = f"{members:,} members" if key == "65k" else f"{gib} GiB"
        work = Path(tempfile.mkdtemp(dir=where))
        listing = work / "FILELIST.TXT"
        listing.write_bytes(f"{archive.name:<12} {1:>8}  06-07-94  From the list\r\n".encode())
        target = work / archive.name
        os.replace(archive, target)

        def timed_one(name, command):
            run = measured(command, work)
            print(f"  {title + ', ' + name:<44}{run.seconds:>9.2f}{run.kib / 1024:>8.1f}MiB", flush=True)
            return run

        ours_comment = timed_one("ztag, comment change", [scale.program("ztag"), str(target), str(listing)])
        timed_one("ztag, second run (nothing to change)", [scale.program("ztag"), str(target), str(listing)])
        ours_add = timed_one("ztag /F, add", [scale.program("ztag"), str(target), str(listing), "/F"])
        (work / "FILE_ID.DIZ").write_bytes(b"From the list\r\n")
        with open(work / "FILE_ID.DIZ", "rb") as diz:
            zip_comment = measured(["zip", "-q", "-z", str(target)], work, stdin=diz)
        print(f"  {title + ', zip -z':<44}{zip_comment.seconds:>9.2f}{zip_comment.kib / 1024:>8.1f}MiB")
        zip_add = measured(["zip", "-q", str(target), "FILE_ID.DIZ"], work)
        print(f"  {title + ', zip (add FILE_ID.DIZ)':<44}{zip_add.seconds:>9.2f}{zip_add.kib / 1024:>8.1f}MiB")
        floor = timed_one("floor: copy, flush, rename", [scale.program("bench_replace_floor"), str(target)])
        print(f"  zip -z / ztag comment: {zip_comment.seconds / ours_comment.seconds:.1f}x; "
              f"zip add / ztag /F add: {zip_add.seconds / ours_add.seconds:.1f}x; "
              f"ztag comment / floor: {ours_comment.seconds / floor.seconds:.2f}")
        shutil.rmtree(work)


def xfs_mount(scratch, gib):
    """A small XFS in a file, mounted through a loop device, or a reason why not."""
    if os.geteuid() != 0:
        return None, "not root"
    if not shutil.which("mkfs.xfs"):
        return None, "mkfs.xfs missing (Debian's xfsprogs)"
    image = scratch / "xfs.img"
    mount = scratch / "xfs"
    mount.mkdir(exist_ok=True)
    with open(image, "wb") as f:
        f.truncate((3 * gib + 2) << 30)
    if subprocess.run(["mkfs.xfs", "-q", "-f", "-m", "reflink=1", str(image)]).returncode != 0:
        return None, "mkfs.xfs failed"
    if subprocess.run(["mount", "-o", "loop", str(image), str(mount)]).returncode != 0:
        return None, "no loop device can be mounted here"
    return mount, None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sizes", type=int, nargs="+", default=[1000, 5000, 20000])
    parser.add_argument("--members", type=int, default=65000)
    parser.add_argument("--big-gib", type=int, default=2)
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--scratch", default=None)
    parser.add_argument("--no-xfs", action="store_true")
    parser.add_argument("--parts", nargs="*", default=["tag", "list", "big"])
    parser.add_argument("--repeat", type=int, default=3, help="runs of ours and of the floor (median); baselines once")
    args = parser.parse_args()
    scratch = Path(args.scratch or tempfile.mkdtemp(prefix="ztools-scale-"))
    scratch.mkdir(parents=True, exist_ok=True)
    scale = Scale(args.build, scratch)
    fstype = subprocess.run(["df", "--output=fstype", str(scratch)], capture_output=True, text=True).stdout.split()[-1]
    print(f"ztools scale benchmark, {time.strftime('%Y-%m-%d')}, nproc {os.cpu_count()}, scratch on {fstype}")
    mount = None
    try:
        if "tag" in args.parts:
            tag_runs(scale, args.sizes, args.repeat)
        if "list" in args.parts:
            list_runs(scale, max(args.sizes))
        if "big" in args.parts:
            big_dir = scratch / "big"
            big_dir.mkdir(exist_ok=True)
            big_runs(scale, big_dir, fstype, args.members, args.big_gib)
            if args.no_xfs:
                print("\nXFS: skipped (--no-xfs)")
            else:
                mount, why = xfs_mount(scratch, args.big_gib)
                if mount is None:
                    print(f"\nXFS: skipped, {why}")
                else:
                    big_runs(scale, mount, "XFS (loop device, reflink on)", args.members, args.big_gib)
    finally:
        if mount is not None:
            subprocess.run(["umount", "-l", str(mount)])
        if not args.scratch:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.path.insert(0, str(BENCH))
    main()
