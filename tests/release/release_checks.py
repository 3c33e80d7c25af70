"""What a release tree holds, and the check that its yenc encodes files with
the plugin that it finds by itself: the installed tree and the unpacked
tarball are checked alike."""

import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cli"))
from yenc_blocks import check_output_set, run_yenc  # noqa: E402

LINUX_TREE = [
    "bin/yenc",
    "lib/yenc/YEncEncoder.so",
    "share/doc/yenc/CHANGELOG.md",
    "share/doc/yenc/LICENSE",
    "share/doc/yenc/README.md",
    "share/doc/yenc/YEncDecoder.html",
    "share/doc/yenc/YEncDecoder.md",
    "share/doc/yenc/YEncEncoder.html",
    "share/doc/yenc/YEncEncoder.md",
    "share/doc/yenc/changelog.gz",
    "share/doc/yenc/copyright",
    "share/man/man1/yenc.1.gz",
]

WINDOWS_TREE = [
    "CHANGELOG.md",
    "LICENSE",
    "README.md",
    "YEncDecoder.html",
    "YEncDecoder.md",
    "YEncEncoder.dll",
    "YEncEncoder.html",
    "YEncEncoder.md",
]


def files_under(root):
    """Every file below root, as sorted paths relative to it with "/" between folders."""
    found = []
    for folder, _, files in os.walk(root):
        for name in files:
            found.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return sorted(found)


def check_reference_page(test, path, class_name="YEncEncoder", method="EncodeToFile"):
    """The HTML page was made from the Markdown, tables and headings included."""
    with open(path, encoding="utf-8") as file:
        page = file.read()
    test.assertIn(f"<title>{class_name} class reference</title>", page)
    test.assertIn(f'<h3 id="{method.lower()}">{method}</h3>', page)
    test.assertIn("<table>", page)
    test.assertNotIn("```", page)


def check_program_encodes(test, program, version):
    """Runs the tree's yenc as a user would, with no --plugin and no
    YENC_PLUGIN, from its own place and through a link elsewhere; every file
    it writes decodes to the source."""
    environment = {name: value for name, value in os.environ.items() if name != "YENC_PLUGIN"}
    shown = run_yenc(program, ["--version"], env=environment)
    test.assertEqual((shown.returncode, shown.stdout), (0, f"yenc {version}\n".encode()), shown.stderr)

    with tempfile.TemporaryDirectory(prefix="yenc-release-") as work:
        source = os.path.join(work, "sample.bin")
        generator = random.Random(15)
        with open(source, "wb") as file:
            file.write(bytes(range(256)) * 4 + generator.randbytes(300_000))
        os.mkdir(os.path.join(work, "parts"))
        os.mkdir(os.path.join(work, "linked"))
        link = os.path.join(work, "linked", "yenc")
        os.symlink(program, link)

        # (program, arguments, folder of the files, line length, part size)
        runs = [
            (program, ["-q", source], work, 128, None),
            (program, ["-q", "--part-size", "100K", "-o", "parts", source], os.path.join(work, "parts"), 128, 102400),
            (link, ["-q", "--line-length", "997", "-o", "linked", source], os.path.join(work, "linked"), 997, None),
        ]
        for runner, args, folder, line_length, part_size in runs:
            with test.subTest(program=runner, args=args):
                result = run_yenc(runner, args, cwd=work, env=environment)
                test.assertEqual(result.returncode, 0, result.stderr)
                check_output_set(folder, source, line_length, part_size)


def run_checked(command):
    """Runs a build tool; its output becomes the failure's message."""
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        raise AssertionError(f"{command} failed:\n{result.stdout}")
    return result.stdout
