"""The release archive as CPack made it: its file list, and what its files do.
The zip's DLL exports only REALPluginMain, imports only system DLLs and
carries the version; the tarball's yenc, run from an unpacked copy, finds
its plugin and encodes files.

    package_test.py ARCHIVE VERSION COPYRIGHT DESCRIPTION CMAKE OBJDUMP CHECK_EXPORTS
"""

import os
import shutil
import stat
import sys
import tempfile
import unittest

from release_checks import (LINUX_TREE, WINDOWS_TREE, check_program_encodes, check_reference_page, files_under,
                            run_checked)
from version_resource_test import check_version_resource

ARCHIVE = VERSION = COPYRIGHT = DESCRIPTION = None
CMAKE = OBJDUMP = CHECK_EXPORTS = None


def archive_stem(path):
    name = os.path.basename(path)
    for suffix in (".zip", ".tar.gz"):
        if name.endswith(suffix):
            return name[:-len(suffix)]
    raise ValueError(f"{name} is neither a zip nor a tarball")


class PackageChecks:
    """What both archives must pass; each kind adds the checks of its own files."""

    tree = None
    doc_folder = None

    def setUp(self):
        self.work = tempfile.TemporaryDirectory(prefix="yenc-package-")
        self.addCleanup(self.work.cleanup)
        self.top = os.path.join(self.work.name, archive_stem(ARCHIVE))
        shutil.unpack_archive(ARCHIVE, self.work.name)

    def test_file_list(self):
        self.assertEqual(os.listdir(self.work.name), [archive_stem(ARCHIVE)], "one folder named as the archive")
        self.assertEqual(files_under(self.top), self.tree)

    def test_reference_page(self):
        check_reference_page(self, os.path.join(self.top, self.doc_folder, "YEncEncoder.html"))
        check_reference_page(self, os.path.join(self.top, self.doc_folder, "YEncDecoder.html"), "YEncDecoder", "DecodeToFile")


class ZipTest(PackageChecks, unittest.TestCase):
    tree = WINDOWS_TREE
    doc_folder = "."

    def test_dll_exports_only_the_entry_point_imports_only_system_dlls_and_has_the_version(self):
        dll = os.path.join(self.top, "YEncEncoder.dll")
        run_checked([CMAKE, f"-DPLUGIN={dll}", "-DFORMAT=pe", f"-DTOOL={OBJDUMP}", "-P", CHECK_EXPORTS])
        check_version_resource(self, dll, VERSION, COPYRIGHT, DESCRIPTION)


class TarballTest(PackageChecks, unittest.TestCase):
    tree = LINUX_TREE
    doc_folder = "share/doc/yenc"

    def test_unpacked_yenc_encodes(self):
        program = os.path.join(self.top, "bin", "yenc")
        self.assertTrue(os.stat(program).st_mode & stat.S_IXUSR, "bin/yenc is not executable")
        check_program_encodes(self, program, VERSION)


if __name__ == "__main__":
    ARCHIVE, VERSION, COPYRIGHT, DESCRIPTION, CMAKE, OBJDUMP, CHECK_EXPORTS = sys.argv[1:8]
    del sys.argv[1:8]
    unittest.main(defaultTest="ZipTest" if ARCHIVE.endswith(".zip") else "TarballTest")
