"""Throughput of Debian's python3-sabyenc encoding (with its CRC) the data of
yenc_kernel_bench, a buffer of as many MiB as the one argument (default 1),
in 768,000-byte pieces, so that its per-call cost is small. Prints lines like
the benchmark's: sabyenc,encode,<data>,<MB/s>. Run with Debian's
/usr/bin/python3, whose module it is."""

import sys
import time

import sabyenc3

PIECE = 768_000
SECONDS_PER_ROUND = 0.05
ROUNDS = 30
ESCAPED_SOURCES = bytes([0xD6, 0xDF, 0xE0, 0xE3, 0x04, 0x13])


def make_data(size):
    """The benchmark's xorshift32 bytes, from state 1."""
    random, escapes = bytearray(size), bytearray(size)
    state = 1
    for i in range(size):
        state ^= (state << 13) & 0xFFFFFFFF
        state ^= state >> 17
        state ^= (state << 5) & 0xFFFFFFFF
        random[i] = state & 0xFF
        escapes[i] = ESCAPED_SOURCES[state % 6]
    return {"random": bytes(random), "zeros": bytes(size), "escapes": bytes(escapes)}


def megabytes_per_second(pieces):
    """One round: encode the pieces over and over for a while."""
    done = 0
    start = time.perf_counter()
    while True:
        for piece in pieces:
            sabyenc3.encode(piece)
            done += len(piece)
        seconds = time.perf_counter() - start
        if seconds >= SECONDS_PER_ROUND:
            return done / seconds / 1e6


def main():
    mebibytes = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    data = make_data(mebibytes << 20)
    pieces = {name: [d[at:at + PIECE] for at in range(0, len(d), PIECE)] for name, d in data.items()}
    # Rounds of the kinds of data take turns, as the benchmark's own do, so
    # that a slow moment of a shared machine does not fall on one kind alone;
    # the best round of each counts.
    best = dict.fromkeys(pieces, 0.0)
    for _ in range(ROUNDS):
        for name, kind in pieces.items():
            best[name] = max(best[name], megabytes_per_second(kind))
    for name, rate in best.items():
        print(f"sabyenc,encode,{name},{rate:.0f}", flush=True)


if __name__ == "__main__":
    main()
