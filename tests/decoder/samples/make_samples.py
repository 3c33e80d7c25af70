#!/usr/bin/python3
"""Makes the good inputs of the decoder's tests with encoders this project
did not write: uuenview (Debian's uudeview, with -y) and python3-yenc, whose
data lines are put between control lines and news headers as posting tools
and servers put them. The outputs are kept in the repository; run this again
(with Debian's /usr/bin/python3) only to change them.

Usage: make_samples.py [FOLDER]   (default: this script's folder)
"""

import io
import os
import random
import shutil
import subprocess
import sys
import tempfile

import yenc

HEADERS = (
    b"Path: news.example.net!not-for-mail\r\n"
    b"From: Poster <poster@example.net>\r\n"
    b"Newsgroups: alt.binaries.test\r\n"
    b"Subject: [1/1] - \"spaced name.bin\" yEnc (%d/%d)\r\n"
    b"Message-ID: <part%d.sample@example.net>\r\n"
    b"\r\n"
)
SIGNATURE = b"\r\n-- \r\nposted by a sample\r\n"


def seeded_bytes(seed, size, dot_every=0):
    rng = random.Random(seed)
    data = bytearray(rng.getrandbits(8) for _ in range(size))
    if dot_every:
        # Source byte 0x04 encodes to ".": lines that start with one come often.
        for i in range(0, size, dot_every):
            data[i] = 0x04
    return bytes(data)


def python_yenc_lines(data):
    """The data lines python3-yenc writes for these bytes, and its CRC."""
    out = io.BytesIO()
    _, crc = yenc.encode(io.BytesIO(data), out)
    return out.getvalue(), int(crc, 16)


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def uuenview_samples(folder, small, medium):
    with tempfile.TemporaryDirectory() as work:
        for name, data in (("small.bin", small), ("medium.bin", medium)):
            write(work, name, data)
        whole = subprocess.run(["uuenview", "-y", "small.bin"], cwd=work, check=True, capture_output=True).stdout
        write(folder, "uu_whole_lf.yenc", whole)
        # Parts of 200 lines; the last carries the whole file's crc32.
        subprocess.run(["uuenview", "-y", "-200", "-od", work, "medium.bin"], cwd=work, check=True,
                       capture_output=True)
        for part in sorted(n for n in os.listdir(work) if n.startswith("medium.0")):
            shutil.copy(os.path.join(work, part), os.path.join(folder, "uu_parts_lf." + part.split(".")[1]))


def article(number, total, body):
    return HEADERS % (number, total, number) + body + SIGNATURE


def python_yenc_samples(folder, small, medium, dotted):
    lines, crc = python_yenc_lines(small)
    # A name with spaces inside and around it; crc32 before pcrc32.
    body = (b"=ybegin part=1 total=1 line=128 size=%d name=  spaced name.bin  \r\n=ypart begin=1 end=%d\r\n"
            % (len(small), len(small)) + lines +
            b"=yend size=%d part=1 crc32=%08x pcrc32=%08x\r\n" % (len(small), crc, crc))
    write(folder, "py_article.eml", article(1, 1, body))

    # Four parts with total=; each pcrc32 written without leading zeros, as
    # one popular poster writes it; the last also with the whole crc32.
    part_size = (len(medium) + 3) // 4
    _, whole_crc = python_yenc_lines(medium)
    for number in range(1, 5):
        begin = (number - 1) * part_size
        chunk = medium[begin:begin + part_size]
        lines, crc = python_yenc_lines(chunk)
        trailer = b"=yend size=%d part=%d pcrc32=%x" % (len(chunk), number, crc)
        if number == 4:
            trailer += b" crc32=%08x" % whole_crc
        body = (b"=ybegin part=%d total=4 line=128 size=%d name=medium.bin\r\n=ypart begin=%d end=%d\r\n"
                % (number, len(medium), begin + 1, begin + len(chunk)) + lines + trailer + b"\r\n")
        write(folder, "py_parts_total.%03d" % number, article(number, 4, body))

    # Lines that start with a plain ".", which python3-yenc avoids: a line's
    # last "." moved to the start of the next (lines may be of any length),
    # and a leading escaped one taken out of its escape. As a file saved it,
    # and as a server sends it: each such line's dot doubled, the article ended by ".".
    lines, crc = python_yenc_lines(dotted)
    moved = []
    carry = b""
    for line in lines.split(b"\r\n")[:-1]:
        line = carry + line
        carry = b""
        if line.endswith(b".") and not line.endswith(b"=.") and len(line) > 1:
            line, carry = line[:-1], b"."
        moved.append(b"." + line[2:] if line.startswith(b"=n") else line)
    moved[-1] += carry
    moved.append(b"")
    plain = b"\r\n".join(moved)
    head = b"=ybegin line=128 size=%d name=dotted.bin\r\n" % len(dotted)
    tail = b"=yend size=%d crc32=%08x\r\n" % (len(dotted), crc)
    write(folder, "py_saved_dots.yenc", head + plain + tail)
    stuffed = b"\r\n".join(b"." + l if l.startswith(b".") else l for l in plain.split(b"\r\n"))
    write(folder, "py_raw_server.txt", HEADERS % (1, 1, 1) + head + stuffed + tail + b".\r\n")

    # An escape before bytes that need none.
    lines, crc = python_yenc_lines(small)
    escaped = bytearray()
    for i, c in enumerate(lines):
        previous = lines[i - 1] if i else 0x0A
        if i % 5 == 0 and previous != ord("=") and c not in b"=\r\n" and (c + 64) % 256 not in b"\r\ny":
            escaped += bytes([ord("="), (c + 64) % 256])
        else:
            escaped.append(c)
    write(folder, "py_escapes.yenc", b"=ybegin line=128 size=%d name=small.bin\r\n" % len(small) + bytes(escaped) +
          b"=yend size=%d crc32=%08x\r\n" % (len(small), crc))


def medium_seed():
    """The first seed from 2 on whose medium source has a part CRC below
    0x10000000, so that a CRC field of fewer than 8 digits is among the parts."""
    seed = 2
    while True:
        data = seeded_bytes(seed, 60000)
        if any(python_yenc_lines(data[i:i + 15000])[1] < 0x10000000 for i in range(0, 60000, 15000)):
            return seed
        seed += 1


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    small = seeded_bytes(1, 5000)
    medium = seeded_bytes(medium_seed(), 60000)
    dotted = seeded_bytes(3, 7000, dot_every=3)
    for name, data in (("small.bin", small), ("medium.bin", medium), ("dotted.bin", dotted)):
        write(folder, name, data)
    uuenview_samples(folder, small, medium)
    python_yenc_samples(folder, small, medium, dotted)


if __name__ == "__main__":
    main()
