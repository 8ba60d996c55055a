"""Builds the mixed file area of the benchmark once and keeps it: N archives of
ZIP, ARC/ARK, LZH/LHA, RAR, 7z and ARJ, written by the real makers in parallel,
with a manifest of what each holds and a stamp that says it is complete.
Uses the makers of mixed_tools and the standard library only."""

import fcntl
import json
import multiprocessing
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import mixed_tools

# Bumped whenever what is made changes, so that an old cached area is made anew.
RECIPE_VERSION = 2
# The blend of formats, in percent of the area (see bench/README.md for why).
BLEND = (("zip", 45), ("arc", 20), ("lzh", 12), ("rar", 12), ("7z", 6), ("arj", 5))
# Extensions within a format, weighted: ARK beside ARC as on the 1994 CD (905 to 434).
EXTENSIONS = {"zip": (("ZIP", 1),), "arc": (("ARC", 905), ("ARK", 434)), "lzh": (("LZH", 3), ("LHA", 1)),
              "rar": (("RAR", 1),), "7z": (("7Z", 1),), "arj": (("ARJ", 1),)}
NO_DESCRIPTION_SHARE = 0.10
LOWER_CASE_DESCRIPTION_SHARE = 0.15
LOWER_CASE_NAME_SHARE = 0.03
MEMBERS_PER_ARCHIVE = (1, 5)
MEMBER_BYTES = (1024, 8 * 1024)
POOL_BYTES = 1 << 20
MAKER_PROCESSES = 6
# Archive dates over the 1990s; members a few days older than their archive.
FIRST_DATE = time.mktime((1990, 1, 1, 12, 0, 0, 0, 0, -1))
LAST_DATE = time.mktime((1999, 12, 31, 12, 0, 0, 0, 0, -1))

WORDS = ("file area shareware game utility modem terminal archive door board sysop upload caller message "
         "conference network protocol zmodem ansi graphics sound driver registered version fixes faster "
         "support players levels editor viewer menu system offline reader mail packets fonts printer "
         "\x82dition fran\x87ais caf\x82 \xc4\xc4\xc4 \xcd\xcd \xb0\xb1\xb2 \xfe \x9c \xe1").split()
TITLES = ("STARFALL", "QMODEM", "TELIX", "BOXMENU", "MAILRDR", "ANSIDRAW", "DOOMEDIT", "PKLITE", "FONTPAK",
          "SBMIDI", "GIFVIEW", "TRADEWAR", "LORDFIX", "QWKREAD", "DESQVIEW", "MODPLAY", "TAGLINE", "ARTPACK")
TEXT_MEMBERS = ("README.TXT", "ORDER.FRM", "MANUAL.DOC", "WHATSNEW.TXT", "LICENSE.TXT", "HISTORY.TXT",
                "VENDOR.DOC", "INSTALL.TXT")
BINARY_MEMBERS = ("SETUP.EXE", "PROG.EXE", "DATA.DAT", "FONT.FNT", "PIC.GIF", "SOUND.VOC", "CONFIG.CFG",
                  "LEVELS.DAT")


class Area:
    """A built area: its directory of archives and what each was made to hold."""

    def __init__(self, root, manifest, rar_mode):
        self.root = Path(root)
        self.path = self.root / "area"
        self.entries = manifest
        self.rar_mode = rar_mode

    def formats(self):
        return sorted({e["format"] for e in self.entries}, key=[f for f, _ in BLEND].index)

    def descriptions(self):
        """name -> the FILE_ID.DIZ's bytes, for the archives that hold one."""
        return {e["name"]: e["diz"].encode("latin-1") for e in self.entries if e["diz"] is not None}


def blend_counts(n, formats):
    """How many archives of each format make N, by largest remainder."""
    shares = [(f, p) for f, p in BLEND if f in formats]
    total = sum(p for _, p in shares)
    exact = [(f, n * p / total) for f, p in shares]
    counts = {f: int(x) for f, x in exact}
    rest = sorted(exact, key=lambda fx: fx[1] - int(fx[1]), reverse=True)
    for f, _ in rest[:n - sum(counts.values())]:
        counts[f] += 1
    return counts


def words_line(rng, limit=45):
    line = ""
    while True:
        word = rng.choice(WORDS)
        if len(line) + len(word) + 1 > limit:
            return line
        line = (line + " " + word).strip()


def description(rng, title):
    lines = [f"{title} v{rng.randint(1, 9)}.{rng.randint(0, 99):02d} - {words_line(rng, 30)}"]
    lines += [words_line(rng) for _ in range(rng.randint(1, 9))]
    return "".join(line + "\r\n" for line in lines)


def plan(n, seed, rar_files):
    """The recipe of every archive, in a fixed order for a seed."""
    rng = random.Random(seed)
    formats = [f for f, _ in BLEND if f != "rar" or rar_files]
    kinds = [f for f, count in blend_counts(n, formats).items() for _ in range(count)]
    rng.shuffle(kinds)
    recipes, seen = [], {}
    for i, fmt in enumerate(kinds):
        # The first archive of each format holds file_id.diz and the second
        # none, so that a small area has both cases of every format too.
        seen[fmt] = seen.get(fmt, 0) + 1
        title = rng.choice(TITLES)
        extensions, weights = zip(*EXTENSIONS[fmt])
        name = f"{title[:4]}{i:04X}.{rng.choices(extensions, weights)[0]}"
        if rng.random() < LOWER_CASE_NAME_SHARE:
            name = name.lower()
        date = rng.uniform(FIRST_DATE, LAST_DATE)
        recipe = {"name": name, "format": fmt, "date": date, "diz_name": None, "diz": None, "members": []}
        if fmt == "rar":
            recipe["source"] = str(rar_files[i % len(rar_files)])
        else:
            others = rng.sample(TEXT_MEMBERS + BINARY_MEMBERS, rng.randint(*MEMBERS_PER_ARCHIVE))
            recipe["members"] = [(m, m in TEXT_MEMBERS, rng.randrange(POOL_BYTES - MEMBER_BYTES[1]),
                                rng.randint(*MEMBER_BYTES)) for m in others]
            if seen[fmt] != 2 and rng.random() >= NO_DESCRIPTION_SHARE:
                lower = seen[fmt] == 1 or rng.random() < LOWER_CASE_DESCRIPTION_SHARE
                recipe["diz_name"] = "file_id.diz" if lower else "FILE_ID.DIZ"
                recipe["diz"] = description(rng, title)
                recipe["diz_at"] = rng.randint(0, len(others))
        recipes.append(recipe)
    return recipes


