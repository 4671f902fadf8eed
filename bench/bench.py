#!/usr/bin/env python3
"""Times tvk against cat and GNU tar on the same files, in one run.

Builds a corpus in a temporary folder (large files of random bytes and many
small ones). Before every timed run it prepares the run's output folder, runs
sync so that no writeback of an earlier run lands on this one, and warms the
page cache by reading the run's inputs. It runs each pair on its own: one
round of both sides that is not timed, then the timed rounds, tvk and its peer
taking turns to go first; it prints the medians, the ratio tvk/peer and the
peak memory (maximum resident set size) of every run. The untimed round takes
the cost that the other pairs' work leaves to the first large write after it:
on these machines that write ran four to six times slower, whichever program
made it, and with the pairs interleaved across each other that cost fell on
one side of a pair in most rounds.

Creating is timed twice: into a new target, and over an existing target of
the same size. Over an existing target tvk puts the new file's data on the
disk before it renames it over the old one, so that a crash leaves the old
file or the whole new one; its fair peer is the shell's durable replace,
`cat SOURCES > tmp && sync -d tmp && mv tmp TARGET`, and it is also shown
against plain `cat` (truncating in place, no flush), tar, and tvk itself into
a new target, which together say what the flush costs.

--folder puts the corpus on another file system (a loop image of XFS or
btrfs, say), so that the rows can be compared across file systems.
"""

import argparse
import contextlib
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

MIB = 1024 * 1024


def run(argv, cwd=None, stdout=subprocess.DEVNULL):
    """Runs argv, returning (seconds, peak RSS in KiB).

    GNU time starts the command, so that the peak that it reports is the
    command's own and not that of this Python process before exec.
    """
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + argv, cwd=cwd,
                              stdout=stdout, stderr=subprocess.PIPE)
        seconds = time.perf_counter() - start
        if proc.returncode != 0:
            sys.exit(f"bench: {' '.join(argv)} failed ({proc.returncode}): "
                     f"{proc.stderr.decode(errors='replace').strip()}")
        return seconds, int(report.read().split()[-1])


