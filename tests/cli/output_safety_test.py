"""yenc never destroys a file that it did not make: a name taken by someone
else at any moment is left alone, --force replaces a set only with a complete
one and never a source, and after SIGKILL every final name holds a complete
block. What a user sees is checked: exit status, messages, and the bytes and
modes of every file in the output folder.

Other programs' moves are made to happen where they hurt most, through the
LD_PRELOAD library io_events_preload.cpp: a file appears just before the
class creates its own, or just before a written file is moved into place.

Usage: output_safety_test.py YENC_PROGRAM IO_EVENTS_PRELOAD
"""

import fcntl
import os
import random
import re
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

from yenc_blocks import Block, check_output_set, crc_text, read_bytes, run_yenc, shown_by_ls, split_blocks

PROGRAM = None
IO_EVENTS = None
THEIRS = b"theirs\n"
STAGING = re.compile(r"\.yenc-[A-Za-z0-9]{6}$")


def write(path, data, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as file:
        file.write(data)
    os.chmod(path, mode)


def default_signals():
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGPIPE):
        signal.signal(number, signal.SIG_DFL)


def check_final_file(path, sources):
    """A file under a final name is one complete, exact block of its source:
    `sources` maps each set's name to the source's bytes."""
    file_name = os.path.basename(path)
    match = re.fullmatch(r"(.*?)(?:\.(\d+))?\.yenc", file_name)
    base = match.group(1)
    while base not in sources:
        # A part's name: NAME.N.yenc.
        base, _, _ = base.rpartition(".")
        assert base, f"{file_name} belongs to no source"
    source = sources[base]
    (text,) = split_blocks(read_bytes(path))
    block = Block(text)
    assert block.begin["size"] == str(len(source)), (file_name, block.begin)
    if block.part is None:
        assert block.data == source, f"{file_name}: not the whole source"
    else:
        begin = int(block.part["begin"]) - 1
        assert block.data == source[begin:int(block.part["end"])], f"{file_name}: not its slice of the source"
    assert block.crc_field() == crc_text(block.data), file_name


