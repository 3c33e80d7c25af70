"""`cmake --install` into a new prefix lays out the release tree, and the
installed yenc finds the installed plugin by itself.

    install_test.py CMAKE BUILD_DIR VERSION
"""

import os
import sys
import tempfile
import unittest

from release_checks import LINUX_TREE, check_program_encodes, check_reference_page, files_under, run_checked

CMAKE = BUILD_DIR = VERSION = None


class InstallTest(unittest.TestCase):
    def test_installed_tree_encodes_without_being_told_where_the_plugin_is(self):
        with tempfile.TemporaryDirectory(prefix="yenc-install-") as root:
            # Any prefix: one of a few folders, with a blank in its name.
            prefix = os.path.join(root, "opt", "yenc release")
            run_checked([CMAKE, "--install", BUILD_DIR, "--prefix", prefix])
            self.assertEqual(files_under(prefix), LINUX_TREE)
            check_reference_page(self, os.path.join(prefix, "share/doc/yenc/YEncEncoder.html"))
            check_reference_page(self, os.path.join(prefix, "share/doc/yenc/YEncDecoder.html"), "YEncDecoder", "DecodeToFile")
            check_program_encodes(self, os.path.join(prefix, "bin", "yenc"), VERSION)


if __name__ == "__main__":
    CMAKE, BUILD_DIR, VERSION = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main()
