"""The parts of one file spread over several encoder objects (-j with
--part-size), and --parts, which writes only the parts it names: the text of
every part is that of the whole set made by one object, part for part, byte
for byte.

Usage: parallel_parts_test.py YENC_PROGRAM
"""

import os
import sys
import tempfile
import unittest

from yenc_blocks import check_output_set, read_bytes, run_yenc, split_blocks

PROGRAM = None


class ParallelPartsTest(unittest.TestCase):
    def setUp(self):
        self.temporary = tempfile.TemporaryDirectory(prefix="yenc-parallel-")
        self.root = self.temporary.name
        self.source = os.path.join(self.root, "f.bin")
        # Escapes everywhere, so that parts of one size differ in their text's length.
        data = bytearray(os.urandom(3 << 20))
        data[::7] = b"\xd6" * len(data[::7])
        with open(self.source, "wb") as out:
            out.write(data)

    def tearDown(self):
        self.temporary.cleanup()

    def yenc(self, *args):
        return run_yenc(PROGRAM, ["-q", *args], cwd=self.root)

    def stream(self, *args):
        result = self.yenc("-c", *args, "f.bin")
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def test_parts_spread_over_jobs_give_the_text_of_one_job(self):
        # part size, jobs: small parts gathered whole, and parts whose text
        # is larger than a worker gathers before its turn
        for part_size in ["1000", "100K", "1M", "5M"]:
            one = self.stream("--part-size", part_size, "-j", "1")
            for jobs in ["2", "8"]:
                with self.subTest(part_size=part_size, jobs=jobs):
                    self.assertEqual(self.stream("--part-size", part_size, "-j", jobs), one)

    def test_parts_chosen_are_those_of_the_whole_set(self):
        whole = split_blocks(self.stream("--part-size", "100K", "-j", "1"))
        self.assertEqual(len(whole), 31)
        for chosen, numbers in [("3,17-20", [3, 17, 18, 19, 20]), ("31", [31]), ("1", [1]),
                                ("5-7,2,6-9", [2, 5, 6, 7, 8, 9])]:
            for jobs in ["1", "4"]:
                with self.subTest(parts=chosen, jobs=jobs):
                    text = self.stream("--part-size", "100K", "--parts", chosen, "-j", jobs)
                    self.assertEqual(split_blocks(text), [whole[number - 1] for number in numbers])

    def test_parts_chosen_are_written_under_the_names_of_the_set(self):
        full = os.path.join(self.root, "full")
        some = os.path.join(self.root, "some")
        self.assertEqual(self.yenc("-o", full, "--part-size", "100K", "f.bin").returncode, 0)
        check_output_set(full, self.source, 128, 100 * 1024)
        for jobs in ["1", "8"]:
            with self.subTest(jobs=jobs):
                result = self.yenc("-f", "-o", some, "--part-size", "100K", "--parts", "3,17-20,31", "-j", jobs,
                                   "f.bin")
                self.assertEqual(result.returncode, 0, result.stderr)
                names = sorted(os.listdir(some))
                self.assertEqual(names, [f"f.bin.{number:02d}.yenc" for number in [3, 17, 18, 19, 20, 31]])
                for name in names:
                    self.assertEqual(read_bytes(os.path.join(some, name)), read_bytes(os.path.join(full, name)))

    def test_files_of_parts_spread_over_jobs_are_those_of_one_job(self):
        one = os.path.join(self.root, "one")
        many = os.path.join(self.root, "many")
        self.assertEqual(self.yenc("-o", one, "--part-size", "64K", "-j", "1", "f.bin").returncode, 0)
        self.assertEqual(self.yenc("-o", many, "--part-size", "64K", "-j", "8", "f.bin").returncode, 0)
        names = sorted(os.listdir(one))
        self.assertEqual(sorted(os.listdir(many)), names)
        for name in names:
            self.assertEqual(read_bytes(os.path.join(many, name)), read_bytes(os.path.join(one, name)), name)

    def test_wrong_choices_are_refused(self):
        # options, exit status, message
        cases = [
            (["-c", "--parts", "2"], 2, b"--parts chooses among the parts of --part-size, which is not given"),
            (["-c", "--part-size", "1M", "--parts", "2-1"], 2, b"'2-1' is no list of parts such as 3,17-20"),
            (["-c", "--part-size", "1M", "--parts", "0"], 2, b"'0' is no list of parts"),
            (["-c", "--part-size", "1M", "--parts", "x"], 2, b"'x' is no list of parts"),
            (["--verify", "--part-size", "1M", "--parts", "1"], 2, b"--verify and --parts exclude each other"),
            (["-c", "--part-size", "1M", "--parts", "2,5"], 1,
             b"f.bin: --parts names a part beyond the file's 3 parts"),
            (["-c", "--part-size", "4M", "--parts", "2"], 1, b"f.bin: --parts names a part beyond the file's 1 part"),
        ]
        for options, status, message in cases:
            with self.subTest(options=options):
                result = self.yenc(*options, "f.bin")
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(message, result.stderr)
                if status == 1:
                    self.assertEqual(result.stdout, b"")


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
