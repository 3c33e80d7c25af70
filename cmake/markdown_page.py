"""Makes a standalone HTML page of a Markdown document, with Debian's
python3-markdown. The page's title is the document's first heading.

    python3 markdown_page.py IN.md OUT.html
"""

import html
import sys

import markdown

STYLE = """
body { font-family: sans-serif; max-width: 50em; margin: 2em auto; padding: 0 1em; line-height: 1.45; }
code, pre { font-family: monospace; background: #f4f4f4; }
pre { padding: 0.6em; overflow-x: auto; }
table { border-collapse: collapse; }
th, td { border: 1px solid #bbb; padding: 0.2em 0.5em; text-align: left; vertical-align: top; }
"""


def main(source, target):
    with open(source, encoding="utf-8") as file:
        text = file.read()
    title = next((line[2:].strip() for line in text.splitlines() if line.startswith("# ")), source)
    body = markdown.markdown(text, extensions=["tables", "fenced_code", "toc"], output_format="html")
    page = (f'<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n'
            f"<title>{html.escape(title)}</title>\n<style>{STYLE}</style>\n</head>\n<body>\n{body}\n</body>\n</html>\n")
    with open(target, "w", encoding="utf-8") as file:
        file.write(page)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: markdown_page.py IN.md OUT.html")
    main(sys.argv[1], sys.argv[2])
