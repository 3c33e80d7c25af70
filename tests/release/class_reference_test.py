"""The class reference is true to the plugin: every method and property that
the plugin registers is documented with its declaration and access, nothing
else is documented as one, and the LastError codes of the library's header
are exactly those of the reference's table.

    class_reference_test.py LISTING_PROGRAM PLUGIN REFERENCE CODES_HEADER
"""

import re
import subprocess
import sys
import unittest

LISTING_PROGRAM = PLUGIN = REFERENCE = CODES_HEADER = None


def result_codes(header):
    """The values of LastError, as the library's header declares them."""
    with open(header, encoding="utf-8") as file:
        text = file.read()
    body = re.search(r"enum\s+(?:class\s+)?ResultCode\b[^{]*\{(.*?)\}", text, re.S)
    if body is None:
        raise AssertionError(f"{header} declares no enum ResultCode")
    return sorted(int(value) for value in re.findall(r"=\s*(-?\d+)", body.group(1)))


def registered_class(program, plugin):
    """(methods, properties) as the plugin registers them: declarations; (name, type, access)."""
    listing = subprocess.run([program, plugin], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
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


def first_code_block(text):
    match = re.search(r"^```\n(.*?)\n```$", text, re.S | re.M)
    return match.group(1) if match else None


def codes_in_tables(text):
    """The codes that stand first in the rows of the text's tables."""
    return [int(code) for code in re.findall(r"^\| (-?\d+) \|", text, re.M)]


class ClassReferenceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(REFERENCE, encoding="utf-8") as file:
            cls.reference = file.read()
        cls.methods, cls.properties = registered_class(LISTING_PROGRAM, PLUGIN)
        cls.codes = result_codes(CODES_HEADER)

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


if __name__ == "__main__":
    LISTING_PROGRAM, PLUGIN, REFERENCE, CODES_HEADER = sys.argv[1:5]
    del sys.argv[1:5]
    unittest.main()