# --- the pools of member data, made once in each maker process

_pools = {}


def _make_pools(seed):
    rng = random.Random(seed * 7 + 1)
    text, length = [], 0
    while length < POOL_BYTES:
        word = rng.choice(WORDS)
        text.append(word + ("\r\n" if rng.random() < 0.12 else " "))
        length += len(text[-1])
    _pools["text"] = "".join(text).encode("latin-1")[:POOL_BYTES]
    # Bytes of a skewed distribution: what compresses about as well as a program does.
    weights = [1.0 / (1 + b) ** 1.1 for b in range(256)]
    _pools["binary"] = bytes(rng.choices(range(256), weights, k=POOL_BYTES))


def _maker_command(fmt, archive, names):
    program = mixed_tools.resolve(mixed_tools.MAKERS[fmt][0])
    return {"zip": [program, "-q", "-X", archive, *names],
            "arj": [program, "a", "-i", "-y", archive, *names],
            "lzh": [program, "aq", archive, *names],
            "arc": [program, "a", archive, *names],
            "7z": [program, "a", "-t7z", "-bso0", "-bsp0", "-y", archive, *names]}[fmt]


def make_one(job):
    """Writes one archive into the staging area; returns its name."""
    recipe, staging = job
    target = Path(staging) / "area" / recipe["name"]
    if recipe["format"] == "rar":
        shutil.copyfile(recipe["source"], target)
    else:
        work = Path(tempfile.mkdtemp(dir=staging, prefix="make-"))
        member_date = recipe["date"] - 3 * 86400
        names = []
        for name, is_text, offset, size in recipe["members"]:
            (work / name).write_bytes(_pools["text" if is_text else "binary"][offset:offset + size])
            names.append(name)
        if recipe["diz"] is not None:
            (work / recipe["diz_name"]).write_bytes(recipe["diz"].encode("latin-1"))
            names.insert(recipe["diz_at"], recipe["diz_name"])
        for name in names:
            os.utime(work / name, (member_date, member_date))
        archive = "OUT." + recipe["name"].rsplit(".", 1)[1]
        made = subprocess.run(_maker_command(recipe["format"], archive, names), cwd=work,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if made.returncode != 0 or not (work / archive).is_file():
            raise RuntimeError(f"{recipe['format']} maker failed on {recipe['name']}: {made.stderr[:300]!r}")
        os.replace(work / archive, target)
        shutil.rmtree(work)
    os.chmod(target, 0o644)
    os.utime(target, (recipe["date"], recipe["date"]))
    return recipe["name"]


def _stamp(n, seed, rar_files):
    return {"recipe": RECIPE_VERSION, "files": n, "seed": seed, "rar": "copied" if rar_files else "skipped",
            "rar_sources": [Path(p).name for p in rar_files]}


def _load(root, stamp):
    try:
        if json.loads((root / "stamp.json").read_text()) == stamp:
            return Area(root, json.loads((root / "manifest.json").read_text()), stamp["rar"])
    except (OSError, ValueError):
        pass
    return None


def ensure_area(cache, n, seed, rar_files, jobs=MAKER_PROCESSES, log=sys.stderr):
    """The area of N files under CACHE, made now unless a complete one of the
    same recipe is there (its stamp.json, written last, says so)."""
    cache = Path(cache)
    cache.mkdir(parents=True, exist_ok=True)
    root = cache / f"area-{n}"
    stamp = _stamp(n, seed, rar_files)
    area = _load(root, stamp)
    if area:
        return area
    with open(cache / ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        area = _load(root, stamp)
        if area:
            return area
        staging = cache / f"area-{n}.building"
        shutil.rmtree(staging, ignore_errors=True)
        shutil.rmtree(root, ignore_errors=True)
        (staging / "area").mkdir(parents=True)
        recipes = plan(n, seed, rar_files)
        start = time.perf_counter()
        jobs = max(1, min(jobs, MAKER_PROCESSES, os.cpu_count() or 1))
        with multiprocessing.Pool(jobs, initializer=_make_pools, initargs=(seed,)) as pool:
            for done, _ in enumerate(pool.imap_unordered(make_one, [(s, str(staging)) for s in recipes], 16), 1):
                if done % 2000 == 0:
                    print(f"  made {done:,} of {n:,} archives", file=log, flush=True)
        manifest = [{"name": s["name"], "format": s["format"], "diz_name": s["diz_name"], "diz": s["diz"]}
                    for s in recipes]
        (staging / "manifest.json").write_text(json.dumps(manifest))
        os.replace(staging, root)
        (root / "stamp.json").write_text(json.dumps(stamp))
        print(f"  area of {n:,} files made in {time.perf_counter() - start:.0f} s by {jobs} processes",
              file=log, flush=True)
        return Area(root, manifest, stamp["rar"])
