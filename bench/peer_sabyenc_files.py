"""What a user of Debian's python3-sabyenc would run instead of yenc: each
FILE read in 768,000-byte pieces, each piece encoded (with its CRC), the text
written out. With --to-stdout all of it goes to standard output, file after
file; otherwise each FILE goes to FILE's name plus .yenc in OUT_DIR, written
and flushed to disk by a thread of its own, all files at once. Run with
Debian's /usr/bin/python3, whose module it is.

    peer_sabyenc_files.py --to-stdout FILE...
    peer_sabyenc_files.py OUT_DIR FILE..."""

import os
import sys
import threading

import sabyenc3

PIECE = 768_000


def encode(source, write):
    with open(source, "rb", buffering=0) as data:
        while piece := data.read(PIECE):
            write(sabyenc3.encode(piece)[0])


def encode_to_file(source, folder):
    destination = os.path.join(folder, os.path.basename(source) + ".yenc")
    with open(destination, "xb") as out:
        encode(source, out.write)
        out.flush()
        os.fsync(out.fileno())


def main():
    if sys.argv[1] == "--to-stdout":
        for source in sys.argv[2:]:
            encode(source, sys.stdout.buffer.write)
        sys.stdout.buffer.flush()
        return
    folder, sources = sys.argv[1], sys.argv[2:]
    threads = [threading.Thread(target=encode_to_file, args=(source, folder)) for source in sources]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


if __name__ == "__main__":
    main()