class OutputSafetyTest(unittest.TestCase):
    def setUp(self):
        self.temporary = tempfile.TemporaryDirectory(prefix="yenc-safety-")
        self.root = self.temporary.name
        self.out = os.path.join(self.root, "out")
        os.mkdir(self.out)
        self.a = os.path.join(self.root, "a.bin")
        write(self.a, os.urandom(10000))

    def tearDown(self):
        self.temporary.cleanup()

    def yenc(self, *args, **kwargs):
        return run_yenc(PROGRAM, list(args), cwd=self.root, **kwargs)

    def started(self, args, **kwargs):
        """A run in the background, killed at the end of the test should the test fail first."""
        process = subprocess.Popen([PROGRAM, *args], cwd=self.root, **kwargs)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        return process

    def preloaded(self, **settings):
        return {**os.environ, "LD_PRELOAD": IO_EVENTS, "ASAN_OPTIONS": "verify_asan_link_order=0", **settings}

    def wait_for(self, path):
        deadline = time.monotonic() + 30
        while not os.path.exists(path):
            self.assertLess(time.monotonic(), deadline, f"{path} never came")
            time.sleep(0.01)

    def listing(self, folder=None):
        return sorted(os.listdir(folder or self.out))

    def empty_out(self):
        shutil.rmtree(self.out)
        os.mkdir(self.out)

    def assert_failed(self, result, *messages):
        stderr = result.stderr.decode(errors="replace")
        self.assertEqual(result.returncode, 1, stderr)
        for message in messages:
            self.assertIn(message, stderr)

    def test_a_name_taken_meanwhile_is_left_alone(self):
        # options, the moment another program takes the name, the name it takes
        cases = [
            ([], "creating:a.bin.yenc", "a.bin.yenc"),
            (["--part-size", "2K"], "creating:a.bin.3.yenc", "a.bin.3.yenc"),
            ([], "move:a.bin.yenc", "a.bin.yenc"),
            (["--part-size", "2K"], "move:a.bin.4.yenc", "a.bin.4.yenc"),
            (["--part-size", "2K", "-j", "2"], "move:a.bin.1.yenc", "a.bin.1.yenc"),
        ]
        for options, moment, taken in cases:
            with self.subTest(options=options, moment=moment):
                self.empty_out()
                result = self.yenc("-q", *options, "-o", "out", "a.bin",
                                   env=self.preloaded(YENC_TEST_ON=moment,
                                                      YENC_TEST_DO=f"make:{os.path.join(self.out, taken)}"))
                self.assert_failed(result, f"a.bin: destination exists (out/{taken})")
                # Theirs, untouched, and nothing of the set beside it, not even the staging folder.
                self.assertEqual(self.listing(), [taken])
                self.assertEqual(read_bytes(os.path.join(self.out, taken)), THEIRS)

    def test_runs_racing_for_one_folder(self):
        write(os.path.join(self.root, "big.bin"), os.urandom(4 * 1024 * 1024))
        for options in ([], ["--part-size", "512K"]):
            for attempt in range(6):
                with self.subTest(options=options, attempt=attempt):
                    self.empty_out()
                    runs = [subprocess.Popen([PROGRAM, "-q", *options, "-o", "out", "big.bin"], cwd=self.root,
                                             stderr=subprocess.PIPE) for _ in range(2)]
                    results = sorted((run.wait(timeout=60), run.stderr.read().decode()) for run in runs)
                    for run in runs:
                        run.stderr.close()
                    self.assertEqual(results[0], (0, ""), results)
                    self.assertEqual(results[1][0], 1, results)
                    self.assertIn("big.bin: destination exists (out/big.bin.", results[1][1])
                    names, _ = check_output_set(self.out, os.path.join(self.root, "big.bin"), 128,
                                                512 * 1024 if options else None)
                    self.assertEqual(self.listing(), sorted(names))
        # Many small files at once: every file that a run counts as encoded is there, whole.
        sources = [f"s{number:03d}.bin" for number in range(300)]
        for name in sources:
            write(os.path.join(self.root, "many", name), os.urandom(random.randrange(1, 3000)))
        self.empty_out()
        runs = [subprocess.Popen([PROGRAM, "-j", "4", "-o", self.out, *sources], cwd=os.path.join(self.root, "many"),
                                 stderr=subprocess.PIPE) for _ in range(2)]
        summaries = [run.communicate(timeout=120)[1].decode() for run in runs]
        encoded = sum(int(re.search(r"^yenc: encoded (\d+) file", summary, re.M).group(1)) for summary in summaries)
        self.assertEqual(encoded, len(sources), summaries)
        self.assertEqual(self.listing(), sorted(name + ".yenc" for name in sources))
        for name in sources:
            check_output_set(self.out, os.path.join(self.root, "many", name), 128, None)

    def test_force_never_replaces_a_source(self):
        old = b"the only copy\n"
        # what is made beforehand, the command line, the message
        cases = [
            (lambda: write(os.path.join(self.root, "foo.yenc"), old), ["--name", "foo", "foo.yenc"],
             "'foo.yenc' and 'foo.yenc' are the same file", "foo.yenc"),
            (lambda: (write(os.path.join(self.root, "s.yenc"), old), os.symlink("s.yenc", os.path.join(self.root, "s"))),
             ["s"], "'s' and 's.yenc' are the same file", "s.yenc"),
            (lambda: (write(os.path.join(self.root, "h.bin"), old), os.link(os.path.join(self.root, "h.bin"),
                                                                           os.path.join(self.out, "h.bin.yenc"))),
             ["-o", "out", "h.bin"], "'h.bin' and 'out/h.bin.yenc' are the same file", "out/h.bin.yenc"),
            (lambda: (write(os.path.join(self.root, "p.bin"), old * 100),
                      os.symlink("../p.bin", os.path.join(self.out, "p.bin.2.yenc"))),
             ["--part-size", "1K", "-o", "out", "p.bin"], "'p.bin' and 'out/p.bin.2.yenc' are the same file", "p.bin"),
        ]
        for make, args, message, kept in cases:
            with self.subTest(args=args):
                make()
                before = read_bytes(os.path.join(self.root, kept))
                result = self.yenc("-q", "-f", *args)
                self.assert_failed(result, message)
                self.assertEqual(read_bytes(os.path.join(self.root, kept)), before)

    def make_set(self, options):
        result = self.yenc("-q", *options, "-o", "out", "a.bin")
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_force_leaves_no_part_of_an_older_set(self):
        # Others' files beside the sets, and a folder of a part's name, which is the user's too.
        foreign = ["a.bin.notes", "a.bin.x.yenc", "a.binary.yenc", "b.bin.yenc", "a.bin.0.yenc", "a.bin.77.yenc/x"]
        # the older set's options, the new one's
        cases = [
            (["--part-size", "2K"], ["--part-size", "5000"]),
            (["--part-size", "900"], ["--part-size", "2K"]),
            (["--part-size", "2K"], ["--part-size", "900"]),
            ([], ["--part-size", "2K"]),
            (["--part-size", "2K"], []),
        ]
        for older, newer in cases:
            with self.subTest(older=older, newer=newer):
                self.empty_out()
                for name in foreign:
                    write(os.path.join(self.out, name), THEIRS)
                self.make_set(older)
                result = self.yenc("-q", "-f", *newer, "-o", "out", "a.bin")
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                part_size = int(newer[1].replace("2K", "2048")) if newer else None
                names, _ = check_output_set(self.out, self.a, 128, part_size)
                self.assertEqual(self.listing(), sorted(names + [name.split("/")[0] for name in foreign]))
                for name in foreign:
                    self.assertEqual(read_bytes(os.path.join(self.out, name)), THEIRS)

    def older_set(self):
        return {name: read_bytes(os.path.join(self.out, name)) for name in self.listing()}

    def test_force_keeps_the_older_set_until_the_new_one_is_complete(self):
        mixed = os.path.join(self.root, "a.bin")
        # how the new set fails: a part too large for the file size limit, a
        # changed source, an interrupt while a part is written, a folder in
        # the way of a later part's move
        cases = ["too large", "changed", "interrupted", "folder"]
        for failure in cases:
            with self.subTest(failure=failure):
                self.empty_out()
                write(mixed, os.urandom(4096) + bytes([0x13]) * 4096 + os.urandom(100))
                self.make_set(["--part-size", "4K"])
                write(mixed, os.urandom(4096) + bytes([0x13]) * 4096 + os.urandom(5000))
                before = self.older_set()
                args = [PROGRAM, "-q", "-f", "--part-size", "4K", "-o", "out", "a.bin"]
                if failure == "too large":
                    def limit():
                        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
                        resource.setrlimit(resource.RLIMIT_FSIZE, (6000, 6000))
                    result = subprocess.run(args, cwd=self.root, capture_output=True, preexec_fn=limit)
                    self.assert_failed(result, "a.bin: destination cannot be written (out/a.bin.2.yenc): File too large")
                elif failure == "changed":
                    result = subprocess.run(args, cwd=self.root, capture_output=True,
                                            env=self.preloaded(YENC_TEST_ON="create:a.bin.3.yenc",
                                                               YENC_TEST_DO=f"touch:{mixed}"))
                    self.assert_failed(result, "a.bin: the file changed while it was being encoded")
                elif failure == "interrupted":
                    marker = os.path.join(self.root, "held")
                    process = self.started(args[1:], stderr=subprocess.PIPE, preexec_fn=default_signals,
                                           env=self.preloaded(YENC_TEST_ON="create:a.bin.3.yenc",
                                                              YENC_TEST_DO=f"hold:{marker}"))
                    self.wait_for(marker)
                    os.remove(marker)
                    process.send_signal(signal.SIGTERM)
                    _, stderr = process.communicate(timeout=30)
                    self.assertEqual(process.returncode, 128 + signal.SIGTERM, stderr)
                else:
                    os.mkdir(os.path.join(self.out, "a.bin.4.yenc"))
                    result = subprocess.run(args, cwd=self.root, capture_output=True)
                    self.assert_failed(result, "a.bin: destination cannot be replaced (out/a.bin.4.yenc): Is a directory")
                    os.rmdir(os.path.join(self.out, "a.bin.4.yenc"))
                self.assertEqual(self.older_set(), before)

    def test_closed_standard_streams(self):
        def closing(*descriptors):
            return lambda: [os.close(descriptor) for descriptor in descriptors]
        # descriptors closed, the command line, exit status, message
        cases = [
            ((0,), ["--name", "x.bin", "-o", "out", "-"], 1, "yenc: standard input: it is closed"),
            ((1,), ["-c", "a.bin"], 1, "yenc: standard output is closed"),
            ((0, 1), ["-o", "out", "a.bin"], 0, None),
        ]
        for closed, args, status, message in cases:
            with self.subTest(closed=closed, args=args):
                self.empty_out()
                process = self.started(["-q", *args], stderr=subprocess.PIPE, preexec_fn=closing(*closed))
                _, stderr = process.communicate(timeout=20)
                self.assertEqual(process.returncode, status, stderr)
                if message:
                    self.assertIn(message, stderr.decode())
                    self.assertEqual(self.listing(), [])
                else:
                    check_output_set(self.out, self.a, 128, None)
        # With standard input closed, a signal still ends the run.
        marker = os.path.join(self.root, "held")
        self.empty_out()
        process = self.started(["-q", "-o", "out", "a.bin"], stderr=subprocess.PIPE,
                               preexec_fn=lambda: (default_signals(), os.close(0)),
                                   env=self.preloaded(YENC_TEST_ON="create:a.bin.yenc", YENC_TEST_DO=f"hold:{marker}"))
        self.wait_for(marker)
        process.send_signal(signal.SIGTERM)
        _, stderr = process.communicate(timeout=30)
        self.assertEqual(process.returncode, 128 + signal.SIGTERM, stderr)
        self.assertEqual(self.listing(), [])

    def test_sigkill_leaves_only_complete_files(self):
        sources = {}
        for number in range(4):
            name = f"k{number}.bin"
            sources[name] = os.urandom(random.randrange(512 * 1024, 2 * 1024 * 1024))
            write(os.path.join(self.root, name), sources[name])
        started = time.monotonic()
        self.assertEqual(self.yenc("-q", "--part-size", "64K", "-o", "out", *sources).returncode, 0)
        duration = time.monotonic() - started
        for attempt in range(25):
            with self.subTest(attempt=attempt):
                self.empty_out()
                options = random.choice([["--part-size", "64K"], ["--part-size", "300K", "-j", "2"], ["-j", "1"]])
                process = self.started(["-q", *options, "-o", "out", *sources], stderr=subprocess.DEVNULL)
                time.sleep(random.uniform(0, duration))
                process.kill()
                process.wait()
                for name in self.listing():
                    if not STAGING.match(name):
                        check_final_file(os.path.join(self.out, name), sources)
                # The next run into the folder removes what the killed one left, and says so.
                left = [name for name in self.listing() if STAGING.match(name)]
                result = self.yenc("-q", "-f", *options, "-o", "out", *sources)
                self.assertEqual(result.returncode, 0, result.stderr)
                for name in left:
                    self.assertIn(f"yenc: removed out/{name}, left by a run that was killed", result.stderr.decode())
                self.assertFalse([name for name in self.listing() if STAGING.match(name)])

    def test_a_live_run_keeps_its_staging_folder(self):
        marker = os.path.join(self.root, "held")
        write(os.path.join(self.root, "b.bin"), os.urandom(3000))
        live = self.started(["-q", "-j", "1", "--part-size", "2K", "-o", "out", "a.bin"], stderr=subprocess.PIPE,
                            preexec_fn=default_signals,
                                env=self.preloaded(YENC_TEST_ON="create:a.bin.3.yenc", YENC_TEST_DO=f"hold:{marker}"))
        self.wait_for(marker)
        (staging,) = self.listing()
        self.assertRegex(staging, STAGING)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.join(self.out, staging)).st_mode), 0o700)
        held = self.listing(os.path.join(self.out, staging))
        self.assertEqual(held, ["a.bin.1.yenc", "a.bin.2.yenc", "a.bin.3.yenc"])
        # One that a killed run left, with its files.
        stale = os.path.join(self.out, ".yenc-Stale1")
        write(os.path.join(stale, "x.bin.yenc"), b"cut short")
        result = self.yenc("-o", "out", "b.bin")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"yenc: removed out/.yenc-Stale1, left by a run that was killed before it ended", result.stderr)
        self.assertEqual(self.listing(), sorted([staging, "b.bin.yenc"]))
        self.assertEqual(self.listing(os.path.join(self.out, staging)), held)
        live.send_signal(signal.SIGTERM)
        _, stderr = live.communicate(timeout=30)
        self.assertEqual(live.returncode, 128 + signal.SIGTERM, stderr)
        self.assertIn(b"removed the 3 files of sets that were not complete", stderr)
        self.assertEqual(self.listing(), ["b.bin.yenc"])

    def test_a_folder_being_made_is_never_swept(self):
        marker = os.path.join(self.root, "held")
        write(os.path.join(self.root, "b.bin"), os.urandom(3000))
        self.assertEqual(self.yenc("-q", "a.bin").returncode, 0)
        making = re.compile(r"\.yenc-[A-Za-z0-9]{6}\.new$")
        # the live run, whether another program holds the output folder locked while it begins,
        # the name of its folder while it is held, whether the other run sweeps meanwhile
        cases = [
            (["-o", "out", "a.bin"], False, STAGING, False),
            (["-o", "out", "a.bin"], True, making, True),
            (["-d", "-o", "out", "a.bin.yenc"], False, STAGING, False),
            (["-d", "-o", "out", "a.bin.yenc"], True, making, True),
        ]
        for args, locked, name, sweeps in cases:
            with self.subTest(args=args, locked=locked):
                self.empty_out()
                other = os.open(self.out, os.O_RDONLY | os.O_DIRECTORY)
                self.addCleanup(os.close, other)
                if locked:
                    fcntl.flock(other, fcntl.LOCK_EX)
                # Held just after its folder is made, before it can lock it.
                live = self.started(["-q", *args], stderr=subprocess.PIPE, preexec_fn=default_signals,
                                    env=self.preloaded(YENC_TEST_ON="folder:.yenc-", YENC_TEST_DO=f"hold:{marker}"))
                self.wait_for(marker)
                os.remove(marker)
                if locked:
                    fcntl.flock(other, fcntl.LOCK_UN)
                (held,) = self.listing()
                self.assertRegex(held, name)
                write(os.path.join(self.out, ".yenc-Stale1", "x.bin.yenc"), b"cut short")
                result = self.yenc("-o", "out", "b.bin")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertNotIn(held.encode(), result.stderr)
                self.assertEqual(b"yenc: removed out/.yenc-Stale1, left by a run" in result.stderr, sweeps,
                                 result.stderr)
                left = [] if sweeps else [".yenc-Stale1"]
                self.assertEqual(self.listing(), sorted([held, "b.bin.yenc", *left]))
                live.send_signal(signal.SIGTERM)
                _, stderr = live.communicate(timeout=30)
                self.assertEqual(live.returncode, 128 + signal.SIGTERM, stderr)
                self.assertEqual(self.listing(), sorted(["b.bin.yenc", *left]))

    def test_a_run_over_many_folders_holds_few_open(self):
        # Each output folder's private folder goes with its last set: 60 of
        # them under a limit of 40 descriptors.
        for number in range(60):
            write(os.path.join(self.root, "tree", f"d{number:02d}", "f.bin"), os.urandom(100))

        def few_descriptors():
            resource.setrlimit(resource.RLIMIT_NOFILE, (40, 40))
        result = self.yenc("-q", "-r", "-j", "2", "-o", "out", "tree", preexec_fn=few_descriptors)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        for number in range(60):
            folder = os.path.join(self.out, "tree", f"d{number:02d}")
            self.assertEqual(self.listing(folder), ["f.bin.yenc"])

    def test_outputs_keep_the_source_permissions(self):
        for mode in (0o600, 0o640, 0o444, 0o755):
            for options in ([], ["--part-size", "4K"]):
                with self.subTest(mode=oct(mode), options=options):
                    self.empty_out()
                    os.chmod(self.a, mode)
                    result = self.yenc("-q", *options, "-o", "out", "a.bin", preexec_fn=lambda: os.umask(0))
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual({stat.S_IMODE(os.stat(os.path.join(self.out, name)).st_mode)
                                      for name in self.listing()}, {mode})
        self.empty_out()
        result = self.yenc("-q", "--name", "in.bin", "-o", "out", "-", input=b"data", preexec_fn=lambda: os.umask(0))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.join(self.out, "in.bin.yenc")).st_mode), 0o600)

    def test_names_in_messages_are_quoted_as_ls_quotes_them(self):
        names = [b"plain.bin", b"a file.bin", b"it's.bin", b"nl\nhere.bin", b"\x1b[31mred.bin", b"caf\xe9.bin",
                 b"Gr\xc3\xbc\xc3\x9fe.bin", b"tab\t.bin", b"q\"x.bin", b"a$b.bin", b"~x.bin", b"x~.bin", b"del\x7f"]
        # Folders, which fail: each is named in a message.
        for name in names:
            os.mkdir(os.path.join(os.fsencode(self.root), name))
        expected = {shown_by_ls(self.root, name) for name in names}
        result = subprocess.run([os.fsencode(PROGRAM), b"-q", b"-o", b"out", b"--", *names], cwd=self.root,
                                capture_output=True)
        self.assertEqual(result.returncode, 1)
        shown = {line.removeprefix(b"yenc: ").split(b": ", 1)[0] for line in result.stderr.splitlines()}
        self.assertEqual(shown, expected)

    def test_what_yenc_says_when_a_source_is_odd(self):
        # A file that appears while an earlier one is encoded could not be
        # looked at beforehand: it fails with the reason, in both modes.
        for options, moment in ((["-o", "out"], "create:a.bin.yenc"), (["-c", "--part-size", "1K"], "stdout")):
            with self.subTest(options=options):
                self.empty_out()
                late = os.path.join(self.root, "late.bin")
                if os.path.exists(late):
                    os.remove(late)
                result = self.yenc("-q", *options, "a.bin", "late.bin",
                                   env=self.preloaded(YENC_TEST_ON=moment, YENC_TEST_DO=f"make:{late}"))
                self.assert_failed(result, "yenc: late.bin: source cannot be opened: No such file or directory")
                self.assertNotIn(b"late.bin", result.stdout)
        # A file of /sys that holds fewer bytes than its size.
        short = next((path for path in ("/sys/kernel/mm/transparent_hugepage/enabled", "/sys/kernel/profiling",
                                         "/sys/power/state")
                      if os.path.exists(path) and os.stat(path).st_size > len(read_bytes(path)) > 0), None)
        if short is None:
            self.skipTest("no file of /sys here holds fewer bytes than its size")
        result = self.yenc("-q", "-c", short)
        self.assert_failed(result, f"yenc: {short}: the file holds {len(read_bytes(short))} bytes, "
                                   f"fewer than its size of {os.stat(short).st_size}")

    def test_a_clean_up_that_fails_is_told(self):
        temporary = os.path.join(self.root, "tmp")
        os.mkdir(temporary)
        result = self.yenc("-q", "--name", "in.bin", "-o", "out", "-", input=b"data",
                           env={**self.preloaded(YENC_TEST_UNLINK_FAILS="/in.bin"), "TMPDIR": temporary})
        self.assertEqual(result.returncode, 1, result.stderr)
        (copy,) = [os.path.join(folder, name) for folder, _, files in os.walk(temporary) for name in files]
        self.assertIn(f"yenc: could not remove {copy}: Operation not permitted", result.stderr.decode())
        self.assertEqual(self.listing(), ["in.bin.yenc"])


if __name__ == "__main__":
    IO_EVENTS = os.path.abspath(sys.argv.pop(2))
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
