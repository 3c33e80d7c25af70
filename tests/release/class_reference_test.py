"""The class reference is true to the plugin: every method and property that
the plugin registers is documented with its declaration and access, nothing
else is documented as one, the LastError codes of the library's header are
exactly those of the reference's table, under the header's names. Its sample
text is what the plugin writes for the sample file, and its examples delete
after a failed call only the files that the call created.

    class_reference_test.py LISTING_PROGRAM CALLS_PROGRAM IO_EVENTS PLUGIN REFERENCE CODES_HEADER

CALLS_PROGRAM makes calls of a YEncEncoder object through the emulated host;
IO_EVENTS is the preload that cuts a source short when a destination is
created.
"""

import os
import random
import re
import resource
import signal
import subprocess
import sys
import tempfile
import unittest

LISTING_PROGRAM = CALLS_PROGRAM = IO_EVENTS = PLUGIN = REFERENCE = CODES_HEADER = None


def named_codes(header):
    """The values of LastError by their names in the library's header, without
    the "Result" of the name: {"kOk": 0, "kDestinationExists": -1007, ...}."""
    with open(header, encoding="utf-8") as file:
        text = file.read()
    body = re.search(r"enum\s+(?:class\s+)?ResultCode\b[^{]*\{(.*?)\}", text, re.S)
    if body is None:
        raise AssertionError(f"{header} declares no enum ResultCode")
    return {f"k{name}": int(value) for name, value in re.findall(r"\bkResult(\w+)\s*=\s*(-?\d+)", body.group(1))}