def run_own_time(argv, cwd=None):
    """Runs a program that prints its own time in seconds as its last line
    (bench/window_job), returning (seconds, peak RSS in KiB)."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    with tempfile.NamedTemporaryFile("r") as report:
        proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + argv, cwd=cwd,
                              env=env, capture_output=True)
        if proc.returncode != 0:
            sys.exit(f"bench: {' '.join(argv)} failed ({proc.returncode}): "
                     f"{proc.stderr.decode(errors='replace').strip()}")
        return float(proc.stdout.split()[-1]), int(report.read().split()[-1])


def warm(paths):
    """Reads every file once so that the timed run finds them in the cache."""
    for path in paths:
        with open(path, "rb") as f:
            while f.read(8 * MIB):
                pass


def make_corpus(folder, count, size):
    os.makedirs(folder)
    names = []
    for i in range(count):
        name = f"f{i:03d}.bin"
        with open(os.path.join(folder, name), "wb") as f:
            left = size
            while left:
                n = min(left, 8 * MIB)
                f.write(os.urandom(n))
                left -= n
        names.append(name)
    return names


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)


class Pair:
    """tvk and its peer on the same work.

    before(who), when given, prepares the output of the next run of "tvk" or
    "peer" before it is timed.
    """

    def __init__(self, title, tvk, peer, peer_name, inputs, before=None):
        self.title, self.tvk, self.peer, self.peer_name = title, tvk, peer, peer_name
        self.inputs, self.before = inputs, before
        self.reps = None  # the run's own count where None
        self.times = {"tvk": [], "peer": []}
        self.rss = {"tvk": [], "peer": []}

    def once(self, rep, timed=True):
        order = ["tvk", "peer"] if rep % 2 == 0 else ["peer", "tvk"]
        for who in order:
            if self.before:
                self.before(who)
            os.sync()
            warm(self.inputs)
            seconds, rss = (self.tvk if who == "tvk" else self.peer)()
            if timed:
                self.times[who].append(seconds)
                self.rss[who].append(rss)

    def measure(self, reps):
        self.once(0, timed=False)
        for rep in range(reps):
            self.once(rep)

    def row(self):
        t, p = statistics.median(self.times["tvk"]), statistics.median(self.times["peer"])
        return (f"| {self.title} | {self.peer_name} | {t * 1000:.1f} | {p * 1000:.1f} | "
                f"{t / p:.2f} | {max(self.rss['tvk']) / 1024:.1f} | "
                f"{max(self.rss['peer']) / 1024:.1f} |")


def pairs_for(label, work, src, names, tvk, only=None):
    files = [os.path.join(src, n) for n in names]
    out = os.path.join(work, "out")
    archive_tvk = os.path.join(work, f"{label}.tvk")
    archive_tar = os.path.join(work, f"{label}.tar")
    # The archives that the reading pairs use.
    run([tvk, "create", archive_tvk] + names, cwd=src)
    run(["tar", "-b", "2048", "-cf", archive_tar] + names, cwd=src)
    last = str(len(names))
    targets = {"tvk": os.path.join(out, "a.tvk"), "cat": os.path.join(out, "cat.out"),
               "tar": os.path.join(out, "a.tar")}
    # A target already in place holds a packed file of the same work.
    previous = {"tvk": archive_tvk, "cat": archive_tvk, "tar": archive_tar}

    def clear_out(who=None):
        fresh(out)

    def existing(peer):
        def before(who):
            fresh(out)
            name = "tvk" if who == "tvk" else peer
            shutil.copyfile(previous[name], targets[name])
        return before

    def create_tvk():
        return run([tvk, "create", targets["tvk"]] + names, cwd=src)

    def shell_cat():
        # As the shell's "cat FILE... > target" opens it: truncated in place.
        with open(targets["cat"], "wb") as sink:
            return run(["cat"] + files, stdout=sink)

    def durable_cat():
        # The shell's durable replace, in one timed process.
        script = 'cat "$@" > "$T.tmp" && sync -d "$T.tmp" && mv "$T.tmp" "$T"'
        return run(["env", f"T={targets['cat']}", "sh", "-c", script, "sh"] + files)

    def create_tar():
        return run(["tar", "-b", "2048", "-cf", targets["tar"]] + names, cwd=src)

    def synced_cat():
        # A new file that is on the disk before the command ends, as tvk's.
        script = 'cat "$@" > "$T" && sync -f "$T"'
        return run(["env", f"T={targets['cat']}", "sh", "-c", script, "sh"] + files)

    def synced_tar_extract():
        # Unpacked files on the disk, names and all, before the command ends.
        script = 'tar -b 2048 -xf "$1" -C "$2" && sync -f "$2"'
        return run(["sh", "-c", script, "sh", archive_tar, out])

    pairs = [
        Pair(f"{label}: create new", create_tvk, shell_cat, "cat", files, clear_out),
        Pair(f"{label}: create new", create_tvk, create_tar, "tar -b 2048 -cf", files, clear_out),
        Pair(f"{label}: create new", create_tvk, synced_cat, "cat && sync -f", files, clear_out),
        Pair(f"{label}: create over existing", create_tvk, durable_cat,
             "cat > tmp && sync -d tmp && mv", files, existing("cat")),
        Pair(f"{label}: create over existing", create_tvk, shell_cat, "cat", files,
             existing("cat")),
        Pair(f"{label}: create over existing", create_tvk, create_tvk, "tvk create new", files,
             lambda who: existing("cat")(who) if who == "tvk" else fresh(out)),
        Pair(f"{label}: create over existing", create_tvk, create_tar, "tar -b 2048 -cf", files,
             existing("tar")),
        Pair(f"{label}: extract all", lambda: run([tvk, "extract", "-C", out, archive_tvk]),
             lambda: run(["tar", "-b", "2048", "-xf", archive_tar, "-C", out]),
             "tar -b 2048 -xf", [archive_tvk, archive_tar], clear_out),
        Pair(f"{label}: extract all", lambda: run([tvk, "extract", "-C", out, archive_tvk]),
             synced_tar_extract, "tar -b 2048 -xf && sync -f", [archive_tvk, archive_tar],
             clear_out),
        Pair(f"{label}: extract last", lambda: run([tvk, "extract", "-C", out, archive_tvk, last]),
             lambda: run(["tar", "-b", "2048", "-xf", archive_tar, "-C", out, names[-1]]),
             "tar -b 2048 -xf member", [archive_tvk, archive_tar], clear_out),
        Pair(f"{label}: list", lambda: run([tvk, "list", archive_tvk]),
             lambda: run(["tar", "-tf", archive_tar]), "tar -tf", [archive_tvk, archive_tar]),
    ]
    return [p for p in pairs if only is None or (p.title, p.peer_name) in only]


def window_pairs(work, src, names, tvk, window_job):
    """The window's Create and Cut all, through the real Qt window offscreen
    with its progress dialog shown, against tvk on the same files. The
    window's time runs from the click on the button to the closing message;
    tvk's is its whole process."""
    files = [os.path.join(src, n) for n in names]
    out = os.path.join(work, "out")
    archive = os.path.join(work, "window.tvk")
    run([tvk, "create", archive] + names, cwd=src)
    target = os.path.join(out, "a.tvk")

    def clear_out(who=None):
        fresh(out)

    label = f"window: {len(names)} x {os.path.getsize(files[0]) // MIB} MiB"
    return [
        Pair(f"{label}, Create", lambda: run_own_time([window_job, "create", target] + files),
             lambda: run([tvk, "create", target] + names, cwd=src), "tvk create", files,
             clear_out),
        Pair(f"{label}, Cut all", lambda: run_own_time([window_job, "cut", archive, out]),
             lambda: run([tvk, "extract", "-C", out, archive]), "tvk extract", [archive],
             clear_out),
    ]


