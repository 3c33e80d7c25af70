"""Reading the program's output: running it, splitting yEnc text into blocks,
reading their control lines, and decoding them with Debian's decoders, which
this project did not write."""

import fcntl
import os
import pty
import re
import struct
import subprocess
import termios
import zlib

import sabyenc3
import yenc


def read_bytes(path):
    with open(path, "rb") as file:
        return file.read()


def run_yenc(program, args, cwd=None, env=None, **kwargs):
    """Runs the program and fails loudly if a signal ended it."""
    if "stdout" not in kwargs:
        kwargs["stdout"] = subprocess.PIPE
    result = subprocess.run([program, *args], cwd=cwd, env=env, stderr=subprocess.PIPE, **kwargs)
    if result.returncode < 0:
        raise AssertionError(f"yenc {args} was killed by signal {-result.returncode}: {result.stderr!r}")
    return result


def shown_by_ls(folder, name):
    """The name of a file in `folder` as GNU ls quotes it, as yenc's messages
    should show it: bare when it needs no quoting."""
    listed = subprocess.run(["ls", "-d", "--quoting-style=shell-escape", "--", os.fsencode(name)], cwd=folder,
                            capture_output=True, env={**os.environ, "LC_ALL": "C.UTF-8"}, check=True)
    return listed.stdout.rstrip(b"\n")


def run_on_terminal(program, args, cwd, columns=None):
    """Runs the program with standard error on a terminal (`columns` wide, if
    given); its exit status, and what it showed there."""
    controller, terminal = pty.openpty()
    if columns is not None:
        fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
    process = subprocess.Popen([program, *args], cwd=cwd, stdout=subprocess.DEVNULL, stderr=terminal,
                               stdin=subprocess.DEVNULL)
    os.close(terminal)
    shown = b""
    while True:
        try:
            chunk = os.read(controller, 4096)
        except OSError:
            break
        if not chunk:
            break
        shown += chunk
    os.close(controller)
    return process.wait(), shown.decode(errors="replace")


def split_blocks(text):
    """Each yEnc block of a text, from its =ybegin line to its =yend line included."""
    blocks = []
    for match in re.finditer(rb"=ybegin .*?\r\n=yend [^\r\n]*\r\n", text, re.S):
        blocks.append(match.group(0))
    if b"".join(blocks) != text:
        raise AssertionError("text outside the =ybegin ... =yend blocks")
    return blocks


def fields(line, keyword):
    """The key=value fields of a control line; name= takes the rest of the line."""
    assert line.startswith(keyword + b" "), line
    rest = line[len(keyword) + 1:]
    values = {}
    if b"name=" in rest:
        rest, name = rest.split(b"name=", 1)
        values["name"] = name
    for pair in rest.split():
        key, _, value = pair.partition(b"=")
        values[key.decode()] = value.decode()
    return values


class Block:
    """One yEnc block: its control lines, and its data as both decoders read it."""

    def __init__(self, text):
        lines = text.split(b"\r\n")
        assert lines[-1] == b"", "a block ends in CR LF"
        lines.pop()
        self.begin = fields(lines[0], b"=ybegin")
        data_start = 1
        self.part = None
        if lines[1].startswith(b"=ypart "):
            self.part = fields(lines[1], b"=ypart")
            data_start = 2
        self.end = fields(lines[-1], b"=yend")
        self.data_lines = lines[data_start:-1]

        decoder = yenc.Decoder()
        decoder.feed(b"\r\n".join(self.data_lines))
        self.data = decoder.getDecoded()
        if self.data:
            # sabyenc3 reads a whole article and checks its CRC itself; it
            # cannot read a block without data. It gives the name as Latin-1 text.
            decoded, name, crc_correct = sabyenc3.decode_usenet_chunks([text])
            assert decoded == self.data, "the two decoders disagree"
            assert crc_correct, "sabyenc3 finds the CRC wrong"
            assert name.encode("latin-1") == self.begin["name"], (name, self.begin["name"])

    def crc_field(self):
        return self.end["pcrc32" if self.part is not None else "crc32"]


def crc_text(data):
    return format(zlib.crc32(data), "08x")


def check_block(block, source, name, line_length, part=None, begin=None):
    """Checks one block against the slice of `source` it should hold: whole
    (part None) or part number `part` starting at byte `begin`."""
    assert block.begin["name"] == name, (block.begin["name"], name)
    assert block.begin["line"] == str(line_length), block.begin
    assert block.begin["size"] == str(len(source)), block.begin
    if part is None:
        assert "part" not in block.begin and block.part is None, block.begin
        expected = source
    else:
        assert block.begin["part"] == str(part) and block.end["part"] == str(part), (block.begin, block.end)
        expected = source[begin:begin + len(block.data)]
        assert block.part == {"begin": str(begin + 1), "end": str(begin + len(expected))}, block.part
    assert block.data == expected, f"part {part}: decoded data differs from the source"
    assert block.end["size"] == str(len(expected)), block.end
    assert block.crc_field() == crc_text(expected), (block.end, crc_text(expected))
    return expected


def part_names(base, count):
    if count <= 1:
        return [base + ".yenc"]
    width = len(str(count))
    return [f"{base}.{number:0{width}d}.yenc" for number in range(1, count + 1)]


def check_output_set(folder, source_path, line_length, part_size, name=None):
    """Checks every file that the program wrote for one source, named `name`
    or else by its own name, and returns their bytes in order: the set
    decodes, part by part, to the source."""
    source = read_bytes(source_path)
    base = name if name is not None else os.path.basename(source_path)
    count = 1 if part_size is None else max(1, -(-len(source) // part_size))
    names = part_names(base, count)
    texts = []
    joined = b""
    for number, file_name in enumerate(names, start=1):
        text = read_bytes(os.path.join(folder, file_name))
        blocks = split_blocks(text)
        assert len(blocks) == 1, f"{file_name} holds {len(blocks)} blocks"
        block = Block(blocks[0])
        if count == 1:
            joined += check_block(block, source, os.fsencode(base), line_length)
        else:
            assert len(block.data) == (part_size if number < count else len(source) - part_size * (count - 1))
            joined += check_block(block, source, os.fsencode(base), line_length, number, part_size * (number - 1))
        texts.append(text)
    assert joined == source, "the parts joined differ from the source"
    return names, texts
