#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Quillmark developers
# SPDX-License-Identifier: MIT
"""Decodes bitmaps with PIL, as an independent reference.

    pil_decode.py FOLDER BITMAP...

Writes FOLDER/NAME.ppm (the picture as 8-bit RGB) for every BITMAP PIL can
read, and prints "refused NAME: why" for the others."""

import os
import sys

from PIL import Image


def main():
    folder = sys.argv[1]
    for path in sys.argv[2:]:
        name = os.path.basename(path)
        try:
            with Image.open(path) as image:
                image.convert("RGB").save(os.path.join(folder, name + ".ppm"))
        except Exception as error:  # noqa: BLE001 - every refusal is reported alike
            print(f"refused {name}: {error}")


if __name__ == "__main__":
    main()
