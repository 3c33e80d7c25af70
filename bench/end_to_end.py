"""yenc as a user runs it, beside what the user would run instead, in one run.

Every round runs each command once, in turn, so that a slow moment of a shared
machine falls on all of them alike; each command's median round counts. The
sources are in the page cache; every file a command writes is new (ext4
flushes a file that is truncated and written again at its close), and is
removed before the next command runs.

    end_to_end.py YENC KERNEL_BENCH WORK_DIR MIB ROUNDS PNG

Prints the throughput of each command (MB/s of source bytes), the ratios that
the goals name, and the peak resident memory of yenc, also for a file of
16 MiB cut into millions of parts; then yenc -t and -d of the file's set of
768,000-byte parts beside cat of the set into one new file and a sabyenc3
script that decodes and writes it; draws the throughput table into PNG. Each
round also runs KERNEL_BENCH (yenc_kernel_bench) over 1 MiB and over 64 MiB,
so that yenc -c is set beside the best encoding pass alone on random bytes,
in the caches and in memory as the file's bytes are. A command's messages
are shown only when it fails (yenc warns of parts too large for SABnzbd).
Run with Debian's /usr/bin/python3, which has python3-sabyenc.
"""

import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PEER = os.path.join(HERE, "peer_sabyenc_files.py")
DECODING_PEER = os.path.join(HERE, "peer_sabyenc_decode.py")
JOBS = 8
# yenc's default -j: one encoder object per processor.
PROCESSORS = len(os.sched_getaffinity(0))


def make_source(path, size):
    with open(path, "wb") as out:
        left = size
        while left:
            piece = os.urandom(min(left, 1 << 20))
            out.write(piece)
            left -= len(piece)


def read_through(paths):
    """Puts the files in the page cache."""
    for path in paths:
        with open(path, "rb", buffering=0) as data:
            while data.read(1 << 20):
                pass


class Command:
    """One command of the table: how to run it, and the folder it writes into.
    GNU time takes the peak resident memory: a child of this interpreter would
    inherit the interpreter's own peak in its count."""

    def __init__(self, label, argv, writes_into=None, jobs=1, runs=1):
        self.label = label
        self.argv = argv
        self.writes_into = writes_into
        # The peak resident memory allowed: 16 MiB for one job, and 4 MiB more for each worker of several.
        self.peak_goal_kib = (16 + (4 * jobs if jobs > 1 else 0)) << 10
        # Runs in a row in each round, of which the fastest counts: a
        # command that is slow the first time (dd faulting in its fresh
        # buffer) is measured as it runs once it is warm.
        self.runs = runs
        self.seconds = []
        self.peak_kib = 0

    def clear(self):
        if self.writes_into:
            shutil.rmtree(self.writes_into, ignore_errors=True)
            os.makedirs(self.writes_into)

    def run(self, peak_file):
        fastest = None
        for _ in range(self.runs):
            self.clear()
            os.sync()  # what earlier commands wrote is on disk before this one starts
            start = time.perf_counter()
            result = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak_file] + self.argv,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
            seconds = time.perf_counter() - start
            fastest = seconds if fastest is None else min(fastest, seconds)
            if result.returncode != 0:
                sys.stderr.buffer.write(result.stderr)
                sys.exit(f"{self.label}: exit status {result.returncode}")
            with open(peak_file) as peak:
                self.peak_kib = max(self.peak_kib, int(peak.read().split()[-1]))
            self.clear()
        self.seconds.append(fastest)

    def rate(self, size):
        return size / statistics.median(self.seconds) / 1e6


class KernelPass:
    """The best encoding pass alone, as yenc_kernel_bench measures it over
    MIB of random bytes (1: in the caches; 64: in memory), into a sink that
    discards: what the encoding thread could reach if it did nothing else.
    The first round runs every variant, the others the best one of the first."""

    def __init__(self, kernel_bench, mebibytes):
        self.kernel_bench = kernel_bench
        self.mebibytes = mebibytes
        self.variant = None
        self.rates = []

    def run(self):
        argv = [self.kernel_bench, str(self.mebibytes)] + ([self.variant] if self.variant else [])
        lines = subprocess.run(argv, stdout=subprocess.PIPE, text=True, check=True).stdout.splitlines()
        passes = [line.split(",") for line in lines if line.startswith("pass,")]
        best = max((row for row in passes if row[2] == "random"), key=lambda row: float(row[3]))
        self.variant = best[1]
        self.rates.append(float(best[3]))

    def rate(self):
        return statistics.median(self.rates)


