"""The warnings of text that real decoders and servers reject, each beside the
case that shows why it exists: Debian's uudeview and python3-sabyenc are run
on the very text that was warned of.

Each warning goes to standard error with exit 0 and the files complete;
--no-warnings silences it; --usenet makes it an error, exit 1 and nothing
written for that file.

Usage: decoder_warnings_test.py YENC_PROGRAM
"""

import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import sabyenc3

from yenc_blocks import Block, check_output_set, read_bytes, run_yenc, split_blocks

PROGRAM = None
MiB = 1024 * 1024
USENET_ERROR = b"; an error with --usenet"

EMPTY = (b"the file is empty, and decoders reject its block of size=0 (uudeview writes nothing, SABnzbd and NZBGet "
         b"fail the article)")
NON_ASCII = (b"the name holds bytes outside ASCII, which readers decode differently (NZBGet as Latin-1, SABnzbd as "
             b"UTF-8 first)")
UUDEVIEW_LINES = b"lines of 254 characters are too long for uudeview, which corrupts lines of 254 and more"
NNTP_LINES = (b"lines of 998 characters (one more when the last is escaped) break the NNTP limit of 998, and news "
              b"servers reject them")
LARGE_PART = (b"a part of 10.3 MiB of encoded text is more than the 10 MiB that SABnzbd's decoder accepts; "
              b"give a smaller --part-size")


def uudeview(text_paths, folder):
    """Decodes a set with uudeview into `folder`: its exit status and the files it wrote."""
    os.makedirs(folder)
    result = subprocess.run(["uudeview", "-i", "-q", "-p", folder + "/", *text_paths], capture_output=True)
    return result.returncode, sorted(os.listdir(folder))


