"""The program as users of gzip, xz and zstd expect it: files already encoded
are skipped, -v tells of each file, lists of files and folders with -r, and a
progress line that fits the terminal or comes now and then in a log.

Usage: cli_conventions_test.py YENC_PROGRAM IO_EVENTS_PRELOAD
"""

import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from yenc_blocks import Block, check_output_set, read_bytes, run_on_terminal, run_yenc, split_blocks

PROGRAM = None
IO_EVENTS = None
MiB = 1024 * 1024
SIZES = r"[\d.]+ (B|KiB|MiB)"
FILE_LINE = r"(\d+) parts?, " + SIZES + " in, " + SIZES + r" out, [\d.]+ s, (-|" + SIZES + "/s)"


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as file:
        file.write(data)


class ConventionsTest(unittest.TestCase):
    def setUp(self):
        self.temporary = tempfile.TemporaryDirectory(prefix="yenc-conventions-")
        self.root = self.temporary.name
        self.out = os.path.join(self.root, "out")
        self.a = os.path.join(self.root, "a.bin")
        self.b = os.path.join(self.root, "b.bin")
        write(self.a, os.urandom(10000))
        write(self.b, os.urandom(3000))
        write(os.path.join(self.root, "old.yenc"), b"=ybegin line=128 size=3 name=x\r\nabc\r\n=yend size=3\r\n")

    def tearDown(self):
        self.temporary.cleanup()

    def yenc(self, *args, **kwargs):
        return run_yenc(PROGRAM, list(args), cwd=self.root, **kwargs)

    def listing(self, folder=None):
        folder = folder or self.out
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else []

    def clear_out(self):
        for name in self.listing():
            os.remove(os.path.join(self.out, name))

    def test_sources_that_end_in_yenc_are_skipped_unless_forced(self):
        skipped = b"yenc: old.yenc: warning: already ends in .yenc, skipped (-f encodes it all the same)"
        # options, standard error's lines, the files left in out
        cases = [
            (["a.bin", "old.yenc"], [skipped, re.compile(rb"yenc: encoded 1 file, .*; 1 file skipped$")],
             ["a.bin.yenc"]),
            (["-q", "old.yenc", "a.bin"], [skipped], ["a.bin.yenc"]),
            (["-q", "--no-warnings", "old.yenc"], [], []),
            (["-q", "-f", "old.yenc", "a.bin"], [], ["a.bin.yenc", "old.yenc.yenc"]),
        ]
        for options, lines, left in cases:
            with self.subTest(options=options):
                if os.path.isdir(self.out):
                    self.clear_out()
                result = self.yenc("-o", "out", *options)
                self.assertEqual(result.returncode, 0, result.stderr)
                shown = result.stderr.splitlines()
                self.assertEqual(len(shown), len(lines), shown)
                for line, expected in zip(shown, lines):
                    if isinstance(expected, bytes):
                        self.assertEqual(line, expected)
                    else:
                        self.assertRegex(line, expected)
                self.assertEqual(self.listing(), left)
                if left:
                    check_output_set(self.out, self.a, 128, None)
        check_output_set(self.out, os.path.join(self.root, "old.yenc"), 128, None)

    def test_verbose_quiet_and_the_long_forms(self):
        # options, the lines standard error must show, in order; the later of -q and -v wins
        per_file = [re.compile(rb"yenc: a\.bin: 10 parts, 9\.8 KiB in, [\d.]+ KiB out, "),
                    re.compile(rb"yenc: b\.bin: 3 parts, 2\.9 KiB in, [\d.]+ KiB out, ")]
        summary = re.compile(rb"yenc: encoded 2 files, 13 parts: ")
        cases = [
            (["-v"], per_file + [summary]),
            (["--verbose", "--jobs", "2"], per_file + [summary]),
            (["-q", "-v"], per_file + [summary]),
            (["-v", "-q"], []),
            (["--quiet"], []),
            ([], [summary]),
        ]
        for options, lines in cases:
            with self.subTest(options=options):
                if os.path.isdir(self.out):
                    self.clear_out()
                one_job = [] if "--jobs" in options else ["-j", "1"]
                result = self.yenc(*options, *one_job, "--part-size", "1K", "-o", "out", "a.bin", "b.bin")
                self.assertEqual(result.returncode, 0, result.stderr)
                # The files end in any order when encoded at once; the summary comes last.
                shown = sorted(result.stderr.splitlines()[:-1]) + result.stderr.splitlines()[-1:]
                self.assertEqual(len(shown), len(lines), shown)
                for line, pattern in zip(shown, lines):
                    self.assertRegex(line, pattern)
                check_output_set(self.out, self.a, 128, 1024)
                check_output_set(self.out, self.b, 128, 1024)
        # The line of a file to standard output tells its bytes exactly.
        result = self.yenc("-v", "-c", "b.bin")
        line = result.stderr.splitlines()[0].decode()
        self.assertRegex(line, r"^yenc: b\.bin: " + FILE_LINE + "$")
        self.assertIn(f", 2.9 KiB in, {len(result.stdout) / 1024:.1f} KiB out, ", line)

    def test_lists_of_files(self):
        names = ["a.bin", "with space.bin", "b.bin"]
        write(os.path.join(self.root, "with space.bin"), os.urandom(2000))
        write(os.path.join(self.root, "lines.txt"), "\n".join(names).encode() + b"\n")
        write(os.path.join(self.root, "nuls.txt"), b"\0".join(map(str.encode, names)))
        # options, standard input, the names the text carries in order
        cases = [
            (["--files-from", "lines.txt"], None, names),
            (["--files-from=lines.txt", "old.yenc", "-f"], None, ["old.yenc"] + names),
            (["--files0-from", "nuls.txt"], None, names),
            (["--files-from", "-"], "\n".join(names).encode(), names),
            (["--files0-from", "-"], b"\0".join(map(str.encode, names)) + b"\0", names),
            (["--files0-from", "-"], b"", []),
        ]
        for options, data, expected in cases:
            with self.subTest(options=options, data=data):
                result = self.yenc("-q", "-c", *options, input=data if data is not None else b"")
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual([Block(block).begin["name"] for block in split_blocks(result.stdout)],
                                 [name.encode() for name in expected])
        # A list that holds an empty name is wrong as a whole: nothing is encoded.
        for option, data in (("--files-from", b"a.bin\n\nb.bin\n"), ("--files0-from", b"a.bin\0\0b.bin")):
            with self.subTest(option=option):
                result = self.yenc("-o", "out", option, "-", input=data)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stderr.splitlines()[0],
                                 f"yenc: {option}: the list on standard input holds an empty file name, "
                                 "as entry 2".encode())
                self.assertEqual(self.listing(), [])

    def test_folders_with_r_mirror_their_tree(self):
        tree = os.path.join(self.root, "tree")
        files = {"tree/z.bin": 1000, "tree/B.bin": 2000, "tree/sub/b.bin": 3000, "tree/sub/deeper/c.bin": 4000,
                 "tree/sub.bin": 500, "tree/\xe9t\xe9.bin": 600}
        for path, size in files.items():
            write(os.path.join(self.root, path), os.urandom(size))
        os.makedirs(os.path.join(tree, "empty"))
        os.symlink(self.a, os.path.join(tree, "link.bin"))
        os.symlink(os.path.join(self.root, "elsewhere"), os.path.join(tree, "sub", "folder-link"))
        os.makedirs(os.path.join(self.root, "elsewhere"))
        write(os.path.join(self.root, "elsewhere", "never.bin"), b"never")
        os.mkfifo(os.path.join(tree, "fifo"))
        # The order of the names' bytes, each folder's files and sub-folders in one order.
        order = ["tree/B.bin", "tree/sub/b.bin", "tree/sub/deeper/c.bin", "tree/sub.bin", "tree/z.bin",
                 "tree/\xe9t\xe9.bin"]
        result = self.yenc("-q", "--no-warnings", "-r", "-c", "tree", "a.bin")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual([Block(block).data for block in split_blocks(result.stdout)],
                         [read_bytes(os.path.join(self.root, path)) for path in order + ["a.bin"]])
        # Into out, the tree under the folder's own name, its sub-folders made as needed.
        result = self.yenc("-q", "--no-warnings", "-r", "--part-size", "1K", "-o", "out/mirror", "tree/")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        written = []
        for path in order:
            folder = os.path.join(self.out, "mirror", os.path.dirname(path))
            names, _ = check_output_set(folder, os.path.join(self.root, path), 128, 1024)
            written += [os.path.join(os.path.dirname(path), name) for name in names]
        found = [os.path.relpath(os.path.join(folder, name), os.path.join(self.out, "mirror"))
                 for folder, _, names in os.walk(os.path.join(self.out, "mirror")) for name in names]
        self.assertEqual(sorted(found), sorted(written))
        # Beside the sources, then once more: the outputs end in .yenc and are skipped, never encoded again,
        # and the sources fail as their outputs exist.
        result = self.yenc("-q", "--no-warnings", "-r", "-o", ".", "tree")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        result = self.yenc("-q", "--no-warnings", "-r", "-o", ".", "tree")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(len(result.stderr.splitlines()), len(order), result.stderr)
        self.assertTrue(all(b": destination exists (./tree/" in line for line in result.stderr.splitlines()))
        self.assertFalse([name for _, _, names in os.walk(tree) for name in names if name.endswith(".yenc.yenc")])
        # Without -r a folder is no source.
        result = self.yenc("-q", "-o", "out", "tree")
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"yenc: tree: source cannot be opened: it is a folder", result.stderr)

    @unittest.skipIf(os.geteuid() == 0, "permissions do not stop root")
    def test_a_folder_that_cannot_be_read_fails_alone(self):
        write(os.path.join(self.root, "tree", "locked", "x.bin"), b"x")
        write(os.path.join(self.root, "tree", "open.bin"), os.urandom(100))
        os.chmod(os.path.join(self.root, "tree", "locked"), 0)
        try:
            result = self.yenc("-q", "-r", "-o", "out", "tree")
        finally:
            os.chmod(os.path.join(self.root, "tree", "locked"), 0o755)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"yenc: tree/locked: the folder cannot be read: Permission denied", result.stderr)
        check_output_set(os.path.join(self.out, "tree"), os.path.join(self.root, "tree", "open.bin"), 128, None)

    def test_a_name_too_long_is_told_by_the_name_given(self):
        # The private folder where a source is copied or renamed is never shown.
        temporary = os.path.join(self.root, "tmp")
        os.mkdir(temporary)
        long_name = "n" * 256
        cases = [
            (["a.bin"], None, f"yenc: a.bin: it cannot be given the name {long_name}: File name too long"),
            (["-"], b"data", f"yenc: standard input: it cannot be copied under the name {long_name} into the "
                             f"temporary folder {temporary}: File name too long"),
        ]
        for args, data, message in cases:
            with self.subTest(args=args):
                result = self.yenc("-q", "--name", long_name, "-o", "out", *args, input=data,
                                   env={**os.environ, "TMPDIR": temporary})
                self.assertEqual((result.returncode, result.stderr.decode().splitlines()), (1, [message]))
                self.assertEqual(self.listing(), [])
                self.assertEqual(os.listdir(temporary), [])

    def test_the_progress_line_fits_the_terminal(self):
        long_name = "a-very-long-name-of-a-file-that-would-hide-the-numbers-" * 2 + "end.bin"
        write(os.path.join(self.root, long_name), os.urandom(2 * MiB))
        for columns in (80, 120, 300):
            with self.subTest(columns=columns):
                shown = self.on_terminal(columns, ["-j", "1", "--part-size", "64K", "-o", f"out{columns}", long_name])
                drawn = [line for line in re.findall(r"\r([^\r\x1b]+)\x1b\[K", shown)]
                self.assertTrue(drawn, shown)
                for line in drawn:
                    self.assertLessEqual(len(line), columns - 1, line)
                    # The numbers stay whole; the name gives way, in its middle.
                    self.assertRegex(line, r": part \d+ of 32, " + SIZES + " of 2.0 MiB, ")
                    if columns < 300:
                        self.assertRegex(line, r"^a-very-[\w-]*\.\.\.[\w-]*end\.bin: part")
                    else:
                        self.assertTrue(line.startswith(long_name + ": part"), line)

    def test_progress_in_a_log(self):
        # Standard error is a pipe: with --progress a plain line comes every five seconds, none without it.
        write(os.path.join(self.root, "big.bin"), os.urandom(8 * MiB))
        marker = os.path.join(self.root, "held")
        environment = {**os.environ, "LD_PRELOAD": IO_EVENTS, "ASAN_OPTIONS": "verify_asan_link_order=0",
                       "YENC_TEST_ON": "stdout", "YENC_TEST_DO": f"hold:{marker}"}
        process = subprocess.Popen([PROGRAM, "--progress", "-c", "big.bin"], cwd=self.root,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=environment,
                                   preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
        start = time.monotonic()
        line = process.stderr.readline()
        waited = time.monotonic() - start
        process.send_signal(signal.SIGINT)
        rest = process.stderr.read()
        process.wait(timeout=30)
        process.stderr.close()
        self.assertRegex(line.decode(), r"^yenc: big\.bin: " + SIZES + r" of 8\.0 MiB, [\d.]+ [KMG]iB/s, "
                         r"[\d. mins]+ left\n$")
        self.assertGreater(waited, 4)
        self.assertNotIn(b"\r", line + rest)
        self.assertEqual(self.yenc("-c", "b.bin").stderr.count(b"\n"), 1, "only the summary without --progress")

    def on_terminal(self, columns, args):
        """Runs the program with standard error on a terminal `columns` wide; what it showed there."""
        status, shown = run_on_terminal(PROGRAM, args, self.root, columns)
        self.assertEqual(status, 0)
        return shown


if __name__ == "__main__":
    IO_EVENTS = os.path.abspath(sys.argv.pop(2))
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
