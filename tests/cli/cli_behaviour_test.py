"""The program as a user meets it: wrong command lines, files and folders that
fail, odd names, a missing plugin, and what it shows on standard error.

Every case checks the exit status (2 for a wrong command line, 1 when a file
failed, never a signal), the message, and what is left in the output folder:
never a file or a set that only looks complete.

Faults of the world are made to happen: a source that changes, or a program
held still while its files are half written, through an LD_PRELOAD library
(io_events_preload.cpp); a full disk through a small tmpfs of a mount
namespace of its own.

Usage: cli_behaviour_test.py YENC_PROGRAM CLASSLESS_PLUGIN IO_EVENTS_PRELOAD MAN_PAGE
"""

import os
import pty
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from yenc_blocks import Block, check_output_set, read_bytes, run_on_terminal, run_yenc, shown_by_ls, split_blocks

PROGRAM = None
CLASSLESS_PLUGIN = None
IO_EVENTS = None
MAN_PAGE = None
AS_ROOT = os.geteuid() == 0

# Bytes that all encode to escape pairs, so their encoded text is twice as long.
ESCAPED = bytes([0x13])
MiB = 1024 * 1024

# Linux names are bytes: Latin-1, bytes that no UTF-8 holds, a sequence cut short, a stray continuation byte.
NOT_UTF8_NAMES = [b"caf\xe9.bin", b"\xff\xfe.bin", b"cut\xe2\x82.bin", b"\xc3\xa9\x80.bin"]

NON_ASCII_WARNING = (b"the name holds bytes outside ASCII, which readers decode differently "
                     b"(NZBGet as Latin-1, SABnzbd as UTF-8 first)")

# Every wrong command line: exit 2, a one-line message with the hint, and no output.
USAGE_ERRORS = [
    (["--part-size", "0"], "--part-size: '0'"),
    (["--part-size", "-5"], "--part-size: '-5'"),
    (["--part-size", "abc"], "--part-size: 'abc'"),
    (["--part-size", "5X"], "--part-size: '5X'"),
    (["--part-size", ""], "--part-size: ''"),
    (["--part-size", "2147483648"], "--part-size: '2147483648'"),
    (["--part-size", "2048M"], "--part-size: '2048M' is out of range"),
    (["--part-size", "3G"], "--part-size: '3G' is out of range: a part holds 1 to 2147483647 bytes"),
    (["--part-size", "1T"], "--part-size: '1T' is out of range"),
    (["--part-size", "99999999999999999999"], "--part-size: '99999999999999999999' is out of range"),
    (["--part-size", "2P"], "--part-size: '2P' is not a size"),
    (["--max-size", "0"], "--max-size: '0' is out of range"),
    (["--max-size", "lots"], "--max-size: 'lots' is not a size"),
    (["--max-size", "8388608T"], "--max-size: '8388608T' is out of range: the limit is 1 to 9223372036854775807 bytes"),
    (["--part-size", "\x1b[31m"], "--part-size: ''$'\\033''[31m' is not a size"),
    (["b.bin", "--name", "x.bin"], "--name names one file, but 2 are given"),
    (["--name", ""], "--name: the name is empty"),
    (["--name", "a/b"], "--name: 'a/b' holds a '/'"),
    (["--name", ".."], "--name: '..' is not a file name"),
    (["--name", "a\nb"], "--name: the name holds a control character"),
    (["-"], "standard input has no name of its own: give it one with --name TEXT"),
    (["-", "-", "--name", "x"], "standard input (-) can be read only once"),
    (["--part-size=1.5K"], "--part-size: '1.5K'"),
    (["--line-length", "abc"], "--line-length: 'abc'"),
    (["--line-length", "2147483648"], "--line-length: '2147483648'"),
    (["--line-length", " 5"], "--line-length: ' 5'"),
    (["-j", "0"], "-j: '0'"),
    (["-j", "many"], "-j: 'many'"),
    (["-o", ""], "-o: "),
    (["-c"], "-o and -c exclude each other"),
    (["--frobnicate"], "unknown option '--frobnicate'"),
    (["--frobnicate=3"], "unknown option '--frobnicate'"),
    (["-qx"], "unknown option '-x'"),
    (["--p"], "option '--p' is ambiguous"),
    (["--part-size"], "option '--part-size' needs a value"),
    (["-o"], "option '-o' needs a value"),
    (["--jobs"], "option '--jobs' needs a value"),
    # An option is named as it was written, never by the short form it stands for.
    (["--stdout=x"], "option '--stdout' doesn't allow an argument"),
    (["--std=x"], "option '--std' doesn't allow an argument"),
    (["--quiet=1"], "option '--quiet' doesn't allow an argument"),
    (["--jobs", "many"], "--jobs: 'many' is not a number of jobs of 1 or more"),
    (["--jobs=0"], "--jobs: '0'"),
    (["-qj0"], "-j: '0'"),
    (["--files-from", "missing.list"], "--files-from: the list 'missing.list' cannot be read: No such file or directory"),
    (["--files0-from", "-", "-"], "standard input holds the list of --files0-from, so it cannot also be a source"),
    (["-r", "--name", "x.bin"], "--name names one file, and -r encodes the many under a folder"),
]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as file:
        file.write(data)