class DecoderWarningsTest(unittest.TestCase):
    def setUp(self):
        self.temporary = tempfile.TemporaryDirectory(prefix="yenc-warnings-")
        self.root = self.temporary.name
        generator = random.Random(24)
        self.sources = {
            "empty.bin": b"",
            "lines.bin": generator.randbytes(200000),
            # Under 10 MiB of data, over 10 MiB of text.
            "large.bin": generator.randbytes(10 * MiB - 90000),
            "Grüße.bin": generator.randbytes(3000),
        }
        for name, data in self.sources.items():
            with open(os.path.join(self.root, name), "wb") as file:
                file.write(data)

    def tearDown(self):
        self.temporary.cleanup()

    def need_uudeview(self):
        if shutil.which("uudeview") is None:
            self.skipTest("Debian's uudeview is not installed (scripts/install-deps.sh installs it)")

    def encode(self, out, options, source):
        return run_yenc(PROGRAM, ["-q", *options, "-o", out, source], cwd=self.root)

    # The case of each warning: the text it warns of, as a decoder or a server meets it.

    def empty_block_is_rejected(self, out, name):
        text_path = os.path.join(out, name + ".yenc")
        with self.assertRaisesRegex(ValueError, "Could not get filename or CRC value"):
            sabyenc3.decode_usenet_chunks([read_bytes(text_path)])
        self.need_uudeview()
        self.assertEqual(uudeview([text_path], os.path.join(out, "decoded")), (0, []))

    def uudeview_corrupts_long_lines(self, out, name):
        self.need_uudeview()
        self.assertEqual(uudeview([os.path.join(out, name + ".yenc")], os.path.join(out, "decoded")), (0, [name]))
        self.assertNotEqual(read_bytes(os.path.join(out, "decoded", name)), self.sources[name])

    def lines_break_the_nntp_limit(self, out, name):
        (block,) = split_blocks(read_bytes(os.path.join(out, name + ".yenc")))
        self.assertGreater(max(map(len, Block(block).data_lines)), 998)

    def part_is_over_ten_mebibytes(self, out, name):
        self.assertGreater(os.path.getsize(os.path.join(out, name + ".yenc")), 10 * MiB)
        self.assertLess(len(self.sources[name]), 10 * MiB)

    def readers_disagree_on_the_name(self, out, name):
        (block,) = split_blocks(read_bytes(os.path.join(out, name + ".yenc")))
        _, latin1_name, _ = sabyenc3.decode_usenet_chunks([block])
        self.assertEqual(latin1_name.encode("latin-1"), name.encode())
        self.assertNotEqual(latin1_name, name)

    def test_each_warning_and_why_it_exists(self):
        # source, options, the subject of the message, the warning, what shows the reject
        cases = [
            ("empty.bin", [], b"empty.bin", EMPTY, self.empty_block_is_rejected),
            ("lines.bin", ["--line-length", "254"], b"--line-length", UUDEVIEW_LINES, self.uudeview_corrupts_long_lines),
            ("lines.bin", ["--line-length", "998"], b"--line-length", NNTP_LINES, self.lines_break_the_nntp_limit),
            ("large.bin", ["--part-size", "20M"], b"large.bin", LARGE_PART, self.part_is_over_ten_mebibytes),
            ("Grüße.bin", [], "Grüße.bin".encode(), NON_ASCII, self.readers_disagree_on_the_name),
        ]
        for source, options, subject, warning, rejected in cases:
            with self.subTest(source=source, options=options):
                line_length = int(options[1]) if "--line-length" in options else 128
                out = os.path.join(self.root, "warned", source + "".join(options))
                result = self.encode(out, options, source)
                self.assertEqual((result.returncode, result.stderr),
                                 (0, b"yenc: " + subject + b": warning: " + warning + b"\n"))
                check_output_set(out, os.path.join(self.root, source), line_length, None)
                rejected(out, source)

                silent = os.path.join(self.root, "silent", source + "".join(options))
                result = self.encode(silent, ["--no-warnings", *options], source)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                check_output_set(silent, os.path.join(self.root, source), line_length, None)

                refused = os.path.join(self.root, "refused", source + "".join(options))
                result = self.encode(refused, ["--usenet", *options], source)
                # A part found too large once written is removed, and the message says so.
                error = result.stderr.splitlines()[0]
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertRegex(error, b"^" + re.escape(b"yenc: " + subject + b": " + warning + USENET_ERROR) +
                                 rb"(; removed the file written so far for \S+)?$")
                self.assertEqual(os.listdir(refused) if os.path.isdir(refused) else [], [])

    def test_below_each_limit_nothing_is_said_and_decoders_agree(self):
        cases = [
            ("lines.bin", ["--line-length", "253"], 253),
            ("large.bin", ["--part-size", "5M"], 128),
        ]
        for source, options, line_length in cases:
            with self.subTest(source=source, options=options):
                out = os.path.join(self.root, "quiet", source + "".join(options))
                result = self.encode(out, ["--usenet", *options], source)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                part_size = 5 * MiB if "5M" in options else 700 * 1024
                names, _ = check_output_set(out, os.path.join(self.root, source), line_length, part_size)
                if shutil.which("uudeview"):
                    status, decoded = uudeview([os.path.join(out, name) for name in names],
                                               os.path.join(out, "decoded"))
                    self.assertEqual((status, decoded), (0, [source]))
                    self.assertEqual(read_bytes(os.path.join(out, "decoded", source)), self.sources[source])

    def test_usenet_sets_what_posting_tools_use(self):
        # Parts of 700 KiB and lines of 128 unless given otherwise.
        for options, part_size, line_length in (([], 700 * 1024, 128), (["--part-size", "1M"], MiB, 128),
                                                (["--line-length", "64"], 700 * 1024, 64)):
            with self.subTest(options=options):
                out = os.path.join(self.root, "usenet" + "".join(options))
                result = self.encode(out, ["--usenet", *options], "large.bin")
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                names, _ = check_output_set(out, os.path.join(self.root, "large.bin"), line_length, part_size)
                self.assertEqual(sorted(os.listdir(out)), names)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
