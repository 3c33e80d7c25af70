"""Throughput of Debian's python3-sabyenc encoding (with its CRC) on the data
of yenc_kernel_bench, in 768,000-byte pieces, so that its per-call cost is
small. Prints lines like the benchmark's: sabyenc,encode,<data>,<MB/s>.
Run with Debian's /usr/bin/python3, whose module it is."""

import time

import sabyenc3

PIECE = 768_000
PIECES = 4
SECONDS_PER_ROUND = 0.05
ROUNDS = 10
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
    best = 0.0
    for _ in range(ROUNDS):
        done = 0
        start = time.perf_counter()
        while True:
            for piece in pieces:
                sabyenc3.encode(piece)
                done += len(piece)
            seconds = time.perf_counter() - start
            if seconds >= SECONDS_PER_ROUND:
                break
        best = max(best, done / seconds / 1e6)
    return best


def main():
    for name, data in make_data(PIECE * PIECES).items():
        pieces = [data[at:at + PIECE] for at in range(0, len(data), PIECE)]
        print(f"sabyenc,encode,{name},{megabytes_per_second(pieces):.0f}", flush=True)


if __name__ == "__main__":
    main()
