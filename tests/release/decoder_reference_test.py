"""The decoder's class reference is true to the plugin: every method and
property of YEncDecoder is documented with its declaration and access,
nothing else is documented as one, and its table of LastError codes holds
exactly the decoder's own codes of its header and the shared ones it leaves,
under the header's names.

    decoder_reference_test.py LISTING_PROGRAM PLUGIN REFERENCE SHARED_CODES_HEADER DECODER_CODES_HEADER
"""

import re
import sys
import unittest

from class_reference_test import chapter, codes_in_tables, first_code_block, registered_class, sections

LISTING_PROGRAM = PLUGIN = REFERENCE = SHARED_HEADER = DECODER_HEADER = None

# The codes of YEncEncoder's header that the decoder leaves too.
SHARED = {"Ok", "SourceNil", "OpenFailed", "DestinationNil", "DestinationExists", "DestinationNotWritten", "Refused"}


def codes_of(header, enum):
    """{"kName": value} of the enum's kResult... members."""
    with open(header, encoding="utf-8") as file:
        text = file.read()
    body = re.search(rf"enum\s+{enum}\b[^{{]*\{{(.*?)\}}", text, re.S)
    if body is None:
        raise AssertionError(f"{header} declares no enum {enum}")
    return {name: int(value) for name, value in re.findall(r"\bkResult(\w+)\s*=\s*(-?\d+)", body.group(1))}


class DecoderReferenceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(REFERENCE, encoding="utf-8") as file:
            cls.reference = file.read()
        cls.methods, cls.properties = registered_class(LISTING_PROGRAM, PLUGIN, "YEncDecoder")
        shared = codes_of(SHARED_HEADER, "ResultCode")
        cls.named_codes = {f"k{name}": value for name, value in shared.items() if name in SHARED}
        cls.named_codes.update({f"k{name}": value for name, value in codes_of(DECODER_HEADER, "DecoderResultCode").items()})

    def test_every_method_is_documented_with_its_declaration(self):
        documented = sections(chapter(self.reference, "Methods"))
        self.assertTrue(self.methods)
        for declaration in self.methods:
            with self.subTest(method=declaration):
                self.assertEqual(first_code_block(documented.get(declaration.split("(")[0], "")), declaration)
        self.assertEqual(sorted(documented), sorted(d.split("(")[0] for d in self.methods))

    def test_every_property_is_documented_with_its_type_and_access(self):
        documented = sections(chapter(self.reference, "Properties"))
        self.assertTrue(self.properties)
        for name, type_name, access in self.properties:
            with self.subTest(property=name):
                self.assertEqual(first_code_block(documented.get(name, "")), f"{name} as {type_name}")
                self.assertRegex(documented[name], rf"(?m)^Access: {re.escape(access)}$")
        self.assertEqual(sorted(documented), sorted(name for name, _, _ in self.properties))

    def test_the_codes_table_holds_the_decoders_codes_under_the_header_names(self):
        table = chapter(self.reference, "LastError codes")
        named = dict(re.findall(r"^\| (-?\d+) \| `(k\w+)` \|", table, re.M))
        self.assertEqual({name: int(code) for code, name in named.items()}, self.named_codes)
        self.assertEqual(sorted(codes_in_tables(table)), sorted(self.named_codes.values()))
        declared = dict(re.findall(r"^Const (k\w+) = (-?\d+)$", table, re.M))
        self.assertEqual({name: int(value) for name, value in declared.items()}, self.named_codes)

    def test_the_methods_name_only_codes_of_the_table(self):
        for name, text in sections(chapter(self.reference, "Methods")).items():
            with self.subTest(method=name):
                self.assertLessEqual(set(codes_in_tables(text)), set(self.named_codes.values()))


if __name__ == "__main__":
    LISTING_PROGRAM, PLUGIN, REFERENCE, SHARED_HEADER, DECODER_HEADER = sys.argv[1:6]
    del sys.argv[1:6]
    unittest.main()
