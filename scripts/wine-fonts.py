# SPDX-FileCopyrightText: 2026 The Quillmark developers
# SPDX-License-Identifier: MIT

"""Makes the font folder of the offscreen platform for the Windows test runs:

    /usr/bin/python3 scripts/wine-fonts.py FOLDER

Under Windows that platform reads the fonts of one folder and knows no
substitutes, so "Arial", which the windows' layout names, is Liberation Sans 2 (the
same metrics) under Arial's name. Wine's own fonts, MS Sans Serif among them,
are copied beside it.
"""

import glob
import os
import shutil
import sys

from fontTools.ttLib import TTFont

LIBERATION = "/usr/share/fonts/truetype/liberation2"
WINE = "/usr/share/wine/fonts"
STYLES = {"Regular": "Arial", "Bold": "Arial Bold", "Italic": "Arial Italic", "BoldItalic": "Arial Bold Italic"}


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for path in glob.glob(os.path.join(WINE, "*")):
        shutil.copy(path, folder)
    for style, full_name in STYLES.items():
        font = TTFont(os.path.join(LIBERATION, f"LiberationSans-{style}.ttf"))
        names = font["name"]
        # Family, full name and PostScript name; the typographic family where given.
        for record in list(names.names):
            if record.nameID in (1, 16):
                record.string = "Arial"
            elif record.nameID == 4:
                record.string = full_name
            elif record.nameID == 6:
                record.string = full_name.replace(" ", "-")
        font.save(os.path.join(folder, f"arial-{style.lower()}.ttf"))


if __name__ == "__main__":
    main(sys.argv[1])
