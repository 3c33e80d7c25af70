"""The program's yEnc text, read by decoders this project did not write.

Random files of many sizes, every byte value among them, are encoded whole and
in parts with several line lengths; every part must decode with its CRC and
=ypart range right, and the parts joined must be the source. Standard output
must carry the same text as the files, and any number of jobs the same files.

Usage: decoder_oracle_test.py YENC_PROGRAM
"""

import filecmp
import os
import random
import sys
import tempfile
import unittest

from yenc_blocks import check_output_set, run_yenc

PROGRAM = None
MiB = 1024 * 1024

# name, size; the bytes are seeded pseudo-random, except where noted.
SOURCES = [
    ("empty.bin", 0),
    ("one.bin", 1),
    ("short.bin", 300),
    ("block-minus-one.bin", 8191),
    ("block.bin", 8192),
    ("block-plus-one.bin", 8193),
    ("every-byte.bin", 256 * 37),   # 0x00 .. 0xFF over and over
    ("escapes.bin", 20000),          # only the bytes that encode to escaped values
    ("large.bin", 3 * MiB + 12345),
]

ESCAPED_SOURCE_BYTES = bytes([0xD6, 0xDF, 0xE0, 0xE3, 0x04, 0x13])

# options, part size in bytes (None: whole files), line length, sources (None: all)
CASES = [
    ([], None, 128, None),
    (["--line-length", "1"], None, 1, None),
    (["--line-length", "997"], None, 997, None),
    (["--part-size", "8K"], 8192, 128, None),
    (["--part-size", "1M", "--line-length", "997"], MiB, 997, None),
    (["--part-size", "3000", "--line-length", "1"], 3000, 1, ["one.bin", "block-plus-one.bin", "every-byte.bin", "escapes.bin"]),
    (["--part-size", "1", "--line-length", "64"], 1, 64, ["one.bin", "short.bin"]),
    (["--part-size", "8191"], 8191, 128, ["block-minus-one.bin", "block.bin", "block-plus-one.bin"]),
]


def make_sources(folder):
    generator = random.Random(6)
    paths = {}
    for name, size in SOURCES:
        if name == "every-byte.bin":
            data = bytes(range(256)) * (size // 256)
        elif name == "escapes.bin":
            data = bytes(generator.choice(ESCAPED_SOURCE_BYTES) for _ in range(size))
        else:
            data = generator.randbytes(size)
        path = os.path.join(folder, name)
        with open(path, "wb") as file:
            file.write(data)
        paths[name] = path
    return paths


class DecoderOracleTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temporary = tempfile.TemporaryDirectory(prefix="yenc-oracle-")
        cls.root = cls.temporary.name
        cls.sources = make_sources(cls.root)

    @classmethod
    def tearDownClass(cls):
        cls.temporary.cleanup()

    def encode(self, options, names, out, *extra):
        os.makedirs(out, exist_ok=True)
        paths = [self.sources[name] for name in names]
        # The empty file and the long lines are meant: they warn, which is not this test's matter.
        result = run_yenc(PROGRAM, ["-q", "--no-warnings", *options, *extra, "-o", out, *paths])
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertEqual(result.stderr, b"")
        return paths

    def test_every_part_decodes_to_the_source(self):
        for index, (options, part_size, line_length, names) in enumerate(CASES):
            names = names or [name for name, _ in SOURCES]
            with self.subTest(options=options):
                out = os.path.join(self.root, f"case-{index}")
                paths = self.encode(options, names, out)
                written = []
                for path in paths:
                    file_names, _ = check_output_set(out, path, line_length, part_size)
                    written += file_names
                self.assertEqual(sorted(os.listdir(out)), sorted(written), "files beyond the expected sets")

    def test_standard_output_carries_the_files_in_command_line_order(self):
        # Command-line order that differs from name order and repeats nothing.
        names = ["large.bin", "empty.bin", "every-byte.bin", "one.bin", "block.bin"]
        for options, part_size, line_length, _ in [CASES[0], CASES[4], CASES[5]]:
            with self.subTest(options=options):
                out = os.path.join(self.root, "stdout-" + "-".join(options).replace("-", ""))
                paths = self.encode(options, names, out)
                expected = b""
                for path in paths:
                    expected += b"".join(check_output_set(out, path, line_length, part_size)[1])
                result = run_yenc(PROGRAM, ["-q", *options, "-c", *paths])
                self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
                self.assertEqual(result.stdout, expected)

    def test_any_number_of_jobs_writes_the_same_files(self):
        names = [name for name, _ in SOURCES]
        for options in [[], ["--part-size", "4099", "--line-length", "61"]]:
            with self.subTest(options=options):
                tag = "-".join(options).replace("-", "")
                one = os.path.join(self.root, "jobs-1-" + tag)
                eight = os.path.join(self.root, "jobs-8-" + tag)
                self.encode(options, names, one, "-j", "1")
                self.encode(options, names, eight, "-j", "8")
                listing = sorted(os.listdir(one))
                self.assertEqual(listing, sorted(os.listdir(eight)))
                _, mismatch, errors = filecmp.cmpfiles(one, eight, listing, shallow=False)
                self.assertEqual((mismatch, errors), ([], []))


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
