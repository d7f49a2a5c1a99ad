# SPDX-FileCopyrightText: 2026 The Quillmark developers
# SPDX-License-Identifier: MIT

"""Reads a Windows shortcut (.lnk) and prints what it starts and where, its
icon and its description (the tip that Explorer and the Start menu show):

    python3 packaging/windows/shortcut.py FILE.lnk
    target=C:\\Program Files\\Quillmark\\quillmark.exe
    folder=C:\\Program Files\\Quillmark
    icon=C:\\Program Files\\Quillmark\\quillmark.exe,0
    description=...

The shell link format: a 76-byte header (the icon's index at 0x38), an
optional item list, the link's file location and then counted strings: the
description, the relative path, the start folder, the arguments and the icon's
file, each where its flag is set.
"""

import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR = 0x1, 0x2, 0x4, 0x8, 0x10
HAS_ARGUMENTS, HAS_ICON_LOCATION = 0x20, 0x40
IS_UNICODE = 0x80


def read(path):
    data = open(path, "rb").read()
    if data[:4] != b"L\0\0\0":
        raise ValueError(f"{path} is not a shortcut")
    flags = struct.unpack_from("<I", data, 0x14)[0]
    at = 0x4C
    if flags & HAS_ID_LIST:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    target = None
    if flags & HAS_LINK_INFO:
        size, header, info_flags = struct.unpack_from("<III", data, at)
        base_offset = struct.unpack_from("<I", data, at + 16)[0]
        suffix_offset = struct.unpack_from("<I", data, at + 24)[0]
        if info_flags & 1:
            def ansi(offset):
                end = data.index(b"\0", at + offset)
                return data[at + offset:end].decode("latin-1")
            target = ansi(base_offset) + ansi(suffix_offset)
        at += size
    strings = []
    for flag in (HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON_LOCATION):
        if flags & flag:
            count = struct.unpack_from("<H", data, at)[0]
            width = 2 if flags & IS_UNICODE else 1
            raw = data[at + 2:at + 2 + count * width]
            strings.append((flag, raw.decode("utf-16-le" if width == 2 else "latin-1").rstrip("\0")))
            at += 2 + count * width
    strings = dict(strings)
    icon = strings.get(HAS_ICON_LOCATION)
    if icon is not None:
        icon += f",{struct.unpack_from('<i', data, 0x38)[0]}"
    return {"target": target, "folder": strings.get(HAS_WORKING_DIR), "icon": icon,
            "description": strings.get(HAS_NAME)}


if __name__ == "__main__":
    for key, value in read(sys.argv[1]).items():
        print(f"{key}={value}")
