"""Throughput of Debian's python3-sabyenc encoding (with its CRC) the data of
yenc_kernel_bench, a buffer of as many MiB as the one argument (default 1),
in 768,000-byte pieces, so that its per-call cost is small; and decoding (with
its CRC) that text as one article, handed over in pieces of 65,536 bytes as
yenc_decode_bench reads it. Prints lines like the benchmarks':
sabyenc,encode,<data>,<MB/s> and sabyenc,decode,<data>,<MB/s>, both of source
bytes. Run with Debian's /usr/bin/python3, whose module it is."""

import sys
import time

import zlib

import sabyenc3

PIECE = 768_000
TEXT_READ = 65_536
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


def megabytes_per_second(run, size):
    """One round: run over and over for a while; `size` source bytes a run."""
    done = 0
    start = time.perf_counter()
    while True:
        run()
        done += size
        seconds = time.perf_counter() - start
        if seconds >= SECONDS_PER_ROUND:
            return done / seconds / 1e6


def encoder(data):
    pieces = [data[at:at + PIECE] for at in range(0, len(data), PIECE)]
    return lambda: [sabyenc3.encode(piece) for piece in pieces]


def decoder(data):
    """The article of the data, in reads, checked once."""
    text, crc = sabyenc3.encode(data)
    article = (b"=ybegin line=128 size=%d name=bench.bin\r\n" % len(data) + text +
               b"\r\n=yend size=%d crc32=%08x\r\n" % (len(data), zlib.crc32(data)))
    reads = [article[at:at + TEXT_READ] for at in range(0, len(article), TEXT_READ)]
    decoded, _, crc_correct = sabyenc3.decode_usenet_chunks(reads)
    assert decoded == data and crc_correct and crc == zlib.crc32(data)
    return lambda: sabyenc3.decode_usenet_chunks(reads)


def main():
    mebibytes = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    size = mebibytes << 20
    data = make_data(size)
    runs = {(work, name): make(d) for work, make in (("encode", encoder), ("decode", decoder))
            for name, d in data.items()}
    # Rounds of the kinds of data take turns, as the benchmark's own do, so
    # that a slow moment of a shared machine does not fall on one kind alone;
    # the best round of each counts.
    best = dict.fromkeys(runs, 0.0)
    for _ in range(ROUNDS):
        for key, run in runs.items():
            best[key] = max(best[key], megabytes_per_second(run, size))
    for (work, name), rate in best.items():
        print(f"sabyenc,{work},{name},{rate:.0f}", flush=True)


if __name__ == "__main__":
    main()
