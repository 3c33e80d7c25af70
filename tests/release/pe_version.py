"""Reads the version resource (VS_VERSIONINFO) of a PE file, as Windows
shows it in the file's properties: the fixed file information and the texts
of its StringFileInfo tables."""

import collections
import struct

RT_VERSION = 16
FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD
SUBDIRECTORY = 0x80000000

VersionInfo = collections.namedtuple("VersionInfo", "file_version product_version file_os file_type strings")
Node = collections.namedtuple("Node", "key value_type value children")


def align4(offset):
    return (offset + 3) & ~3


class PeImage:
    def __init__(self, data):
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        _, section_count, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        directories = optional + {0x10B: 96, 0x20B: 112}[magic]
        self.resource_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
        self.sections = []
        for index in range(section_count):
            _, virtual_size, address, raw_size, raw_offset = struct.unpack_from(
                "<8sIIII", data, optional + optional_size + 40 * index)
            self.sections.append((address, max(virtual_size, raw_size), raw_offset))
        self.data = data

    def offset_of(self, rva):
        for address, size, raw_offset in self.sections:
            if address <= rva < address + size:
                return rva - address + raw_offset
        raise ValueError(f"address {rva:#x} lies in no section")

    def resource_entries(self, directory):
        """(name or id, target) of each entry of a resource directory, given
        by its offset from the start of the resources."""
        start = self.offset_of(self.resource_rva) + directory
        named, numbered = struct.unpack_from("<HH", self.data, start + 12)
        return [struct.unpack_from("<II", self.data, start + 16 + 8 * index) for index in range(named + numbered)]

    def first_resource(self, type_id):
        """The bytes of the first resource of the type: its first name, its first language."""
        for name, target in self.resource_entries(0):
            if name == type_id:
                break
        else:
            return None
        for _ in range(2):  # name, then language
            assert target & SUBDIRECTORY, "a resource type's entry leads to a directory"
            target = self.resource_entries(target & ~SUBDIRECTORY)[0][1]
        rva, size = struct.unpack_from("<II", self.data, self.offset_of(self.resource_rva) + target)
        start = self.offset_of(rva)
        return self.data[start:start + size]


def parse_node(blob, offset):
    """One node of a version resource: length, value length, type, key, value, children."""
    length, value_length, value_type = struct.unpack_from("<HHH", blob, offset)
    key_end = offset + 6
    while blob[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = blob[offset + 6:key_end].decode("utf-16-le")
    position = align4(key_end + 2)
    value_size = value_length * 2 if value_type == 1 else value_length
    value = blob[position:position + value_size]
    position = align4(position + value_size)
    children = []
    while position < offset + length:
        child, child_length = parse_node(blob, position)
        children.append(child)
        position = align4(position + child_length)
    return Node(key, value_type, value, children), length


def read_version_info(path):
    """The version resource of the PE file, or None when it has none."""
    with open(path, "rb") as file:
        blob = PeImage(file.read()).first_resource(RT_VERSION)
    if blob is None:
        return None
    root, _ = parse_node(blob, 0)
    if root.key != "VS_VERSION_INFO":
        raise ValueError(f"the version resource starts with {root.key!r}")
    fixed = struct.unpack_from("<13I", root.value)
    if fixed[0] != FIXED_FILE_INFO_SIGNATURE:
        raise ValueError("no fixed file information")

    def version(most, least):
        return (most >> 16, most & 0xFFFF, least >> 16, least & 0xFFFF)

    strings = {}
    for block in root.children:
        if block.key == "StringFileInfo":
            for table in block.children:
                for text in table.children:
                    strings[text.key] = text.value.decode("utf-16-le").rstrip("\0")
    return VersionInfo(version(fixed[2], fixed[3]), version(fixed[4], fixed[5]), fixed[8], fixed[9], strings)
