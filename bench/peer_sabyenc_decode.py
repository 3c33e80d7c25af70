"""What a user of Debian's python3-sabyenc would run instead of yenc -d: each
FILE, a part of one set given in order, read whole and decoded by
sabyenc3.decode_usenet_chunks (which checks its CRC), the bytes written one
after another into one new file in OUT_DIR named by the set, flushed to disk
at the end. Run with Debian's /usr/bin/python3, whose module it is.

    peer_sabyenc_decode.py OUT_DIR FILE..."""

import os
import sys

import sabyenc3


def main():
    folder, sources = sys.argv[1], sys.argv[2:]
    out = None
    for source in sources:
        with open(source, "rb", buffering=0) as text:
            data, name, crc_correct = sabyenc3.decode_usenet_chunks([text.read()])
        if not crc_correct:
            sys.exit(f"{source}: CRC mismatch")
        if out is None:
            out = open(os.path.join(folder, os.path.basename(name)), "xb")
        out.write(data)
    out.flush()
    os.fsync(out.fileno())
    out.close()


if __name__ == "__main__":
    main()
