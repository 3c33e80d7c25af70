"""The DLL's version resource, read back from the built file: the version set
once in CMake, in the fixed information and in the texts that Windows shows.

    version_resource_test.py DLL VERSION COPYRIGHT DESCRIPTION
"""

import sys
import unittest

import pe_version

DLL = VERSION = COPYRIGHT = DESCRIPTION = None

VOS_NT_WINDOWS32 = 0x40004
VFT_DLL = 2


def expected_resource(version, copyright_text, description):
    numbers = tuple(int(part) for part in version.split(".")) + (0,)
    return {
        "file_version": numbers,
        "product_version": numbers,
        "file_os": VOS_NT_WINDOWS32,
        "file_type": VFT_DLL,
        "strings": {
            "FileDescription": description,
            "FileVersion": version,
            "InternalName": "YEncEncoder",
            "LegalCopyright": copyright_text,
            "OriginalFilename": "YEncEncoder.dll",
            "ProductName": "YEncEncoder",
            "ProductVersion": version,
        },
    }


def check_version_resource(test, dll, version, copyright_text, description):
    info = pe_version.read_version_info(dll)
    test.assertIsNotNone(info, f"{dll} has no version resource")
    test.assertEqual(info._asdict(), expected_resource(version, copyright_text, description))


class VersionResourceTest(unittest.TestCase):
    def test_the_dll_carries_the_projects_version(self):
        check_version_resource(self, DLL, VERSION, COPYRIGHT, DESCRIPTION)


if __name__ == "__main__":
    DLL, VERSION, COPYRIGHT, DESCRIPTION = sys.argv[1:5]
    del sys.argv[1:5]
    unittest.main()