def main():
    yenc, kernel_bench, work = sys.argv[1], sys.argv[2], sys.argv[3]
    mebibytes, rounds, png = int(sys.argv[4]), int(sys.argv[5]), sys.argv[6]
    python = sys.executable
    size = mebibytes << 20
    source = os.path.join(work, "source.bin")
    pieces = [os.path.join(work, f"piece{i}.bin") for i in range(JOBS)]
    make_source(source, size)
    with open(source, "rb") as whole:
        for piece in pieces:
            with open(piece, "wb") as out:
                for _ in range(size // JOBS >> 20):
                    out.write(whole.read(1 << 20))
    read_through([source] + pieces)
    peak_file = os.path.join(work, "peak.txt")

    out = os.path.join(work, "out")
    # A folder in memory (tmpfs) shows how the jobs scale where no disk sets the pace.
    memory = f"/dev/shm/yenc-bench-{os.getpid()}" if os.path.isdir("/dev/shm") else None
    commands = {
        "cat": Command("cat FILE > /dev/null", ["cat", source]),
        "yenc -c": Command("yenc -c FILE > /dev/null", [yenc, "-q", "-c", source]),
        "yenc -c parts -j 8": Command(f"yenc -c --part-size 768000 -j {JOBS} FILE", [yenc, "-q", "-c", "--part-size",
                                                                                      "768000", "-j", str(JOBS), source],
                                      jobs=JOBS),
        "sabyenc -c": Command("sabyenc3 script > /dev/null", [python, PEER, "--to-stdout", source]),
        "dd": Command("dd bs=1M conv=fsync, new file, warm", ["dd", f"if={source}", f"of={out}/copy.bin", "bs=1M",
                                                              "conv=fsync", "status=none"], out, runs=2),
        "yenc -o": Command("yenc -o DIR FILE", [yenc, "-q", "-o", out, source], out),
        "yenc parts": Command("yenc -o DIR --part-size 10M FILE", [yenc, "-q", "-o", out, "--part-size", "10M",
                                                                   source], out, jobs=PROCESSORS),
        "yenc -j 8": Command(f"yenc -j {JOBS} -o DIR, {JOBS} files", [yenc, "-q", "-j", str(JOBS), "-o", out] + pieces,
                             out, jobs=JOBS),
        "yenc -j 1": Command(f"yenc -j 1 -o DIR, {JOBS} files", [yenc, "-q", "-j", "1", "-o", out] + pieces, out),
        "sabyenc -j 8": Command(f"sabyenc3, {JOBS} threads, {JOBS} files", [python, PEER, out] + pieces, out),
    }
    if memory:
        commands["yenc -j 8 memory"] = Command(f"yenc -j {JOBS} -o /dev/shm, {JOBS} files",
                                               [yenc, "-q", "-j", str(JOBS), "-o", memory] + pieces, memory,
                                               jobs=JOBS)
        commands["yenc -j 1 memory"] = Command(f"yenc -j 1 -o /dev/shm, {JOBS} files",
                                               [yenc, "-q", "-j", "1", "-o", memory] + pieces, memory)
        for jobs in (JOBS, 1):
            commands[f"yenc parts -j {jobs} memory"] = Command(
                f"yenc -o /dev/shm --part-size 1M -j {jobs} FILE",
                [yenc, "-q", "-o", memory, "--part-size", "1M", "-j", str(jobs), source], memory, jobs=jobs)
    kernel_passes = [KernelPass(kernel_bench, 1), KernelPass(kernel_bench, 64)]
    try:
        for _ in range(rounds):
            for command in commands.values():
                command.run(peak_file)
            for kernel_pass in kernel_passes:
                kernel_pass.run()
    finally:
        if memory:
            shutil.rmtree(memory, ignore_errors=True)

    print(f"file of {mebibytes} MiB in the page cache ({JOBS} files of {mebibytes // JOBS} MiB for the jobs), "
          f"{rounds} rounds, medians; MB/s of source bytes")
    print(f"  {'command':<40}{'MB/s':>8}{'min':>8}{'max':>8}")
    for command in commands.values():
        fastest, slowest = size / min(command.seconds) / 1e6, size / max(command.seconds) / 1e6
        print(f"  {command.label:<40}{command.rate(size):>8.0f}{slowest:>8.0f}{fastest:>8.0f}")
    for kernel_pass in kernel_passes:
        print(f"  {f'pass alone, {kernel_pass.mebibytes} MiB, ' + kernel_pass.variant:<40}{kernel_pass.rate():>8.0f}"
              f"{min(kernel_pass.rates):>8.0f}{max(kernel_pass.rates):>8.0f}")
    print()

    def ratio(a, b):
        return commands[a].rate(size) / commands[b].rate(size)

    goals = [
        ("yenc -c / cat", ratio("yenc -c", "cat"), ">= 0.5"),
        (f"yenc -c parts -j {JOBS} / cat", ratio("yenc -c parts -j 8", "cat"), ">= 0.8"),
        ("yenc -c / the pass alone, in the caches", commands["yenc -c"].rate(size) / kernel_passes[0].rate(),
         ">= 0.8"),
        ("yenc -c / the pass alone, in memory", commands["yenc -c"].rate(size) / kernel_passes[1].rate(), ">= 0.8"),
        ("yenc -c / sabyenc3 script", ratio("yenc -c", "sabyenc -c"), ">= 1.5"),
        ("yenc -o / dd bs=1M conv=fsync, warm", ratio("yenc -o", "dd"), ">= 0.9"),
        (f"yenc -j {JOBS} / sabyenc3 in {JOBS} threads", ratio("yenc -j 8", "sabyenc -j 8"), ">= 1.5"),
        (f"yenc -j {JOBS} / yenc -j 1, files", ratio("yenc -j 8", "yenc -j 1"), ""),
    ]
    if memory:
        goals.append((f"yenc -j {JOBS} / yenc -j 1, in memory", ratio("yenc -j 8 memory", "yenc -j 1 memory"),
                      f">= 4 on {JOBS} cores"))
        goals.append((f"yenc parts -j {JOBS} / -j 1, in memory",
                      ratio(f"yenc parts -j {JOBS} memory", "yenc parts -j 1 memory"), f">= 4 on {JOBS} cores"))
    print(f"  {'ratio':<40}{'':>8}   goal")
    for label, value, goal in goals:
        print(f"  {label:<40}{value:>8.2f}   {goal}")
    print()
    print(f"  peak resident memory of yenc (goal: under 16 MiB, with -j N under 16 MiB + N times 4 MiB; "
          f"the default -j is {PROCESSORS})")
    for key, command in commands.items():
        if key.startswith("yenc"):
            print(f"  {command.label:<40}{command.peak_kib:>8d} KiB   < {command.peak_goal_kib} KiB")

    print()
    many_parts_peaks(yenc, work, memory, peak_file)
    print()
    decoding(yenc, python, work, source, size, rounds, peak_file)

    draw(commands, size, png, f"{mebibytes} MiB in the page cache, medians of {rounds} rounds")


def many_parts_peaks(yenc, work, memory, peak_file):
    """The peak resident memory of yenc for a file of 16 MiB in the most
    parts: it should not grow with their number. Run once each; the first takes
    minutes, for 16,777,216 blocks."""
    source = os.path.join(work, "parts.bin")
    make_source(source, 16 << 20)
    out = os.path.join(memory or work, "parts")
    commands = [
        Command("yenc -c --part-size 1, 16,777,216 parts", [yenc, "-q", "-c", "--part-size", "1", source]),
        Command("yenc -o DIR --part-size 64, 262,144 files", [yenc, "-q", "-o", out, "--part-size", "64", source],
                out, jobs=PROCESSORS),
    ]
    print("  peak resident memory of yenc, 16 MiB in many parts (goal: under 16 MiB, "
          f"and 16 MiB + {PROCESSORS} times 4 MiB for the files, which the default -j spreads)")
    try:
        for command in commands:
            command.run(peak_file)
            print(f"  {command.label:<44}{command.peak_kib:>8d} KiB   < {command.peak_goal_kib} KiB"
                  f"{statistics.median(command.seconds):>8.1f} s")
    finally:
        shutil.rmtree(out, ignore_errors=True)
        os.remove(source)


def decoding(yenc, python, work, source, size, rounds, peak_file):
    """yenc -t and -d of the source's set, in parts of 768,000 bytes as posting
    tools cut them, in the page cache, beside cat copying the set's files into
    one new file (flushed, as the decoders flush theirs) and a sabyenc3 script
    that decodes and writes the same set; in interleaved rounds, medians."""
    text = os.path.join(work, "set")
    subprocess.run([yenc, "-q", "--part-size", "768000", "-o", text, source], check=True)
    parts = sorted(os.path.join(text, name) for name in os.listdir(text))
    read_through(parts)
    out = os.path.join(work, "decoded")
    commands = {
        "cat": Command("cat SET > new file, sync", ["sh", "-c", 'out=$1; shift; cat "$@" > "$out" && sync "$out"',
                                                    "sh", os.path.join(out, "joined")] + parts, out),
        "sabyenc": Command("sabyenc3 script, new file", [python, DECODING_PEER, out] + parts, out),
        "yenc -t": Command("yenc -t SET", [yenc, "-q", "-t"] + parts),
        "yenc -d": Command("yenc -d -o DIR SET", [yenc, "-q", "-d", "-o", out] + parts, out),
    }
    for _ in range(rounds):
        for command in commands.values():
            command.run(peak_file)
    shutil.rmtree(text)
    print(f"  the same {size >> 20} MiB as a set of {len(parts)} parts of 768,000 bytes, {rounds} rounds, medians; "
          "MB/s of decoded bytes")
    for command in commands.values():
        print(f"  {command.label:<40}{command.rate(size):>8.0f}")

    def ratio(a, b):
        return commands[a].rate(size) / commands[b].rate(size)

    for label, value, goal in [
        ("yenc -d / sabyenc3 script", ratio("yenc -d", "sabyenc"), ">= 1.5"),
        ("yenc -d / cat into a new file", ratio("yenc -d", "cat"), ">= 0.8"),
        ("yenc -t / cat into a new file", ratio("yenc -t", "cat"), ""),
    ]:
        print(f"  {label:<40}{value:>8.2f}   {goal}")
    for key in ("yenc -t", "yenc -d"):
        print(f"  peak resident memory, {commands[key].label:<25}{commands[key].peak_kib:>8d} KiB   goal: under 16 MiB")


def draw(commands, size, png, subtitle):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    labels = [command.label for command in commands.values()]
    rates = [command.rate(size) for command in commands.values()]
    low = [rate - size / max(command.seconds) / 1e6 for rate, command in zip(rates, commands.values())]
    high = [size / min(command.seconds) / 1e6 - rate for rate, command in zip(rates, commands.values())]
    colours = ["tab:blue" if label.startswith("yenc") else "tab:grey" for label in labels]
    figure, axes = plt.subplots(figsize=(9, 0.45 * len(labels) + 1.5))
    positions = range(len(labels))[::-1]
    axes.barh(positions, rates, xerr=[low, high], color=colours, capsize=3)
    axes.set_yticks(list(positions), labels)
    axes.set_xlabel("MB/s of source bytes (bars: median; whiskers: slowest and fastest round)")
    axes.set_title(f"yenc beside what a user would run instead\n{subtitle}")
    for position, rate, beyond in zip(positions, rates, high):
        axes.text(rate + beyond, position, f"  {rate:.0f}", va="center")
    axes.set_xlim(0, max(rate + beyond for rate, beyond in zip(rates, high)) * 1.12)
    figure.tight_layout()
    figure.savefig(png, dpi=100)


if __name__ == "__main__":
    main()