def default_signals():
    """For a child: the signals that a test sends act as by default, even where
    the test itself was started with them ignored (in the background, say)."""
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGPIPE):
        signal.signal(number, signal.SIG_DFL)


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

    def preloaded(self, **settings):
        """The environment of a run with the I/O events library and its settings."""
        # Under AddressSanitizer the library comes before the sanitizer's runtime, which is harmless here.
        return {**os.environ, "LD_PRELOAD": IO_EVENTS, "ASAN_OPTIONS": "verify_asan_link_order=0", **settings}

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
                result = self.yenc("-o", "out", "a.bin", *args, stdin=subprocess.DEVNULL)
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
                     ["--part-size", "1G"], ["--part-size", "1g"],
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

    def test_output_folders_that_cannot_be_made(self):
        for folder, reason in (("a.bin", "not a folder"), ("a.bin/sub", "Not a directory"),
                               ("a.bin/sub/deeper", "Not a directory")):
            with self.subTest(folder=folder):
                self.assert_failed(self.yenc("-q", "-o", folder, "b.bin"), f"yenc: output folder {folder}: {reason}")
        self.assertEqual(sorted(os.listdir(self.root)), ["a.bin", "b.bin", "out"])

    def test_output_folders_are_made_as_mkdir_p_makes_them(self):
        for umask, mode in ((0o022, 0o755), (0o077, 0o700)):
            with self.subTest(umask=oct(umask)):
                folder = os.path.join(self.root, f"new-{umask:o}")
                result = self.yenc("-q", "-o", os.path.join(folder, "deep", "er") + "/", "a.bin",
                                   preexec_fn=lambda: os.umask(umask))
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                check_output_set(os.path.join(folder, "deep", "er"), self.a, 128, None)
                for made in (folder, os.path.join(folder, "deep"), os.path.join(folder, "deep", "er")):
                    self.assertEqual(os.stat(made).st_mode & 0o777, mode, made)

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
            (["--part-size", "4K", "mixed.bin"], "mixed.bin: destination cannot be written (out/mixed.bin.2.yenc): "
             "File too large", "removed"),
            (["escaped.bin"], "escaped.bin: destination cannot be written (out/escaped.bin.yenc): File too large",
             "removed"),
        ]
        for args, message, removal in cases:
            with self.subTest(args=args):
                result = self.yenc("-q", "-o", "out", *args, preexec_fn=limit_file_size(6000))
                self.assert_failed(result, message)
                self.assertIn(removal, result.stderr.decode())
                self.assertEqual(self.listing(), [])

    def test_names_with_spaces_and_other_scripts(self):
        ascii_names = ["a file.bin", "-dash.bin"]
        other_names = ["Grüße – ü.bin", "名前.dat", *map(os.fsdecode, NOT_UTF8_NAMES)]
        names = ascii_names + other_names
        for name in names:
            write(os.path.join(self.root, name), os.urandom(5000))
        for options, part_size in (([], None), (["--part-size", "2K"], 2048)):
            with self.subTest(options=options):
                for old in self.listing():
                    os.remove(os.path.join(self.out, old))
                result = self.yenc("-q", *options, "-o", "out", "--", *names)
                self.assertEqual(result.returncode, 0, result.stderr)
                # Every name outside ASCII is encoded byte for byte, and warned of, shown as ls shows it.
                self.assertEqual(sorted(result.stderr.splitlines()),
                                 sorted(b"yenc: " + shown_by_ls(self.root, name) + b": warning: " + NON_ASCII_WARNING
                                        for name in other_names))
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
        for args, failed in ((["a.bin"], "1 file failed"), (["--part-size", "1K", "a.bin", "b.bin"], "2 files failed")):
            with self.subTest(args=args), open("/dev/full", "wb") as full:
                result = self.yenc("-c", *args, stdout=full)
                self.assert_failed(result, "standard output cannot be written: No space left on device")
                summary = result.stderr.decode().splitlines()[-1]
                self.assertIn("encoded 0 files, 0 parts", summary)
                self.assertIn(failed, summary)

    def test_standard_output_goes_out_in_blocks_of_a_mebibyte(self):
        big = os.path.join(self.root, "big.bin")
        write(big, os.urandom(5 * MiB))
        log = os.path.join(self.root, "writes.log")
        with open(os.path.join(self.root, "all.yenc"), "wb") as text:
            result = self.yenc("-q", "-c", "big.bin", "a.bin", stdout=text,
                               env=self.preloaded(YENC_TEST_STDOUT_WRITES=log))
        self.assertEqual(result.returncode, 0, result.stderr)
        sizes = [int(line) for line in read_bytes(log).split()]
        # Whole blocks while the big file lasts, then its rest, then the small file at its end.
        self.assertEqual(sizes[:5], [MiB] * 5, sizes)
        self.assertEqual(len(sizes), 7, sizes)
        blocks = split_blocks(read_bytes(os.path.join(self.root, "all.yenc")))
        self.assertEqual([Block(block).data for block in blocks], [read_bytes(big), read_bytes(self.a)])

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

    def test_a_source_that_changes_while_it_is_encoded(self):
        # options, the moment, the change: the file fails, and none of its set is left
        cases = [
            (["-o", "out"], "create:a.bin.yenc", "grow"),
            (["-o", "out"], "create:a.bin.yenc", "truncate"),
            (["-o", "out"], "create:a.bin.yenc", "touch"),
            (["-o", "out"], "create:a.bin.yenc", "replace"),
            (["-o", "out", "--part-size", "2K"], "create:a.bin.3.yenc", "truncate"),
            (["-o", "out", "--part-size", "2K"], "create:a.bin.5.yenc", "grow"),
            (["-o", "out", "--part-size", "2K", "-j", "4"], "create:a.bin.2.yenc", "replace"),
            (["-c"], "stdout", "grow"),
            (["-c", "--part-size", "1M"], "stdout", "touch"),
        ]
        for options, moment, change in cases:
            with self.subTest(options=options, moment=moment, change=change):
                for name in self.listing():
                    os.remove(os.path.join(self.out, name))
                # Standard output is first written after 1 MiB of text, while the big file is still read.
                source = "big.bin" if moment == "stdout" else "a.bin"
                write(os.path.join(self.root, source), os.urandom(3 * MiB if moment == "stdout" else 10000))
                result = self.yenc("-q", *options, source, "b.bin", stdout=subprocess.DEVNULL,
                                   env=self.preloaded(YENC_TEST_ON=moment,
                                                      YENC_TEST_DO=f"{change}:{os.path.join(self.root, source)}"))
                self.assert_failed(result, f"{source}: the file changed while it was being encoded")
                self.assertFalse([name for name in self.listing() if name.startswith(source)])
                if "-c" not in options:
                    # The file that stayed as it was is encoded all the same.
                    check_output_set(self.out, self.b, 128, 2048 if "--part-size" in options else None)

    def test_standard_input_and_other_sources_without_a_size(self):
        data = os.urandom(5000)
        reference = os.path.join(self.root, "named.bin")
        write(reference, data)
        fifo = os.path.join(self.root, "fifo")
        os.mkfifo(fifo)
        # options, what yenc reads, the name the text carries
        cases = [
            (["--name", "named.bin"], "-", "named.bin"),
            (["--name", "named.bin", "--part-size", "2K"], "-", "named.bin"),
            (["--part-size", "2K"], "fifo", "fifo"),
            (["--name", "named.bin", "-j", "2", "--part-size", "1K"], "fifo", "named.bin"),
        ]
        temporary = os.path.join(self.root, "tmp")
        os.mkdir(temporary)
        for options, source, name in cases:
            with self.subTest(options=options, source=source):
                for old in self.listing():
                    os.remove(os.path.join(self.out, old))
                environment = {**os.environ, "TMPDIR": temporary}
                if source == "fifo":
                    writer = subprocess.Popen(["sh", "-c", f"cat named.bin > {fifo}"], cwd=self.root)
                    result = self.yenc("-q", *options, "-o", "out", source, env=environment)
                    writer.wait()
                else:
                    result = self.yenc("-q", *options, "-o", "out", source, input=data, env=environment)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                part_size = 2048 if "2K" in options else 1024 if "1K" in options else None
                # The data under the name that the text carries.
                expected = os.path.join(self.root, "expected", name)
                write(expected, data)
                check_output_set(self.out, expected, 128, part_size)
                self.assertEqual(os.listdir(temporary), [], "the spooled copy was left behind")
        # A file of /proc reports the size 0 and gives data.
        result = self.yenc("-q", "-c", "/proc/self/cmdline")
        self.assertEqual(result.returncode, 0, result.stderr)
        (block,) = split_blocks(result.stdout)
        self.assertTrue(Block(block).data.startswith(os.fsencode(PROGRAM)), Block(block).data)
        self.assertEqual(Block(block).begin["size"], str(len(Block(block).data)))

    def test_devices_and_endless_sources_fail_cleanly(self):
        temporary = os.path.join(self.root, "tmp")
        os.mkdir(temporary)
        environment = {**os.environ, "TMPDIR": temporary}
        # Bounded, so that a program that reads the device cannot fill the disk.
        bounded = {"preexec_fn": limit_file_size(50 * MiB), "timeout": 60}
        result = self.yenc("-q", "-o", "out", "/dev/zero", "b.bin", env=environment, **bounded)
        self.assert_failed(result, "/dev/zero: a device is not encoded, as it may never end")
        self.assertEqual(self.listing(), ["b.bin.yenc"])
        endless = subprocess.Popen(["yes"], stdout=subprocess.PIPE)
        result = self.yenc("-q", "--max-size", "3M", "--name", "yes.txt", "-o", "out", "-", stdin=endless.stdout,
                           env=environment, **bounded)
        endless.kill()
        endless.wait()
        endless.stdout.close()
        self.assert_failed(result, "standard input: it holds more than 3.0 MiB, the limit set with --max-size")
        self.assertEqual(self.listing(), ["b.bin.yenc"])
        self.assertEqual(os.listdir(temporary), [])
        # Without a limit, the copy stops short of filling the temporary folder.
        endless = subprocess.Popen(["yes"], stdout=subprocess.PIPE)
        result = self.on_small_disk(temporary, ["-q", "--name", "yes.txt", "-o", "out", "-"], stdin=endless.stdout,
                                    env=environment, **bounded)
        endless.kill()
        endless.wait()
        endless.stdout.close()
        self.assert_failed(result, "standard input: it holds more than", f"that the temporary folder {temporary} can spare")
        self.assertEqual(self.listing(), ["b.bin.yenc"])

    def test_names_with_control_characters_need_another_name(self):
        for name in ("line\nbreak.bin", "carriage\rreturn.bin", "tab\t.bin", "delete\x7f.bin", "\x1b[31mred.bin"):
            with self.subTest(name=name):
                for old in self.listing():
                    os.remove(os.path.join(self.out, old))
                write(os.path.join(self.root, name), os.urandom(3000))
                self.assert_failed(self.yenc("-q", "-o", "out", name),
                                   "the name holds a control character, which the encoded text cannot carry; "
                                   "give the file another name with --name TEXT")
                self.assertEqual(self.listing(), [])
                result = self.yenc("-q", "--part-size", "1K", "--name", "plain.bin", "-o", "out", name)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                os.rename(os.path.join(self.root, name), os.path.join(self.root, "plain.bin"))
                check_output_set(self.out, os.path.join(self.root, "plain.bin"), 128, 1024)

    def test_force_replaces_existing_outputs(self):
        # files in out beforehand, options
        cases = [
            (["a.bin.yenc"], []),
            (["a.bin.2.yenc", "a.bin.3.yenc"], ["--part-size", "4K"]),
            (["a.bin.yenc"], ["--part-size", "1M"]),
        ]
        for existing, options in cases:
            for force in (["-f"], ["--force"]):
                with self.subTest(existing=existing, options=options, force=force):
                    for name in self.listing():
                        os.remove(os.path.join(self.out, name))
                    for name in existing:
                        write(os.path.join(self.out, name), b"old " * 10000)
                    result = self.yenc("-q", *force, *options, "-o", "out", "a.bin")
                    self.assertEqual((result.returncode, result.stderr), (0, b""))
                    part_size = 4096 if "4K" in options else None
                    names, _ = check_output_set(self.out, self.a, 128, part_size)
                    self.assertEqual(self.listing(), sorted(names))
        # A link that leads nowhere is replaced by the file itself; its target is never created.
        for name in self.listing():
            os.remove(os.path.join(self.out, name))
        os.symlink(os.path.join(self.root, "target"), os.path.join(self.out, "b.bin.yenc"))
        result = self.yenc("-q", "-f", "-o", "out", "b.bin")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertFalse(os.path.islink(os.path.join(self.out, "b.bin.yenc")))
        self.assertFalse(os.path.exists(os.path.join(self.root, "target")))
        # What cannot be removed is not replaced.
        os.remove(os.path.join(self.out, "b.bin.yenc"))
        os.mkdir(os.path.join(self.out, "b.bin.yenc"))
        self.assert_failed(self.yenc("-q", "-f", "-o", "out", "b.bin"),
                           "b.bin: destination cannot be replaced (out/b.bin.yenc): Is a directory")

    def test_names_that_are_not_utf8_keep_their_bytes(self):
        name = os.fsdecode(b"caf\xe9.bin")
        write(os.path.join(self.root, name), os.urandom(3000))
        result = self.yenc("-q", "-c", name)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.startswith(b"=ybegin line=128 size=3000 name=caf\xe9.bin\r\n"))

    def test_failed_writes_carry_the_system_reason(self):
        long_name = "n" * 250
        write(os.path.join(self.root, long_name), os.urandom(3000))
        self.assert_failed(self.yenc("-q", "--part-size", "1K", "-o", "out", long_name),
                           f"{long_name}: destination cannot be written (out/{long_name}.1.yenc): File name too long")
        self.assertEqual(self.listing(), [])
        # A disk that fills: a tmpfs of 64 KiB in a mount namespace of the test's own.
        write(os.path.join(self.root, "large.bin"), os.urandom(200000))
        full = os.path.join(self.root, "full")
        os.mkdir(full)
        for options in ([], ["--part-size", "20K"]):
            with self.subTest(options=options):
                result = self.on_small_disk(full, ["-q", *options, "-o", full, "large.bin"])
                self.assert_failed(result, "large.bin: destination cannot be written", "No space left on device")
                self.assertEqual(os.listdir(full), [])

    def on_small_disk(self, folder, args, **kwargs):
        """Runs the program with a tmpfs of 64 KiB at `folder`, in a mount namespace of its own."""
        mounted = f"mount -t tmpfs -o size=64k yenc-test {folder} && exec \"$@\""
        result = subprocess.run(["unshare", "-rm", "sh", "-c", mounted, "sh", PROGRAM, *args], cwd=self.root,
                                capture_output=True, **kwargs)
        if b"unshare" in result.stderr or b"mount:" in result.stderr:
            self.skipTest(f"no mount namespace here: {result.stderr!r}")
        return result

    def test_signals_remove_every_set_that_is_not_complete(self):
        write(os.path.join(self.root, "c.bin"), os.urandom(6000))
        # signal, options, where the program is held: exit 128 + the signal, and only complete sets left
        cases = [
            (signal.SIGINT, ["--part-size", "2K", "-o", "out", "a.bin"], "create:a.bin.3.yenc"),
            (signal.SIGTERM, ["-j", "1", "-o", "out", "b.bin", "a.bin", "c.bin"], "create:a.bin.yenc"),
            (signal.SIGHUP, ["-j", "3", "--part-size", "1K", "-o", "out", "b.bin", "a.bin", "c.bin"],
             "create:a.bin.04.yenc"),
            (signal.SIGINT, ["-c", "b.bin", "a.bin"], "stdout"),
        ]
        for number, options, moment in cases:
            with self.subTest(signal=number.name, options=options):
                for name in self.listing():
                    os.remove(os.path.join(self.out, name))
                marker = os.path.join(self.root, "held")
                process = subprocess.Popen([PROGRAM, "-q", *options], cwd=self.root, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.PIPE, preexec_fn=default_signals,
                                           env=self.preloaded(YENC_TEST_ON=moment, YENC_TEST_DO=f"hold:{marker}"))
                self.wait_for(marker)
                os.remove(marker)
                process.send_signal(number)
                _, stderr = process.communicate(timeout=30)
                self.assertEqual(process.returncode, 128 + number, stderr)
                self.assertIn(f"yenc: interrupted by {number.name}", stderr.decode())
                self.assertFalse(any(name.startswith("a.bin") for name in self.listing()), self.listing())
                # Whatever was complete stays, and is complete.
                for source in sorted({name.split(".")[0] + ".bin" for name in self.listing()}):
                    check_output_set(self.out, os.path.join(self.root, source), 128,
                                     1024 if "1K" in options else None)

    def test_a_signal_ignored_at_the_start_stays_ignored(self):
        marker = os.path.join(self.root, "held")

        def ignore_hangups():
            default_signals()
            signal.signal(signal.SIGHUP, signal.SIG_IGN)

        process = subprocess.Popen([PROGRAM, "-q", "-o", "out", "a.bin"], cwd=self.root, stderr=subprocess.PIPE,
                                   preexec_fn=ignore_hangups,
                                   env=self.preloaded(YENC_TEST_ON="create:a.bin.yenc", YENC_TEST_DO=f"hold:{marker}"))
        self.wait_for(marker)
        process.send_signal(signal.SIGHUP)
        with self.assertRaises(subprocess.TimeoutExpired):
            process.wait(timeout=0.5)
        process.send_signal(signal.SIGTERM)
        _, stderr = process.communicate(timeout=30)
        self.assertEqual(process.returncode, 128 + signal.SIGTERM, stderr)
        self.assertEqual(self.listing(), [])

    def test_interrupted_while_spooling_standard_input(self):
        # Taken late, the signal watch wakes only after the run has ended: the
        # signal, which came before the end, still ends the program as interrupted.
        cases = [("on time", ["-o", "out"], {}),
                 ("taken late", ["-c"], {"YENC_TEST_LATE_POLL": "2000"})]
        for label, options, settings in cases:
            with self.subTest(label):
                temporary = os.path.join(self.root, "tmp " + label)
                os.mkdir(temporary)
                process = subprocess.Popen([PROGRAM, "-q", "--name", "x.bin", *options, "-"], cwd=self.root,
                                           stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                           preexec_fn=default_signals,
                                           env={**self.preloaded(**settings), "TMPDIR": temporary})
                process.stdin.write(os.urandom(100000))
                process.stdin.flush()
                self.wait_for(temporary, lambda: any(os.listdir(os.path.join(temporary, folder))
                                                     for folder in os.listdir(temporary)))
                process.send_signal(signal.SIGTERM)
                _, stderr = process.communicate(timeout=30)
                self.assertEqual(process.returncode, 128 + signal.SIGTERM, stderr)
                self.assertIn(b"interrupted by SIGTERM", stderr)
                self.assertEqual(os.listdir(temporary), [])
                self.assertEqual(self.listing(), [])

    def test_a_reader_that_goes_away_ends_the_run_silently(self):
        # As with gzip: status 141 and no message, even with progress shown; the spooled copy is still removed.
        write(os.path.join(self.root, "big.bin"), os.urandom(8 * MiB))
        temporary = os.path.join(self.root, "tmp")
        os.mkdir(temporary)
        for options in (["big.bin"], ["--progress", "--name", "in.bin", "-"]):
            with self.subTest(options=options), open(os.path.join(self.root, "big.bin"), "rb") as source:
                process = subprocess.Popen([PROGRAM, "-c", *options], cwd=self.root, stdin=source,
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=default_signals,
                                           env={**os.environ, "TMPDIR": temporary})
                self.assertTrue(process.stdout.read(1000).startswith(b"=ybegin "))
                process.stdout.close()
                with process.stderr:
                    stderr = process.stderr.read()
                self.assertEqual((process.wait(timeout=30), stderr), (128 + signal.SIGPIPE, b""))
                self.assertEqual(os.listdir(temporary), [])

    def wait_for(self, path, ready=None):
        deadline = time.monotonic() + 30
        while not (ready() if ready else os.path.exists(path)):
            self.assertLess(time.monotonic(), deadline, f"{path} never came")
            time.sleep(0.01)

    def test_live_progress_of_a_file_under_way(self):
        write(os.path.join(self.root, "big.bin"), os.urandom(8 * MiB))
        marker = os.path.join(self.root, "held")
        # Held at its first write to standard output, with 1 MiB of text out: the line goes on being drawn.
        controller, process = self.on_live_terminal(["-c", "big.bin"], stdin=subprocess.DEVNULL,
                                                    env=self.preloaded(YENC_TEST_ON="stdout",
                                                                       YENC_TEST_DO=f"hold:{marker}"))
        drawn = self.read_drawn(controller, rb"big\.bin: ([\d.]+) (KiB|MiB) of 8\.0 MiB, [\d.]+ [KMG]iB/s, "
                                            rb"[\d. mins]+ left")
        process.send_signal(signal.SIGINT)
        self.assertEqual(process.wait(timeout=30), 128 + signal.SIGINT)
        os.close(controller)
        amount, unit = drawn
        done = float(amount) * (1024 if unit == b"KiB" else MiB)
        self.assertTrue(0.9 * MiB < done <= MiB, drawn)

    def test_live_progress_of_a_copy(self):
        controller, process = self.on_live_terminal(["--name", "in.bin", "-c", "-"], stdin=subprocess.PIPE)
        process.stdin.write(os.urandom(3 * MiB))
        process.stdin.flush()
        self.read_drawn(controller, rb"standard input: copying, 3\.0 MiB so far, [\d.]+ [KMG]iB/s")
        process.stdin.close()
        self.assertEqual(process.wait(timeout=30), 0)
        os.close(controller)

    def on_live_terminal(self, args, **kwargs):
        """Starts the program with standard error on a terminal; the terminal's other end."""
        controller, terminal = pty.openpty()
        process = subprocess.Popen([PROGRAM, *args], cwd=self.root,
                                   stdout=subprocess.DEVNULL, stderr=terminal, preexec_fn=default_signals, **kwargs)
        os.close(terminal)
        return controller, process

    def read_drawn(self, controller, pattern):
        """Reads the terminal until the line has been drawn three times as `pattern` says; its last groups."""
        drawn = re.compile(rb"\r" + pattern + rb"\x1b\[K")
        shown = b""
        deadline = time.monotonic() + 30
        while len(drawn.findall(shown)) < 3:
            self.assertLess(time.monotonic(), deadline, shown)
            shown += os.read(controller, 4096)
        return drawn.findall(shown)[-1]

    def test_every_option_of_the_help_is_in_the_man_page(self):
        help_text = self.yenc("--help").stdout.decode()
        options = set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*|-[a-z])\b", help_text))
        self.assertGreater(len(options), 12, options)
        page = read_bytes(MAN_PAGE).decode().replace("\\-", "-")
        for option in sorted(options):
            with self.subTest(option=option):
                self.assertRegex(page, r"\.(B|BI|BR|IB|TP)\b[^\n]*" + re.escape(option) + r"\b")
        for heading in ("EXIT STATUS", "EXAMPLES", "OUTPUT FILES", "DIAGNOSTICS", "SIGNALS"):
            self.assertIn(".SH " + heading, page)
        if shutil.which("groff"):
            check = subprocess.run(["groff", "-man", "-ww", "-z", MAN_PAGE], capture_output=True)
            self.assertEqual((check.returncode, check.stderr), (0, b""))

    def on_terminal(self, args):
        """Runs the program with standard error on a terminal; what it showed there."""
        status, shown = run_on_terminal(PROGRAM, args, self.root)
        self.assertEqual(status, 0)
        return shown


if __name__ == "__main__":
    MAN_PAGE = os.path.abspath(sys.argv.pop(4))
    IO_EVENTS = os.path.abspath(sys.argv.pop(3))
    CLASSLESS_PLUGIN = os.path.abspath(sys.argv.pop(2))
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
