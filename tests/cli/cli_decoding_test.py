"""yenc -d, -t and --verify as a user meets them: sets made by yenc, uuenview
and python3-yenc decoded byte for byte in any order, incomplete and damaged
sets leaving nothing behind, names made safe, the warnings of -t, and
--verify catching a write that changes or drops bytes without an error.

Usage: cli_decoding_test.py YENC_PROGRAM IO_EVENTS_PRELOAD SAMPLES_FOLDER
"""

import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from yenc_blocks import read_bytes, run_yenc

PROGRAM = None
IO_EVENTS = None
SAMPLES = None


def write(path, data):
    with open(path, "wb") as file:
        file.write(data)


def renamed(block, name):
    """A block of yEnc text with the name of its =ybegin line replaced; the name is in no CRC."""
    first, rest = block.split(b"\n", 1)
    return re.sub(rb"name=.*?(\r?)$", lambda m: b"name=" + name + m.group(1), first) + b"\n" + rest


def damaged(text, start):
    """The text with one data character from `start` on changed into another
    that is no escape or line end either, so that only the CRC can tell."""
    special = b"=\r\n"
    at = next(i for i in range(start, len(text)) if text[i] not in special and text[i] ^ 0x01 not in special)
    return text[:at] + bytes([text[at] ^ 0x01]) + text[at + 1:]

