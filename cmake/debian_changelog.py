"""Writes the project's CHANGELOG.md as the changelog that a Debian package
carries (/usr/share/doc/PACKAGE/changelog.gz): one entry per release, newest
first, each item of the release a "*" line. Sections of changes not yet
released are left out.

    debian_changelog.py CHANGELOG.md PACKAGE MAINTAINER OUTPUT
"""

import datetime
import re
import sys
import textwrap

RELEASE = re.compile(r"^## (\d+\.\d+\.\d+) - (\d{4}-\d{2}-\d{2})$")


def releases(text):
    """(version, date, items) of each release; an item is the text of one
    bullet or paragraph, prefixed with its heading ("Fixed: ...")."""
    found = []
    heading = None
    item = None
    for line in text.splitlines():
        release = RELEASE.match(line)
        if release:
            found.append((release.group(1), release.group(2), []))
            heading, item = None, None
        elif line.startswith("## "):
            found.append(None)  # a section that is no release: its lines are skipped
            heading, item = None, None
        elif not found or found[-1] is None:
            continue
        elif line.startswith("### "):
            heading, item = line[4:].strip(), None
        elif not line.strip():
            item = None
        elif item is None or line.startswith("- "):
            item = [f"{heading}: " if heading else ""]
            found[-1][2].append(item)
            item.append(line[2:] if line.startswith("- ") else line.strip())
        else:
            item.append(" " + line.strip())
    return [(version, date, ["".join(parts) for parts in items]) for version, date, items in filter(None, found)]


def debian_changelog(text, package, maintainer):
    entries = []
    for version, date, items in releases(text):
        stamp = datetime.datetime.strptime(date, "%Y-%m-%d").strftime("%a, %d %b %Y 00:00:00 +0000")
        lines = [f"{package} ({version}) unstable; urgency=medium", ""]
        for item in items:
            lines += textwrap.wrap(item, width=78, initial_indent="  * ", subsequent_indent="    ",
                                   break_on_hyphens=False)
        lines += ["", f" -- {maintainer}  {stamp}"]
        entries.append("\n".join(lines) + "\n")
    if not entries:
        raise SystemExit("CHANGELOG.md names no release (## X.Y.Z - YYYY-MM-DD)")
    return "\n".join(entries)


def main(changelog, package, maintainer, output):
    with open(changelog, encoding="utf-8") as file:
        text = debian_changelog(file.read(), package, maintainer)
    with open(output, "w", encoding="utf-8") as file:
        file.write(text)


if __name__ == "__main__":
    main(*sys.argv[1:5])
