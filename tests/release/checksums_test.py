"""SHA256SUMS beside the release archives, as the package step writes it:
one line for each archive in the folder, each true, as `sha256sum --check`
reads them.

    checksums_test.py FOLDER
"""

import os
import re
import subprocess
import sys
import unittest

FOLDER = None
ARCHIVES = re.compile(r".+\.(zip|tar\.gz|deb)$")


class ChecksumsTest(unittest.TestCase):
    def test_every_archive_has_its_true_checksum(self):
        with open(os.path.join(FOLDER, "SHA256SUMS"), encoding="utf-8") as file:
            lines = file.read().splitlines()
        named = [line.split("  ", 1)[1] for line in lines]
        self.assertEqual(named, sorted(name for name in os.listdir(FOLDER) if ARCHIVES.fullmatch(name)))
        check = subprocess.run(["sha256sum", "--check", "--strict", "SHA256SUMS"], cwd=FOLDER,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.assertEqual(check.returncode, 0, check.stdout)


if __name__ == "__main__":
    FOLDER = sys.argv[1]
    del sys.argv[1]
    unittest.main()
