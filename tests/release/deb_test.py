"""The .deb as CPack made it: its fields, its files under /usr, Debian's
changelog and copyright, lintian without errors, and the packaged yenc
encoding with the packaged plugin, found from /usr/bin in /usr/lib/yenc.

The package is unpacked with `dpkg -x` into a temporary root. It is also
installed with `dpkg -i` and removed again when that leaves the machine as it
was: run as root, with no yenc installed, one installation at a time.

    deb_test.py DEB VERSION README
"""

import contextlib
import fcntl
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from release_checks import LINUX_TREE, check_program_encodes, files_under, run_checked

DEB = VERSION = README = None
# Taken by every run of this test on the machine while it installs the package.
INSTALL_LOCK = "/tmp/yenc-deb-install-test.lock"


def field(name):
    return run_checked(["dpkg-deb", "--field", DEB, name]).strip()


def is_installed(package):
    query = subprocess.run(["dpkg-query", "-W", "-f", "${Status}", package], capture_output=True, text=True)
    return query.returncode == 0 and query.stdout.endswith(" installed")


@contextlib.contextmanager
def one_installation_at_a_time():
    with open(INSTALL_LOCK, "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield


def dpkg(*args):
    """Runs dpkg, waiting for the lock of another package tool for up to two minutes."""
    deadline = time.monotonic() + 120
    while True:
        result = subprocess.run(["dpkg", *args], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if result.returncode == 0 or "lock" not in result.stdout or time.monotonic() > deadline:
            return result
        time.sleep(2)


class DebTest(unittest.TestCase):
    def test_fields_name_the_package_and_the_libraries_the_readme_requires(self):
        architecture = run_checked(["dpkg", "--print-architecture"]).strip()
        self.assertEqual((field("Package"), field("Version"), field("Architecture")), ("yenc", VERSION, architecture))
        self.assertEqual(os.path.basename(DEB), f"yenc_{VERSION}_{architecture}.deb")
        depends = dict(re.findall(r"([\w.+-]+) \(>= ([\w.~+-]+)\)", field("Depends")))
        with open(README, encoding="utf-8") as file:
            readme = " ".join(file.read().split())
        # The README states the oldest glibc and GCC whose libraries the program and the plugin load.
        self.assertIn(f"glibc {depends['libc6']} or later", readme)
        self.assertIn(f"C++ library of GCC {depends['libstdc++6']} or later", readme)

    def test_lintian_finds_no_error(self):
        check = subprocess.run(["lintian", "--fail-on", "error", DEB], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
        self.assertEqual(check.returncode, 0, check.stdout)
        self.assertNotRegex(check.stdout, r"(?m)^E: ")

    def test_unpacked_files_and_their_yenc(self):
        with tempfile.TemporaryDirectory(prefix="yenc-deb-") as root:
            run_checked(["dpkg-deb", "-x", DEB, root])
            self.assertEqual(files_under(root), [f"usr/{path}" for path in LINUX_TREE])
            documents = os.path.join(root, "usr/share/doc/yenc")
            parsed = run_checked(["dpkg-parsechangelog", "-l", os.path.join(documents, "changelog.gz"),
                                  "--show-field", "Version"])
            self.assertEqual(parsed.strip(), VERSION, "the changelog's newest entry is this version")
            with open(os.path.join(documents, "copyright"), encoding="utf-8") as file:
                copyright_text = file.read()
            self.assertRegex(copyright_text, r"^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
            self.assertRegex(copyright_text, r"(?m)^License: Expat\n Permission is hereby granted")
            with gzip.open(os.path.join(root, "usr/share/man/man1/yenc.1.gz"), "rt", encoding="utf-8") as page:
                self.assertIn(".TH YENC 1", page.read())
            check_program_encodes(self, os.path.join(root, "usr/bin/yenc"), VERSION)

    def test_installed_with_dpkg_yenc_finds_its_plugin_and_encodes(self):
        if os.geteuid() != 0:
            self.skipTest("dpkg -i needs root; the unpacked package is checked instead")
        with one_installation_at_a_time():
            if is_installed("yenc") or shutil.which("yenc", path="/usr/bin"):
                self.skipTest("a yenc is installed on this machine; it is left alone")
            try:
                installed = dpkg("-i", DEB)
                self.assertEqual(installed.returncode, 0, installed.stdout)
                self.assertTrue(os.path.isfile("/usr/lib/yenc/YEncEncoder.so"))
                check_program_encodes(self, "/usr/bin/yenc", VERSION)
            finally:
                removed = dpkg("--purge", "yenc")
                self.assertEqual(removed.returncode, 0, removed.stdout)
            self.assertFalse(os.path.exists("/usr/bin/yenc") or os.path.exists("/usr/lib/yenc"))


if __name__ == "__main__":
    DEB, VERSION, README = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main()