def registered_class(program, plugin, *class_name):
    """(methods, properties) of YEncEncoder, or of the class named, as the
    plugin registers them: declarations; (name, type, access)."""
    listing = subprocess.run([program, plugin, *class_name], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if listing.returncode != 0:
        raise AssertionError(f"{program} failed: {listing.stderr}")
    methods, properties = [], []
    for line in listing.stdout.splitlines():
        kind, _, rest = line.partition(" ")
        if kind == "method":
            methods.append(rest)
        elif kind == "property":
            properties.append(tuple(rest.split(" ")))
    return methods, properties


def chapter(text, title):
    """The text of a "## title" chapter, up to the next chapter."""
    match = re.search(rf"^## {re.escape(title)}\n(.*?)(?=^## |\Z)", text, re.S | re.M)
    if match is None:
        raise AssertionError(f"the reference has no chapter {title!r}")
    return match.group(1)


def sections(text):
    """The "### name" sections of a chapter: name to text."""
    return dict(re.findall(r"^### (\S+)\n(.*?)(?=^### |\Z)", text, re.S | re.M))


def code_blocks(text):
    return re.findall(r"^```\n(.*?)\n```$", text, re.S | re.M)


def first_code_block(text):
    blocks = code_blocks(text)
    return blocks[0] if blocks else None


def codes_in_tables(text):
    """The codes that stand first in the rows of the text's tables."""
    return [int(code) for code in re.findall(r"^\| (-?\d+) \|", text, re.M)]


def calls(args, cwd, env=None, preexec_fn=None):
    """Runs CALLS_PROGRAM; the (method, result, LastError) of each call."""
    run = subprocess.run([CALLS_PROGRAM, PLUGIN, *args], cwd=cwd, env=env, preexec_fn=preexec_fn,
                         capture_output=True, text=True)
    if run.returncode != 0:
        raise AssertionError(f"{CALLS_PROGRAM} {args} failed: {run.stderr}")
    return [(method, result == "True", int(code)) for method, result, code in
            (line.split(" ") for line in run.stdout.splitlines())]


def with_crlf(block):
    """A code block of the reference as the bytes of yEnc text: each line ends in CR LF."""
    return "".join(f"{line}\r\n" for line in block.split("\n")).encode("ascii")


def files_limited_to(size):
    """For a child process: files cannot grow beyond size bytes, and a write
    beyond fails instead of ending the process."""
    def limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    return limit


def deletion_rule(example, constants):
    """The codes after which an example deletes the destination: it must say
    so as `If enc.LastError = kName Or ... Then` right above the line that
    deletes."""
    lines = example.split("\n")
    index = next(number for number, line in enumerate(lines) if ".Delete" in line)
    guard = next(line.strip() for line in reversed(lines[:index]) if line.strip().startswith("If "))
    condition = re.fullmatch(r"If (enc\.LastError = k\w+(?: Or enc\.LastError = k\w+)*) Then", guard)
    if condition is None:
        raise AssertionError(f"the example deletes under {guard!r}, not under a list of codes")
    return {constants[name] for name in re.findall(r"= (k\w+)", condition.group(1))}


# The situations of a call with a destination file, each with the code that the
# whole-file call and the part call leave: (what, source, destination, what is
# there before, cut the source short, limit the files' size, EncodeToFile's
# code, EncodePartToFile's code). The limit lets the emulated host copy the
# plugin, and a part's text outgrows it.
SITUATIONS = [
    ("a new file", "source.bin", "out.yenc", None, False, False, 0, 0),
    ("someone else's file", "source.bin", "out.yenc", b"someone else's", False, False, -1007, -1007),
    ("a nil destination", "source.bin", "nil", None, False, False, -1003, -1003),
    ("a nil source", "nil", "out.yenc", None, False, False, -1001, -10100),
    ("a missing source", "missing.bin", "out.yenc", None, False, False, -1002, -10100),
    ("a missing folder", "source.bin", "missing/out.yenc", None, False, False, -1602, -1602),
    ("a write that fails", "source.bin", "out.yenc", None, False, True, -1602, -1602),
    ("a source cut short", "source.bin", "out.yenc", None, True, False, 1, 1),
]


class ClassReferenceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(REFERENCE, encoding="utf-8") as file:
            cls.reference = file.read()
        cls.methods, cls.properties = registered_class(LISTING_PROGRAM, PLUGIN)
        cls.named_codes = named_codes(CODES_HEADER)
        cls.codes = sorted(cls.named_codes.values())

    def test_every_method_is_documented_with_its_declaration(self):
        documented = sections(chapter(self.reference, "Methods"))
        self.assertTrue(self.methods, "the plugin registered no method")
        for declaration in self.methods:
            name = declaration.split("(")[0]
            with self.subTest(method=name):
                self.assertIn(name, documented)
                self.assertEqual(first_code_block(documented[name]), declaration)
        self.assertEqual(sorted(documented), sorted(d.split("(")[0] for d in self.methods),
                         "the reference documents methods that the plugin does not register")

    def test_every_property_is_documented_with_its_type_and_access(self):
        documented = sections(chapter(self.reference, "Properties"))
        self.assertTrue(self.properties, "the plugin registered no property")
        for name, type_name, access in self.properties:
            with self.subTest(property=name):
                self.assertIn(name, documented)
                self.assertEqual(first_code_block(documented[name]), f"{name} as {type_name}")
                self.assertRegex(documented[name], rf"(?m)^Access: {re.escape(access)}$")
        self.assertEqual(sorted(documented), sorted(name for name, _, _ in self.properties),
                         "the reference documents properties that the plugin does not register")

    def test_the_codes_table_holds_every_code_of_the_header_and_no_other(self):
        self.assertTrue(self.codes, "the header declares no code")
        self.assertEqual(sorted(codes_in_tables(chapter(self.reference, "LastError codes"))), self.codes)

    def test_the_methods_name_only_codes_of_the_header(self):
        for name, text in sections(chapter(self.reference, "Methods")).items():
            with self.subTest(method=name):
                self.assertLessEqual(set(codes_in_tables(text)), set(self.codes))

    def test_the_codes_have_the_header_names_in_the_table_and_in_every_example(self):
        table = dict(re.findall(r"^\| (-?\d+) \| `(k\w+)` \|", chapter(self.reference, "LastError codes"), re.M))
        self.assertEqual({name: int(code) for code, name in table.items()}, self.named_codes)
        declared = re.findall(r"^\s*Const (k\w+) = (-?\d+)\b", self.reference, re.M)
        for name, value in declared:
            if name in self.named_codes:
                with self.subTest(constant=name):
                    self.assertEqual(int(value), self.named_codes[name])
        examples = chapter(self.reference, "Examples")
        self.assertEqual(re.findall(r"(?m)^.*LastError\s*(?:=|<>)\s*-?\d.*$", examples), [], "codes given as numbers")
        for block in code_blocks(examples):
            used = set(re.findall(r"LastError\s*(?:=|<>)\s*(k\w+)", block))
            self.assertLessEqual(used, {name for name, _ in re.findall(r"Const (k\w+) = (-?\d+)", block)},
                                 f"an example compares with a constant it does not declare:\n{block}")

    def test_the_sample_text_is_what_the_plugin_writes(self):
        source, whole, first, second = code_blocks(chapter(self.reference, "Sample text"))
        with tempfile.TemporaryDirectory(prefix="yenc-reference-") as work:
            with open(os.path.join(work, "plan.txt"), "wb") as file:
                file.write(source.encode("ascii") + b"\n")
            results = calls(["whole", "plan.txt", "whole.yenc", "begin", "plan.txt", "16",
                             "part", "part1.yenc", "part", "part2.yenc", "end"], cwd=work)
            self.assertEqual([(result, code) for _, result, code in results], [(True, 0)] * 4)
            for name, block in [("whole.yenc", whole), ("part1.yenc", first), ("part2.yenc", second)]:
                with self.subTest(file=name), open(os.path.join(work, name), "rb") as file:
                    self.assertEqual(file.read(), with_crlf(block))

    def test_the_examples_delete_only_what_their_call_created(self):
        examples = [(title, block) for title, text in
                    re.findall(r"^### ([^\n]+)\n(.*?)(?=^### |\Z)", chapter(self.reference, "Examples"), re.S | re.M)
                    for block in code_blocks(text) if ".Delete" in block]
        self.assertTrue(examples, "no example deletes a file after a failure")
        file_limit = os.path.getsize(PLUGIN) + (1 << 20)
        part_size = file_limit
        content = random.Random(24).randbytes(file_limit + (1 << 20))
        for title, example in examples:
            constants = {name: int(value) for name, value in re.findall(r"Const (k\w+) = (-?\d+)", example)}
            deletes_after = deletion_rule(example, constants)
            whole = "EncodeToFile(" in example
            for what, source, destination, before, cut, limit, whole_code, part_code in SITUATIONS:
                with self.subTest(example=title, situation=what), \
                        tempfile.TemporaryDirectory(prefix="yenc-reference-") as work:
                    with open(os.path.join(work, "source.bin"), "wb") as file:
                        file.write(content)
                    target = os.path.join(work, destination)
                    if before is not None:
                        with open(target, "wb") as file:
                            file.write(before)
                    environment = None
                    if cut:
                        environment = dict(os.environ, LD_PRELOAD=IO_EVENTS, ASAN_OPTIONS="verify_asan_link_order=0",
                                           YENC_TEST_ON="create:.yenc",
                                           YENC_TEST_DO=f"truncate:{os.path.join(work, 'source.bin')}")
                    args = ["whole", source, destination] if whole else \
                        ["begin", source, str(part_size), "part", destination]
                    _, succeeded, code = calls(args, work, environment,
                                               files_limited_to(file_limit) if limit else None)[-1]
                    self.assertEqual(code, whole_code if whole else part_code)

                    there = os.path.exists(target)
                    deleted = not (succeeded and code == 0) and code in deletes_after and there
                    created = there and before is None
                    self.assertEqual(deleted, created and not (succeeded and code == 0),
                                     f"LastError {code}: the example deletes after {sorted(deletes_after)}")


if __name__ == "__main__":
    LISTING_PROGRAM, CALLS_PROGRAM, IO_EVENTS, PLUGIN, REFERENCE, CODES_HEADER = sys.argv[1:7]
    del sys.argv[1:7]
    unittest.main()
