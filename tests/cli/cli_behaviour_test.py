"""The program as a user meets it: wrong command lines, files and folders that
fail, odd names, a missing plugin, and what it shows on standard error.

Every case checks the exit status (2 for a wrong command line, 1 when a file
failed, never a signal), the message, and what is left in the output folder:
never a file or a set that only looks complete.

Usage: cli_behaviour_test.py YENC_PROGRAM CLASSLESS_PLUGIN
"""

import os
import pty
import resource
import signal
import subprocess
import sys
import tempfile
import unittest

from yenc_blocks import Block, check_output_set, read_bytes, run_yenc, split_blocks

PROGRAM = None
CLASSLESS_PLUGIN = None
AS_ROOT = os.geteuid() == 0

# Bytes that all encode to escape pairs, so their encoded text is twice as long.
ESCAPED = bytes([0x13])

# Every wrong command line: exit 2, a one-line message with the hint, and no output.
USAGE_ERRORS = [
    (["--part-size", "0"], "--part-size: '0'"),
    (["--part-size", "-5"], "--part-size: '-5'"),
    (["--part-size", "abc"], "--part-size: 'abc'"),
    (["--part-size", "5X"], "--part-size: '5X'"),
    (["--part-size", ""], "--part-size: ''"),
    (["--part-size", "2147483648"], "--part-size: '2147483648'"),
    (["--part-size", "2048M"], "--part-size: '2048M'"),
    (["--part-size=1.5K"], "--part-size: '1.5K'"),
    (["--line-length", "abc"], "--line-length: 'abc'"),
    (["--line-length", "2147483648"], "--line-length: '2147483648'"),
    (["--line-length", " 5"], "--line-length: ' 5'"),
    (["-j", "0"], "-j: '0'"),
    (["-j", "many"], "-j: 'many'"),
    (["-o", ""], "-o: "),
    (["-c"], "-o and -c exclude each other"),
    (["--frobnicate"], "unknown or ambiguous option --frobnicate"),
    (["-x"], "unknown option -x"),
    (["--part-size"], "option --part-size needs a value"),
    (["-o"], "option -o needs a value"),
]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as file:
        file.write(data)


def limit_file_size(limit):
    """For a child: files may grow to `limit` bytes; a write beyond fails
    (with SIGXFSZ ignored) instead of ending the process."""
    def apply():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return apply


