# SPDX-FileCopyrightText: 2026 The Quillmark developers
# SPDX-License-Identifier: MIT

"""Looks for folders of the build machine in the files that ship:

    python3 packaging/windows/find_paths.py FILE_OR_FOLDER... -- FOLDER...

Each FOLDER is looked for with forward slashes and with backslashes (as Wine
shows it to a Windows program), in UTF-8 and in UTF-16 (Windows' wide strings).
Folders given before "--" are searched file by file. Prints each place found
and exits with 1 if there is one.
"""

import os
import sys


def patterns(folder):
    folder = folder.rstrip("/")
    found = set()
    for text in (folder, folder.replace("/", "\\")):
        found.add(text.encode("utf-8"))
        found.add(text.encode("utf-16-le"))
    return found


def files(places):
    for place in places:
        if os.path.isdir(place):
            for top, _, names in os.walk(place):
                for name in sorted(names):
                    yield os.path.join(top, name)
        else:
            yield place


def main(arguments):
    if "--" not in arguments:
        sys.exit(__doc__)
    at = arguments.index("--")
    places, folders = arguments[:at], [folder for folder in arguments[at + 1:] if folder.strip("/")]
    wanted = {pattern: folder for folder in folders for pattern in patterns(folder)}
    searched = finds = 0
    for path in files(places):
        with open(path, "rb") as file:
            data = file.read()
        searched += 1
        for pattern, folder in wanted.items():
            offset = data.find(pattern)
            if offset >= 0:
                kind = "UTF-16" if b"\0" in pattern else "UTF-8"
                print(f"{path}: {folder} ({kind}) at byte {offset}", file=sys.stderr)
                finds += 1
    print(f"searched {searched} files for {len(folders)} folders of the build machine: {finds} found")
    return 1 if finds else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