def start_up_row(tvk, runs):
    """Process start-up: tvk --version against tar --version, timed by
    hyperfine with no shell in between (-N), as medians of many runs."""
    with tempfile.NamedTemporaryFile("r", suffix=".json") as report:
        subprocess.run(["hyperfine", "-N", "--runs", str(runs), "--warmup", "20",
                        "--export-json", report.name, f"{tvk} --version", "tar --version"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        results = json.load(report)["results"]
    t, p = results[0]["median"], results[1]["median"]
    rss_tvk, rss_tar = run([tvk, "--version"])[1], run(["tar", "--version"])[1]
    return (f"| start-up: --version ({runs} runs) | tar --version | {t * 1000:.1f} | "
            f"{p * 1000:.1f} | {t / p:.2f} | {rss_tvk / 1024:.1f} | {rss_tar / 1024:.1f} |")


# Where the kernel reports free pages to the hypervisor (virtio-balloon free
# page reporting) and lets them be held: how long a freed page stays with this
# machine before it is reported, and how much may wait so. A reported page is
# taken back by the host, and the next program that is given it waits while
# the host maps it again.
PAGE_REPORTING = "/sys/module/page_reporting/parameters"


@contextlib.contextmanager
def freed_pages_held(ms):
    """Holds freed pages from the hypervisor for ms milliseconds, however
    many, while the benchmark runs, and puts the settings back afterwards;
    yields what the header says of it.

    Every run frees the outputs of the one before. Where the kernel reports
    those pages to the host at once, the next large write lands on pages that
    the host must map again: with the reporting left as it was, Cut all of two
    files of 1 GiB through the window took from 0.3 to 3.0 seconds from one
    run to the next on these machines, and tvk extract of them from 0.32 to
    1.39; with freed pages held, from 0.31 to 0.40 for both. A
    desktop or a machine of its own reports nothing, so the benchmark holds
    the pages as such a machine would. Unpacking an entry of 2 GiB, which
    frees more than the 1 GiB that may wait by default, needs the second
    setting too.
    """
    if ms <= 0:
        yield "free page reporting left as it was"
        return
    memory_mib = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") // MIB
    wanted = {"min_free_ms": str(ms), "max_waiting_mib": str(memory_mib)}
    before = {}
    try:
        for name, value in wanted.items():
            path = os.path.join(PAGE_REPORTING, name)
            with open(path) as f:
                old = f.read().strip()
            with open(path, "w") as f:
                f.write(value)
            before[name] = old
    except OSError:
        restore(before)
        yield "no free page reporting to hold"
        return
    try:
        yield f"freed pages held from the host for {ms} ms"
    finally:
        restore(before)


def restore(settings):
    for name, value in settings.items():
        with open(os.path.join(PAGE_REPORTING, name), "w") as f:
            f.write(value)


def file_system(folder):
    """The type of the file system that holds folder, as findmnt names it."""
    proc = subprocess.run(["findmnt", "-n", "-o", "FSTYPE", "--target", folder],
                          capture_output=True, text=True)
    return proc.stdout.strip() or "unknown file system"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--tvk", default=os.path.join(here, "..", "build", "bin", "tvk"))
    parser.add_argument("--large-mib", type=int, default=128, help="size of each large file")
    parser.add_argument("--large-count", type=int, default=4)
    parser.add_argument("--small-kib", type=int, default=64)
    parser.add_argument("--small-count", type=int, default=200)
    parser.add_argument("--reps", type=int, default=7)
    parser.add_argument("--window-job", default=None,
                        help="bench/window_job, built with `cmake --build build --target "
                             "window_job`: adds the window's rows")
    parser.add_argument("--window-mib", type=int, default=1024,
                        help="size of each of the two files of the window's rows")
    parser.add_argument("--window-reps", type=int, default=15,
                        help="timed runs of each side of the window's rows, which vary more "
                             "than the others from run to run")
    parser.add_argument("--largest", action="store_true",
                        help="add rows for one entry of 2 GiB less 1 byte (needs 9 GiB free)")
    parser.add_argument("--start-runs", type=int, default=300,
                        help="runs of the start-up row (hyperfine; 0 leaves it out)")
    parser.add_argument("--folder", "--dir", dest="folder", default=None,
                        help="folder to make the corpus in, on the file system to measure "
                             "(default: the system's temporary folder)")
    parser.add_argument("--rows", action="append", default=None, metavar="TEXT",
                        help="time only the rows whose \"work | peer\" holds TEXT (repeatable)")
    parser.add_argument("--hold-freed-pages", type=int, default=10000, metavar="MS",
                        help="keep freed pages from the hypervisor for MS milliseconds while "
                             "the benchmark runs, where the kernel reports free pages to it "
                             "(as root; 0 leaves the setting as it is)")
    args = parser.parse_args()
    tvk = os.path.abspath(args.tvk)

    with freed_pages_held(args.hold_freed_pages) as host:
        bench(args, tvk, host)


def bench(args, tvk, host):
    work = tempfile.mkdtemp(prefix="tvk-bench-", dir=args.folder)
    try:
        large = make_corpus(os.path.join(work, "large"), args.large_count, args.large_mib * MIB)
        small = make_corpus(os.path.join(work, "small"), args.small_count, args.small_kib * 1024)
        pairs = (pairs_for("large", work, os.path.join(work, "large"), large, tvk) +
                 pairs_for("small", work, os.path.join(work, "small"), small, tvk))
        if args.largest:
            largest = make_corpus(os.path.join(work, "largest"), 1, 2 ** 31 - 1)
            rows = {("largest: create new", "tar -b 2048 -cf"),
                    ("largest: extract all", "tar -b 2048 -xf")}
            pairs += pairs_for("largest", work, os.path.join(work, "largest"), largest, tvk, rows)
        if args.window_job:
            window = make_corpus(os.path.join(work, "window"), 2, args.window_mib * MIB)
            for pair in window_pairs(work, os.path.join(work, "window"), window, tvk,
                                     os.path.abspath(args.window_job)):
                pair.reps = args.window_reps
                pairs.append(pair)
        if args.rows:
            pairs = [p for p in pairs if any(t in f"{p.title} | {p.peer_name}" for t in args.rows)]
        for pair in pairs:
            pair.measure(pair.reps or args.reps)
        print(f"{time.strftime('%Y-%m-%d')}, {os.cpu_count()} cores, "
              f"{os.sysconf('SC_PAGE_SIZE') * os.sysconf('SC_PHYS_PAGES') // (1024 ** 3)} GiB, "
              f"{platform.system()} {platform.release()}, {file_system(work)}; large: {args.large_count} x "
              f"{args.large_mib} MiB, small: {args.small_count} x {args.small_kib} KiB; "
              f"medians of {args.reps} runs of each side"
              f"{f' ({args.window_reps} in the window rows)' if args.window_job else ''} "
              f"after an untimed round, turns taken, warm cache, sync before each run; {host}")
        print()
        print("| work | peer | tvk ms | peer ms | tvk/peer | tvk peak MiB | peer peak MiB |")
        print("|---|---|---|---|---|---|---|")
        if args.start_runs:
            print(start_up_row(tvk, args.start_runs))
        for pair in pairs:
            print(pair.row())
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