class CliTest(unittest.TestCase):
    def setUp(self):
        self.temporary = tempfile.TemporaryDirectory(prefix="yenc-cli-")
        self.root = self.temporary.name
        self.out = os.path.join(self.root, "out")
        os.mkdir(self.out)
        self.a = os.path.join(self.root, "a.bin")
        self.b = os.path.join(self.root, "b.bin")
        write(self.a, os.urandom(10000))
        write(self.b, os.urandom(3000))

    def tearDown(self):
        for folder, subfolders, _ in os.walk(self.root):
            for name in subfolders:
                os.chmod(os.path.join(folder, name), 0o755)
        self.temporary.cleanup()

    def yenc(self, *args, **kwargs):
        return run_yenc(PROGRAM, list(args), cwd=self.root, **kwargs)

    def listing(self):
        return sorted(os.listdir(self.out))

    def assert_failed(self, result, *messages):
        """Exit 1, and each message on a line of its own in standard error."""
        stderr = result.stderr.decode(errors="replace")
        self.assertEqual(result.returncode, 1, stderr)
        lines = stderr.splitlines()
        for message in messages:
            self.assertTrue(any(message in line for line in lines), f"{message!r} not in {stderr!r}")

    def test_wrong_command_lines_are_usage_errors(self):
        for args, message in USAGE_ERRORS:
            with self.subTest(args=args):
                result = self.yenc("-o", "out", "a.bin", *args)
                stderr = result.stderr.decode(errors="replace")
                self.assertEqual(result.returncode, 2, stderr)
                self.assertEqual(len(stderr.splitlines()), 2, stderr)
                self.assertIn(message, stderr.splitlines()[0])
                self.assertIn("--help", stderr.splitlines()[1])
                self.assertEqual(self.listing(), [])
        result = self.yenc()
        self.assertEqual((result.returncode, result.stderr.splitlines()[0]), (2, b"yenc: no file given"))

    def test_extreme_values_are_accepted(self):
        for args in (["--part-size", "2147483647"], ["--part-size", "2047M"], ["--part-size", "1k"],
                     ["--line-length", "-2147483648"], ["--line-length", "0"], ["--line-length", "2147483647"]):
            with self.subTest(args=args):
                out = os.path.join(self.root, "out-" + "".join(args).strip("-"))
                os.mkdir(out)
                result = self.yenc("-q", *args, "-o", out, "b.bin")
                self.assertEqual(result.returncode, 0, result.stderr)
                decoded = b""
                for name in sorted(os.listdir(out)):
                    (text,) = split_blocks(read_bytes(os.path.join(out, name)))
                    decoded += Block(text).data
                self.assertEqual(decoded, read_bytes(self.b))

    def test_help_and_version(self):
        for args, start in ((["--help"], b"Usage: yenc "), (["--version"], b"yenc ")):
            with self.subTest(args=args):
                result = self.yenc(*args)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertTrue(result.stdout.startswith(start), result.stdout)

    def test_files_that_fail(self):
        folder = os.path.join(self.root, "folder")
        os.mkdir(folder)
        write(os.path.join(self.root, "x", "same.bin"), b"first")
        write(os.path.join(self.root, "y", "same.bin"), b"second")
        # arguments, message, the sources whole files of which are left in out
        cases = [
            (["missing.bin"], "missing.bin: source cannot be opened", []),
            (["a.bin", "missing.bin", "b.bin"], "missing.bin: source cannot be opened", ["a.bin", "b.bin"]),
            (["--part-size", "1K", "missing.bin"], "missing.bin: source cannot be opened", []),
            (["folder"], "folder: source cannot be opened", []),
            (["--part-size", "1K", "folder"], "folder: source cannot be opened", []),
            (["x/same.bin", "y/same.bin"], "y/same.bin: destination exists", ["x/same.bin"]),
            (["-j", "8", "x/same.bin", "y/same.bin"], "y/same.bin: destination exists", ["x/same.bin"]),
        ]
        for args, message, left in cases:
            with self.subTest(args=args):
                for name in self.listing():
                    os.remove(os.path.join(self.out, name))
                self.assert_failed(self.yenc("-q", "-o", "out", *args), message)
                self.assertEqual(self.listing(), sorted(os.path.basename(source) + ".yenc" for source in left))
                for source in left:
                    check_output_set(self.out, os.path.join(self.root, source), 128, None)

    def test_existing_destinations_are_never_touched(self):
        # files placed in out beforehand, options: the whole set is refused before anything is written
        cases = [
            (["a.bin.yenc"], []),
            (["a.bin.2.yenc"], ["--part-size", "4K"]),
            (["a.bin.3.yenc"], ["--part-size", "4K"]),
        ]
        for existing, options in cases:
            with self.subTest(existing=existing, options=options):
                for name in self.listing():
                    os.remove(os.path.join(self.out, name))
                for name in existing:
                    write(os.path.join(self.out, name), b"old")
                result = self.yenc("-q", *options, "-o", "out", "a.bin")
                self.assert_failed(result, "a.bin: destination exists")
                self.assertNotIn(b"removed", result.stderr, "parts were written before the refusal")
                self.assertEqual(self.listing(), existing)
                for name in existing:
                    self.assertEqual(read_bytes(os.path.join(self.out, name)), b"old")
        # A link that leads nowhere is the user's too: refused alike in both modes, and left alone.
        for link, options, message in (("b.bin.2.yenc", ["--part-size", "1K"], "b.bin: destination exists"),
                                       ("b.bin.yenc", [], "b.bin: destination exists")):
            with self.subTest(link=link):
                for name in self.listing():
                    os.remove(os.path.join(self.out, name))
                os.symlink("nowhere", os.path.join(self.out, link))
                self.assert_failed(self.yenc("-q", *options, "-o", "out", "b.bin"), message)
                self.assertEqual(self.listing(), [link])
                self.assertTrue(os.path.islink(os.path.join(self.out, link)))

    def test_output_folders_that_cannot_be_written(self):
        for folder in ("nowhere", "a.bin/sub"):
            with self.subTest(folder=folder):
                self.assert_failed(self.yenc("-q", "-o", folder, "b.bin"), folder)
        self.assertEqual(sorted(os.listdir(self.root)), ["a.bin", "b.bin", "out"])

    @unittest.skipIf(AS_ROOT, "permissions do not stop root")
    def test_permissions(self):
        os.chmod(self.out, 0o555)
        self.assert_failed(self.yenc("-q", "-o", "out", "b.bin"), "b.bin: destination cannot be written")
        os.chmod(self.out, 0o755)
        os.chmod(self.b, 0)
        self.assert_failed(self.yenc("-q", "-o", "out", "b.bin", "a.bin"), "b.bin: source cannot be opened")
        self.assertEqual(self.listing(), ["a.bin.yenc"])

    def test_a_write_that_fails_removes_what_was_written(self):
        # Part 2 (escaped bytes only) encodes to about 8.3 KiB, beyond the limit
        # of 6,000 bytes per file that part 1 (random bytes, about 4.2 KiB) stays under.
        write(os.path.join(self.root, "mixed.bin"), os.urandom(4096) + ESCAPED * 4096 + os.urandom(100))
        write(os.path.join(self.root, "escaped.bin"), ESCAPED * 8192)
        cases = [
            (["--part-size", "4K", "mixed.bin"], "mixed.bin: destination cannot be written", "removed"),
            (["escaped.bin"], "escaped.bin: destination cannot be written", "removed"),
        ]
        for args, message, removal in cases:
            with self.subTest(args=args):
                result = self.yenc("-q", "-o", "out", *args, preexec_fn=limit_file_size(6000))
                self.assert_failed(result, message)
                self.assertIn(removal, result.stderr.decode())
                self.assertEqual(self.listing(), [])

    def test_names_with_spaces_and_other_scripts(self):
        names = ["a file.bin", "Grüße – ü.bin", "名前.dat", "-dash.bin"]
        for name in names:
            write(os.path.join(self.root, name), os.urandom(5000))
        for options, part_size in (([], None), (["--part-size", "2K"], 2048)):
            with self.subTest(options=options):
                for old in self.listing():
                    os.remove(os.path.join(self.out, old))
                result = self.yenc("-q", *options, "-o", "out", "--", *names)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                for name in names:
                    check_output_set(self.out, os.path.join(self.root, name), 128, part_size)

    def test_plugins_that_cannot_serve(self):
        environment = dict(os.environ)
        cases = [
            (["--plugin", "/nowhere/YEncEncoder.so"], {}, "/nowhere/YEncEncoder.so"),
            ([], {"YENC_PLUGIN": "/nowhere/else.so"}, "/nowhere/else.so"),
            (["--plugin", CLASSLESS_PLUGIN], {}, "no YEncEncoder class"),
            (["--plugin", self.a], {}, "a.bin"),
        ]
        for options, variables, message in cases:
            with self.subTest(options=options, variables=variables):
                result = self.yenc("-q", *options, "-o", "out", "b.bin", env={**environment, **variables})
                self.assert_failed(result, message)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertEqual(self.listing(), [])

    def test_the_plugin_does_the_encoding(self):
        # The program holds none of the control words: every line of yEnc text comes from the plugin.
        program = read_bytes(PROGRAM)
        for word in (b"=ybegin", b"=ypart", b"=yend"):
            self.assertNotIn(word, program)

    def test_standard_output_goes_on_past_a_failed_file(self):
        result = self.yenc("-q", "-c", "a.bin", "missing.bin", "b.bin")
        self.assert_failed(result, "missing.bin: source cannot be opened")
        blocks = split_blocks(result.stdout)
        self.assertEqual([Block(block).data for block in blocks],
                         [read_bytes(self.a), read_bytes(self.b)])
        self.assertEqual(self.listing(), [])

    def test_standard_output_that_cannot_be_written(self):
        for args in (["a.bin"], ["--part-size", "1K", "a.bin", "b.bin"]):
            with self.subTest(args=args), open("/dev/full", "wb") as full:
                result = self.yenc("-q", "-c", *args, stdout=full)
                self.assert_failed(result, "standard output cannot be written: No space left on device")

    def test_summary_and_progress(self):
        result = self.yenc("--part-size", "1K", "-o", "out", "a.bin", "b.bin")
        self.assertEqual(result.returncode, 0)
        (summary,) = result.stderr.decode().splitlines()
        self.assertIn("2 files", summary)
        self.assertIn("13 parts", summary)
        self.assertNotIn("\r", result.stderr.decode())
        # On a terminal: a progress line rewritten in place, cleared before the summary.
        for quiet, expect_output in ((False, True), (True, False)):
            with self.subTest(quiet=quiet):
                for name in self.listing():
                    os.remove(os.path.join(self.out, name))
                shown = self.on_terminal(["-q"] * quiet + ["-j", "1", "--part-size", "1K", "-o", "out", "a.bin", "b.bin"])
                if expect_output:
                    self.assertIn("a.bin: part 1 of 10", shown)
                    self.assertIn("\r\x1b[K", shown)
                    self.assertIn("2 files", shown.rsplit("\r\x1b[K", 1)[1])
                else:
                    self.assertEqual(shown, "")

    def on_terminal(self, args):
        """Runs the program with standard error on a terminal; what it showed there."""
        controller, terminal = pty.openpty()
        process = subprocess.Popen([PROGRAM, *args], cwd=self.root, stdout=subprocess.DEVNULL,
                                   stderr=terminal, stdin=subprocess.DEVNULL)
        os.close(terminal)
        shown = b""
        while True:
            try:
                chunk = os.read(controller, 4096)
            except OSError:
                break
            if not chunk:
                break
            shown += chunk
        os.close(controller)
        self.assertEqual(process.wait(), 0)
        return shown.decode(errors="replace")


if __name__ == "__main__":
    CLASSLESS_PLUGIN = os.path.abspath(sys.argv.pop(2))
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
