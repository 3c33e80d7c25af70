"""Compresses a file as Debian wants its manual pages and changelogs: gzip at
the highest level, with no name or time stamp in the header, so that the same
input always gives the same bytes.

    gzip_file.py IN OUT.gz
"""

import gzip
import sys


def main(source, target):
    with open(source, "rb") as file:
        data = file.read()
    with open(target, "wb") as raw, gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=raw,
                                                  mtime=0) as compressed:
        compressed.write(data)


if __name__ == "__main__":
    main(*sys.argv[1:3])
