# SPDX-FileCopyrightText: 2026 The Quillmark developers
# SPDX-License-Identifier: MIT

"""Makes the font folder of the offscreen platform for the Windows test runs:

    /usr/bin/python3 scripts/wine-fonts.py FOLDER

Under Windows that platform reads the fonts of one folder and knows no
substitutes, so "Arial", which the windows' layout names, is Liberation Sans 2 (the
same metrics) under Arial's name. Wine's own fonts, MS Sans Serif among them,
are copied beside it.

Only the font's 'name' table changes; every other table is copied as it is, so
the renaming needs nothing beyond the standard library.
"""

import glob
import os
import shutil
import struct
import sys

LIBERATION = "/usr/share/fonts/truetype/liberation2"
WINE = "/usr/share/wine/fonts"
STYLES = {"Regular": "Arial", "Bold": "Arial Bold", "Italic": "Arial Italic", "BoldItalic": "Arial Bold Italic"}

# Name IDs: family, full name, PostScript name, typographic family.
FAMILY, FULL_NAME, POSTSCRIPT_NAME, TYPOGRAPHIC_FAMILY = 1, 4, 6, 16
# Platforms whose strings are UTF-16 big-endian (Unicode, Windows); the
# Macintosh one's are in Mac Roman.
WIDE_PLATFORMS = (0, 3)


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(f">{len(data) // 4}I", data)) & 0xFFFFFFFF


def tables(font):
    """{tag: bytes} of a TrueType file, and its sfnt version."""
    version, count = struct.unpack_from(">IH", font)
    found = {}
    for at in range(count):
        tag, _, offset, length = struct.unpack_from(">4sIII", font, 12 + 16 * at)
        found[tag] = font[offset:offset + length]
    return version, found


def renamed(table, names):
    """The 'name' table with the strings of the IDs in `names` replaced."""
    version, count, _ = struct.unpack_from(">HHH", table)
    records_end = 6 + 12 * count
    storage_start = struct.unpack_from(">H", table, 4)[0]
    lang_tags = b""
    if version == 1:
        tag_count = struct.unpack_from(">H", table, records_end)[0]
        lang_tags = table[records_end:records_end + 2 + 4 * tag_count]
    records = []
    storage = bytearray()
    for at in range(count):
        platform, encoding, language, name_id, length, offset = struct.unpack_from(">6H", table, 6 + 12 * at)
        string = table[storage_start + offset:storage_start + offset + length]
        if name_id in names:
            string = names[name_id].encode("utf-16-be" if platform in WIDE_PLATFORMS else "mac_roman")
        records.append(struct.pack(">6H", platform, encoding, language, name_id, len(string), len(storage)))
        storage += string
    header_length = 6 + 12 * count + len(lang_tags)
    return struct.pack(">HHH", version, count, header_length) + b"".join(records) + lang_tags + bytes(storage)


def font_file(version, contents):
    """A TrueType file of the tables, in tag order, each at a 4-byte boundary,
    with their checksums and the whole file's adjustment in 'head'."""
    count = len(contents)
    power = 1 << (count.bit_length() - 1)
    header = struct.pack(">IHHHH", version, count, power * 16, power.bit_length() - 1, count * 16 - power * 16)
    offset = len(header) + 16 * count
    directory = b""
    body = b""
    head = dict(contents)
    if b"head" in head:
        # The adjustment is summed with itself as zero.
        head[b"head"] = head[b"head"][:8] + b"\0\0\0\0" + head[b"head"][12:]
    head_offset = None
    for tag in sorted(head):
        data = head[tag]
        if tag == b"head":
            head_offset = offset + len(body)
        directory += struct.pack(">4sIII", tag, checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    font = bytearray(header + directory + body)
    if head_offset is not None:
        struct.pack_into(">I", font, head_offset + 8, (0xB1B0AFBA - checksum(bytes(font))) & 0xFFFFFFFF)
    return bytes(font)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for path in glob.glob(os.path.join(WINE, "*")):
        shutil.copy(path, folder)
    for style, full_name in STYLES.items():
        with open(os.path.join(LIBERATION, f"LiberationSans-{style}.ttf"), "rb") as source:
            version, contents = tables(source.read())
        contents[b"name"] = renamed(contents[b"name"], {
            FAMILY: "Arial", TYPOGRAPHIC_FAMILY: "Arial",
            FULL_NAME: full_name, POSTSCRIPT_NAME: full_name.replace(" ", "-"),
        })
        with open(os.path.join(folder, f"arial-{style.lower()}.ttf"), "wb") as target:
            target.write(font_file(version, contents))


if __name__ == "__main__":
    main(sys.argv[1])