class DecodingTest(unittest.TestCase):
    def setUp(self):
        self.temporary = tempfile.TemporaryDirectory(prefix="yenc-decoding-")
        self.root = self.temporary.name
        self.out = os.path.join(self.root, "out")
        self.data = os.urandom(250000)
        write(self.path("a.bin"), self.data)
        self.encode("--part-size", "100000", "-o", "parts", "a.bin")
        self.encode("-o", "whole", "a.bin")
        self.parts = [f"parts/a.bin.{n}.yenc" for n in (1, 2, 3)]

    def tearDown(self):
        self.temporary.cleanup()

    def path(self, name):
        return os.path.join(self.root, name)

    def yenc(self, *args, cwd=None, **kwargs):
        return run_yenc(PROGRAM, list(args), cwd=cwd or self.root, **kwargs)

    def encode(self, *args):
        result = self.yenc("-q", *args)
        self.assertEqual(result.returncode, 0, result.stderr)

    def sample(self, *names):
        """Copies of the samples made by uuenview and python3-yenc, under samples/."""
        os.makedirs(self.path("samples"), exist_ok=True)
        for name in names:
            shutil.copy(os.path.join(SAMPLES, name), self.path("samples"))
        return [f"samples/{name}" for name in names]

    def listing(self, folder=None):
        folder = folder or self.out
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else []

    def assert_lines(self, result, expected):
        self.assertEqual(result.stderr.decode(errors="replace").splitlines(), expected)

    def test_sets_of_any_encoder_decode_byte_for_byte_in_any_order(self):
        shuffled = random.Random(7)
        medium = read_bytes(os.path.join(SAMPLES, "medium.bin"))
        small = read_bytes(os.path.join(SAMPLES, "small.bin"))
        # files, the one output and its bytes
        cases = [
            (["whole/a.bin.yenc"], "a.bin", self.data),
            (self.parts[::-1], "a.bin", self.data),
            (self.sample("uu_parts_lf.001", "uu_parts_lf.002", "uu_parts_lf.003"), "medium.bin", medium),
            (self.sample("uu_whole_lf.yenc"), "small.bin", small),
            (self.sample(*[f"py_parts_total.00{n}" for n in (1, 2, 3, 4)]), "medium.bin", medium),
            (self.sample("py_article.eml"), "spaced name.bin", small),
            (self.sample("py_escapes.yenc"), "small.bin", small),
        ]
        for files, name, data in cases:
            files = list(files)
            shuffled.shuffle(files)
            with self.subTest(files=files):
                shutil.rmtree(self.out, ignore_errors=True)
                result = self.yenc("-d", "-o", "out", *files)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertRegex(result.stderr.decode(), rf"^yenc: decoded 1 file, {len(files)} parts?: ")
                self.assertEqual(self.listing(), [name])
                self.assertEqual(read_bytes(os.path.join(self.out, name)), data)

    def test_several_sets_interleaved_become_one_file_each_with_only_their_bytes(self):
        other = os.urandom(150000)
        write(self.path("b.bin"), other)
        self.encode("--part-size", "100000", "-o", "parts", "b.bin")
        files = [self.parts[2], "parts/b.bin.2.yenc", self.parts[0], "parts/b.bin.1.yenc", self.parts[1],
                 "whole/a.bin.yenc"]
        os.makedirs(self.path("w"))
        shutil.copy(self.path("whole/a.bin.yenc"), self.path("w/c.yenc"))
        write(self.path("w/c.yenc"), renamed(read_bytes(self.path("w/c.yenc")), b"c.bin"))
        # A damaged part far into a larger set comes first: its bytes must end up in no file.
        write(self.path("big.bin"), os.urandom(900000))
        self.encode("--part-size", "300000", "-o", "parts", "big.bin")
        text = read_bytes(self.path("parts/big.bin.3.yenc"))
        write(self.path("damaged.3.yenc"), damaged(text, len(text) - 5000))
        result = self.yenc("-d", "-v", "-o", "out", "damaged.3.yenc", *files, "w/c.yenc")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(self.listing(), ["a.bin", "b.bin", "c.bin"])
        self.assertEqual(read_bytes(os.path.join(self.out, "a.bin")), self.data)
        self.assertEqual(read_bytes(os.path.join(self.out, "b.bin")), other)
        self.assertEqual(read_bytes(os.path.join(self.out, "c.bin")), self.data)
        lines = result.stderr.decode().splitlines()
        self.assertIn("yenc: damaged.3.yenc: part 3 of big.bin: the CRC differs from the data's: the text is "
                      "damaged", lines)
        # The whole block of a.bin comes after its set is complete: checked, and noted as a repeat.
        self.assertIn("yenc: whole/a.bin.yenc: a repeat of a part given before, joined once", lines)
        self.assertRegex(lines[-1], r"^yenc: decoded 3 files, 6 parts: ")

    def test_an_incomplete_or_damaged_set_leaves_nothing_and_says_why(self):
        write(self.path("damaged.2.yenc"), damaged(read_bytes(self.path(self.parts[1])), 5000))
        write(self.path("cut.2.yenc"), read_bytes(self.path(self.parts[1]))[:-60])
        write(self.path("notes.txt"), b"no yEnc text here\n")
        py = self.sample("py_parts_total.001", "py_parts_total.002", "py_parts_total.004")
        # files, the lines of standard error
        cases = [
            ([self.parts[0], self.parts[2]],
             ["yenc: a.bin: incomplete: part 2 is missing, perhaps more after 3 (no part gives the total); "
              "nothing written"]),
            (py, ["yenc: medium.bin: incomplete: part 3 of 4 is missing; nothing written"]),
            ([self.parts[0], "damaged.2.yenc", self.parts[2]],
             ["yenc: damaged.2.yenc: part 2 of a.bin: the CRC differs from the data's: the text is damaged",
              "yenc: a.bin: incomplete: part 2 is missing, perhaps more after 3 (no part gives the total) "
              "(damaged.2.yenc failed); nothing written"]),
            (["cut.2.yenc", *self.parts[::2]],
             ["yenc: cut.2.yenc: part 2 of a.bin: no yend line: the text is cut short",
              "yenc: a.bin: incomplete: part 2 is missing, perhaps more after 3 (no part gives the total) "
              "(cut.2.yenc failed); nothing written"]),
            (["notes.txt"], ["yenc: notes.txt: no ybegin line: the file holds no yEnc text"]),
            (["missing.yenc"], ["yenc: missing.yenc: source cannot be opened: No such file or directory"]),
        ]
        for files, lines in cases:
            for mode in ("-d", "-t"):
                with self.subTest(files=files, mode=mode):
                    result = self.yenc("-q", "--no-warnings", mode, *(["-o", "out"] if mode == "-d" else []), *files)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    expected = [line.replace("; nothing written", "") if mode == "-t" else line for line in lines]
                    self.assert_lines(result, expected)
                    self.assertEqual(self.listing(), [])

    def test_names_are_made_safe_and_never_lead_outside_the_folder(self):
        whole = read_bytes(self.path("whole/a.bin.yenc"))
        hint = "give the file a name with --name NAME"
        # the name in the text, the output's name or the message of its refusal
        cases = [
            (b"../x.bin", "x.bin"),
            (b"a/b.bin", "b.bin"),
            (b"a\\b.bin", "b.bin"),
            (b"/etc/passwd", "passwd"),
            (b"..", f"the name in the text, '..', is no file name; {hint}"),
            (b"sub/..", f"the name in the text, 'sub/..', is no file name; {hint}"),
            (b"sub/", f"the name in the text, 'sub/', is no file name; {hint}"),
            (b"x\x01y.bin", f"the name in the text holds a control character; {hint}"),
        ]
        for name, outcome in cases:
            with self.subTest(name=name):
                shutil.rmtree(self.out, ignore_errors=True)
                write(self.path("t.yenc"), renamed(whole, name))
                result = self.yenc("-q", "-d", "-o", "out", "t.yenc")
                if outcome.endswith(".bin") or outcome == "passwd":
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(self.listing(), [outcome])
                    continue
                self.assertEqual(result.returncode, 1)
                self.assertEqual(self.listing(), [])
                self.assertIn(outcome, result.stderr.decode())
                # --name gives the set a name of its own.
                result = self.yenc("-q", "-d", "-o", "out", "--name", "given.bin", "t.yenc")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(self.listing(), ["given.bin"])
                self.assertEqual(read_bytes(os.path.join(self.out, "given.bin")), self.data)
        self.assertEqual(sorted(os.listdir(self.root)), ["a.bin", "out", "parts", "t.yenc", "whole"])

    def test_name_names_one_set_only(self):
        other = os.urandom(1000)
        write(self.path("b.bin"), other)
        self.encode("-o", "whole", "b.bin")
        result = self.yenc("-q", "-d", "-o", "out", "--name", "x", "whole/a.bin.yenc", "whole/b.bin.yenc")
        self.assertEqual(result.returncode, 1)
        self.assertIn("--name names one set, but the files hold 2", result.stderr.decode())
        self.assertEqual(self.listing(), [])

    def test_an_existing_file_is_replaced_only_with_force(self):
        os.makedirs(self.out)
        write(os.path.join(self.out, "a.bin"), b"older")
        result = self.yenc("-q", "-d", "-o", "out", *self.parts)
        self.assertEqual(result.returncode, 1)
        self.assert_lines(result, ["yenc: a.bin: destination exists (out/a.bin); nothing written"])
        self.assertEqual(read_bytes(os.path.join(self.out, "a.bin")), b"older")
        # An incomplete set replaces nothing, even with -f.
        result = self.yenc("-q", "-d", "-f", "-o", "out", *self.parts[:2])
        self.assertEqual(result.returncode, 1)
        self.assertEqual(read_bytes(os.path.join(self.out, "a.bin")), b"older")
        result = self.yenc("-q", "-d", "-f", "-o", "out", *self.parts)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.listing(), ["a.bin"])
        self.assertEqual(read_bytes(os.path.join(self.out, "a.bin")), self.data)

    def test_decoding_into_the_current_folder_and_a_folder_made(self):
        os.makedirs(self.path("here"))
        result = self.yenc("-q", "-d", "../whole/a.bin.yenc", cwd=self.path("here"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(read_bytes(self.path("here/a.bin")), self.data)
        self.assertEqual(os.listdir(self.path("here")), ["a.bin"])
        result = self.yenc("-q", "-d", "-o", "deep/er", "whole/a.bin.yenc")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(os.listdir(self.path("deep/er")), ["a.bin"])

    def test_test_mode_checks_writes_nothing_and_warns(self):
        before = sorted(os.listdir(self.root))
        result = self.yenc("-t", *self.parts, "whole/a.bin.yenc")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stderr.decode(),
                         r"^yenc: whole/a.bin.yenc: a repeat .*\nyenc: tested 1 file, 3 parts: ")
        self.assertEqual(self.yenc("-t", "-q", *self.parts).stderr, b"")
        self.assertEqual(sorted(os.listdir(self.root)), before)
        write(self.path("empty.bin"), b"")
        write(self.path("big.bin"), os.urandom(11 << 20))
        self.encode("-f", "--no-warnings", "-o", "w", "empty.bin", "big.bin")
        self.encode("--no-warnings", "--line-length", "1200", "-o", "long", "a.bin")
        # files, the warnings of -t
        cases = [
            (["w/empty.bin.yenc"], ["yenc: w/empty.bin.yenc: warning: the block has size=0, which decoders reject "
                                    "(uudeview writes nothing, SABnzbd and NZBGet fail the article)"]),
            (["long/a.bin.yenc"], [r"yenc: long/a.bin.yenc: warning: a line of 120\d characters breaks the NNTP "
                                   "limit of 998, and news servers reject it"]),
            (["w/big.bin.yenc"], [r"yenc: w/big.bin.yenc: warning: the text of 11.\d MiB is more than the 10 MiB "
                                  "of a part that SABnzbd's decoder accepts"]),
            (self.sample(*[f"py_parts_total.00{n}" for n in (1, 2, 3, 4)]),
             ["yenc: samples/py_parts_total.001: warning: the CRC is written with 7 digits, fewer than 8, which "
              "decoders that expect 8 may misread"]),
        ]
        for files, warnings in cases:
            with self.subTest(files=files):
                result = self.yenc("-t", "-q", *files)
                self.assertEqual(result.returncode, 0, result.stderr)
                lines = result.stderr.decode().splitlines()
                self.assertEqual(len(lines), len(warnings), lines)
                for line, warning in zip(lines, warnings):
                    self.assertRegex(line, "^" + warning.replace("(", r"\(").replace(")", r"\)") + "$")
                self.assertEqual(self.yenc("-t", "-q", "--no-warnings", *files).stderr, b"")

    def test_options_that_the_modes_cannot_follow_are_refused(self):
        cases = [
            (["-d", "-t", "a.yenc"], "-d and -t exclude each other"),
            (["-d", "--verify", "a.yenc"], "-d and --verify exclude each other"),
            (["-d", "-c", "a.yenc"], "-d and -c exclude each other"),
            (["-t", "-o", "out", "a.yenc"], "-t and -o exclude each other: -t writes nothing"),
            (["-d", "-"], "-d reads files only"),
            (["--verify", "-c", "a.bin"], "--verify and -c exclude each other"),
        ]
        for options, message in cases:
            with self.subTest(options=options):
                result = self.yenc(*options)
                self.assertEqual(result.returncode, 2)
                self.assertIn(message, result.stderr.decode())
        self.assertEqual(self.listing(), [])

    def test_verify_reads_back_and_passes_good_sets(self):
        for options in (["--part-size", "60000", "-j", "3"], [], ["--part-size", "1M"]):
            with self.subTest(options=options):
                shutil.rmtree(self.out, ignore_errors=True)
                result = self.yenc("-q", "--verify", "-o", "out", *options, "a.bin", "whole/a.bin.yenc", "-f")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertNotIn(".yenc-", " ".join(self.listing()))

    def test_verify_catches_bytes_changed_or_dropped_without_an_error(self):
        # what the layer does, to which file and write, the options
        cases = [
            ("flip", "a.bin.2.yenc", 1, ["--part-size", "100000"]),
            ("drop", "a.bin.3.yenc", 1, ["--part-size", "100000", "-j", "2"]),
            ("flip", "a.bin.yenc", 1, []),
            ("drop", "a.bin.yenc", 1, []),
        ]
        for action, name, number, options in cases:
            with self.subTest(action=action, name=name, number=number):
                shutil.rmtree(self.out, ignore_errors=True)
                environment = {**os.environ, "LD_PRELOAD": IO_EVENTS, "ASAN_OPTIONS": "verify_asan_link_order=0",
                               "YENC_TEST_CORRUPT": action,
                               "YENC_TEST_CORRUPT_FILE": name, "YENC_TEST_CORRUPT_WRITE": str(number)}
                # Without --verify the change goes unseen.
                result = self.yenc("-q", "-o", "out", *options, "a.bin", env=environment)
                self.assertEqual(result.returncode, 0, result.stderr)
                shutil.rmtree(self.out)
                result = self.yenc("-q", "--verify", "-o", "out", *options, "a.bin", env=environment)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertRegex(result.stderr.decode(), r"^yenc: a.bin: --verify: the text read back .*; removed")
                self.assertEqual(self.listing(), [])

    def test_an_interrupted_decode_leaves_nothing(self):
        marker = self.path("held")
        environment = {**os.environ, "LD_PRELOAD": IO_EVENTS, "ASAN_OPTIONS": "verify_asan_link_order=0",
                       "YENC_TEST_ON": "create:/1",
                       "YENC_TEST_DO": f"hold:{marker}"}
        process = subprocess.Popen([PROGRAM, "-q", "-d", "-o", "out", *self.parts], cwd=self.root, env=environment,
                                   stderr=subprocess.PIPE)
        try:
            for _ in range(500):
                if os.path.exists(marker):
                    break
                time.sleep(0.01)
            self.assertTrue(os.path.exists(marker))
            self.assertEqual(len(self.listing()), 1)
            process.send_signal(signal.SIGTERM)
            _, errors = process.communicate(timeout=10)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        self.assertEqual(process.returncode, 128 + signal.SIGTERM, errors)
        self.assertIn(b"interrupted by SIGTERM", errors)
        self.assertEqual(self.listing(), [])


if __name__ == "__main__":
    PROGRAM, IO_EVENTS, SAMPLES = (os.path.abspath(path) for path in sys.argv[1:4])
    del sys.argv[1:4]
    unittest.main()
