# SPDX-FileCopyrightText: 2026 The Quillmark developers
# SPDX-License-Identifier: MIT

"""Makes the Windows zip so that the same folder gives the same bytes:

    python3 packaging/windows/zip.py OUT.zip FOLDER

The entries, under FOLDER's own name, come in the order of their names, each
dated SOURCE_DATE_EPOCH (in UTC), with fixed attributes and no extra fields.
"""

import os
import sys
import time
import zipfile


def entries(folder):
    top = os.path.basename(os.path.normpath(folder))
    found = []
    for parent, folders, files in os.walk(folder):
        relative = os.path.relpath(parent, folder)
        prefix = top if relative == "." else f"{top}/{relative}"
        found.append((prefix + "/", None))
        found.extend((f"{prefix}/{name}", os.path.join(parent, name)) for name in files)
    return sorted(found)


def main(output, folder):
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    # A zip's dates go back to 1980.
    date = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(output + ".part", "w") as archive:
        for name, path in entries(folder):
            info = zipfile.ZipInfo(name, date)
            info.create_system = 0
            if path is None:
                info.external_attr = 0x10  # a folder, as MS-DOS marks it
                archive.writestr(info, b"")
                continue
            info.external_attr = 0x20  # an archive bit, as Windows sets it
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as source:
                archive.writestr(info, source.read(), compresslevel=9)
    os.replace(output + ".part", output)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
