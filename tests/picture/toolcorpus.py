#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Quillmark developers
# SPDX-License-Identifier: MIT
"""Writes bitmaps with the common tools that write BMP files, in every form and
depth each of them offers, at odd sizes, together with the picture each one
holds (a PNG written by PIL), and a manifest that pairs them.

    toolcorpus.py FOLDER

Each line of FOLDER/manifest.txt is tab-separated:
    bitmap <tab> picture <tab> alpha <tab> held
where picture is the PNG of what the bitmap holds, alpha is "opaque" (the
bitmap holds the picture's colours) or "over" (it holds the picture's colours
with their alpha), and held says how that picture was had: "given", the picture
the tool was given, which it writes exactly, or "read", PIL's reading of the
written file, for a tool that quantises the colours it was given. A tool that
is not installed gives a line "missing <tab> tool"; a tool that fails gives
"failed <tab> what". The sources use only colours that each form holds exactly:
two colours for 1 bit, sixteen for 4 bits, 256 for 8, channels of 0 or 255 for
16-bit forms."""

import os
import random
import shutil
import subprocess
import sys

from PIL import Image

# Widths that are not multiples of 4 (so that every row is padded, and RLE
# writers pad their rows with runs past the edge), heights odd and even.
SIZES = [(1, 1), (3, 5), (13, 7), (33, 17), (127, 6), (250, 3)]


def palette_colours(count, seed):
    rng = random.Random(seed)
    colours = set()
    while len(colours) < count:
        colours.add((rng.randrange(256), rng.randrange(256), rng.randrange(256)))
    return sorted(colours)


def picture(size, kind, seed):
    """A source picture of one kind: "2", "16", "256" colours, "bw" (black and
    white), "full" colour, "8" colours of channels 0 or 255, or "alpha" (full
    colour with alpha)."""
    rng = random.Random(seed)
    width, height = size
    if kind == "alpha":
        image = Image.new("RGBA", size)
        image.putdata([(rng.randrange(256), rng.randrange(256), rng.randrange(256),
                        rng.choice((0, 255, rng.randrange(256)))) for _ in range(width * height)])
        return image
    if kind == "full":
        colours = None
    elif kind == "8":
        colours = [(r, g, b) for r in (0, 255) for g in (0, 255) for b in (0, 255)]
    elif kind == "bw":
        colours = [(0, 0, 0), (255, 255, 255)]
    else:
        colours = palette_colours(int(kind), seed)
    image = Image.new("RGB", size)
    if colours is None:
        image.putdata([(rng.randrange(256), rng.randrange(256), rng.randrange(256))
                       for _ in range(width * height)])
    else:
        # Blocks of one colour as well as single pixels, so that RLE writers
        # write runs and literals both.
        pixels = []
        for y in range(height):
            for x in range(width):
                if (x // 5 + y) % 2:
                    pixels.append(colours[(x // 5 + y // 2) % len(colours)])
                else:
                    pixels.append(rng.choice(colours))
        image.putdata(pixels)
    return image


class Corpus:
    def __init__(self, folder):
        self.folder = folder
        self.lines = []
        self.sources = {}

    def source(self, size, kind):
        """The PNG of a source picture, written once."""
        key = (size, kind)
        if key not in self.sources:
            name = f"source-{kind}-{size[0]}x{size[1]}.png"
            seed = size[0] * 1000 + size[1] * 10 + len(self.sources)
            picture(size, kind, seed).save(os.path.join(self.folder, name))
            self.sources[key] = name
        return self.sources[key]

    def add(self, bitmap, source, alpha="opaque", held="given"):
        self.lines.append(f"{bitmap}\t{source}\t{alpha}\t{held}")

    def missing(self, tool):
        self.lines.append(f"missing\t{tool}")

    def failed(self, what):
        self.lines.append(f"failed\t{what}")

    def run(self, command, bitmap, source, alpha="opaque", quantises=False):
        """Runs a command that writes bitmap; adds it to the manifest, paired
        with its source or, where the command quantises the source's colours,
        with what the written file holds."""
        result = subprocess.run(command, cwd=self.folder, capture_output=True, text=True)
        if result.returncode != 0 or not os.path.exists(os.path.join(self.folder, bitmap)):
            self.failed(f"{' '.join(command)}: {result.stderr.strip()[:200]}")
            return
        if quantises:
            self.add(bitmap, self.read_back(bitmap), alpha, "read")
        else:
            self.add(bitmap, source, alpha)

    def read_back(self, bitmap):
        """The PNG of the picture a written bitmap holds, as PIL reads it."""
        held = bitmap[:-4] + "-read.png"
        with Image.open(os.path.join(self.folder, bitmap)) as image:
            image.convert("RGB").save(os.path.join(self.folder, held))
        return held

    def write(self):
        with open(os.path.join(self.folder, "manifest.txt"), "w") as manifest:
            manifest.write("\n".join(self.lines) + "\n")


def imagemagick(corpus):
    convert = shutil.which("convert")
    if convert is None:
        corpus.missing("ImageMagick convert")
        return
    # Each form: the kind of source, the options, and the output format prefix.
    forms = [
        ("bw", ["-type", "bilevel"], "BMP3", "1bit"),
        ("2", ["-type", "palette", "-colors", "2"], "BMP3", "1bit-colours"),
        ("16", ["-type", "palette"], "BMP3", "4bit"),
        ("256", ["-type", "palette"], "BMP3", "8bit"),
        ("256", ["-type", "palette", "-compress", "RLE"], "BMP3", "rle8"),
        ("16", ["-type", "palette", "-compress", "RLE"], "BMP3", "rle8of16"),
        ("full", ["-type", "truecolor"], "BMP3", "24bit"),
        ("full", ["-type", "truecolor"], "BMP", "24bit-v5"),
        ("256", ["-type", "palette"], "BMP", "8bit-v5"),
        ("256", ["-type", "palette"], "BMP2", "8bit-os2"),
        ("16", ["-type", "palette"], "BMP2", "4bit-os2"),
        ("full", ["-type", "truecolor"], "BMP2", "24bit-os2"),
        ("8", ["-type", "truecolor", "-define", "bmp:subtype=RGB565"], "BMP", "rgb565"),
        ("8", ["-type", "truecolor", "-define", "bmp:subtype=RGB555"], "BMP", "rgb555"),
        ("alpha", ["-type", "truecoloralpha"], "BMP", "32bit-alpha"),
    ]
    for size in SIZES:
        for kind, options, prefix, form in forms:
            source = corpus.source(size, kind)
            bitmap = f"imagemagick-{form}-{size[0]}x{size[1]}.bmp"
            corpus.run([convert, source] + options + [f"{prefix}:{bitmap}"], bitmap, source,
                       "over" if kind == "alpha" else "opaque")


def pil(corpus):
    for size in SIZES:
        for kind, mode, form in [("2", "1", "1bit"), ("256", "P", "8bit"), ("full", "RGB", "24bit"),
                                 ("full", "L", "8bit-grey"), ("alpha", "RGBA", "32bit")]:
            source = corpus.source(size, kind)
            image = Image.open(os.path.join(corpus.folder, source))
            if mode == "1":
                # Both colours as they are: PIL writes black and white.
                image = image.convert("L").point(lambda v: 255 if v >= 128 else 0).convert("1")
            elif mode == "P":
                image = image.convert("P", palette=Image.ADAPTIVE, colors=256)
            else:
                image = image.convert(mode)
            bitmap = f"pil-{form}-{size[0]}x{size[1]}.bmp"
            image.save(os.path.join(corpus.folder, bitmap))
            if mode in ("1", "L"):
                # What the bitmap holds is the converted picture itself.
                held = f"pil-{form}-{size[0]}x{size[1]}.png"
                image.convert("RGB").save(os.path.join(corpus.folder, held))
                corpus.add(bitmap, held)
            elif mode == "RGBA":
                # A 32-bit bitmap of PIL's keeps alpha in the spare byte of
                # plain blue, green and red: the colours show, opaque.
                held = f"pil-{form}-{size[0]}x{size[1]}.png"
                image.convert("RGB").save(os.path.join(corpus.folder, held))
                corpus.add(bitmap, held)
            else:
                corpus.add(bitmap, source)


def gdk_pixbuf(corpus):
    try:
        import gi
        gi.require_version("GdkPixbuf", "2.0")
        from gi.repository import GdkPixbuf
    except (ImportError, ValueError):
        corpus.missing("gdk-pixbuf (python3-gi, gir1.2-gdkpixbuf-2.0)")
        return
    for size in SIZES:
        source = corpus.source(size, "full")
        pixbuf = GdkPixbuf.Pixbuf.new_from_file(os.path.join(corpus.folder, source))
        bitmap = f"gdkpixbuf-24bit-{size[0]}x{size[1]}.bmp"
        pixbuf.savev(os.path.join(corpus.folder, bitmap), "bmp", [], [])
        corpus.add(bitmap, source)


def netpbm(corpus):
    ppmtobmp = shutil.which("ppmtobmp")
    if ppmtobmp is None:
        corpus.missing("netpbm ppmtobmp")
        return
    for size in SIZES:
        for kind, bpp in [("2", 1), ("16", 4), ("256", 8), ("full", 24)]:
            source = corpus.source(size, kind)
            ppm = os.path.join(corpus.folder, source[:-4] + ".ppm")
            Image.open(os.path.join(corpus.folder, source)).convert("RGB").save(ppm)
            for header in ("windows", "os2"):
                bitmap = f"netpbm-{bpp}bit-{header}-{size[0]}x{size[1]}.bmp"
                with open(ppm, "rb") as given, open(os.path.join(corpus.folder, bitmap), "wb") as out:
                    result = subprocess.run([ppmtobmp, f"-{header}", "-bpp", str(bpp)], stdin=given, stdout=out,
                                            stderr=subprocess.PIPE, text=True)
                if result.returncode != 0:
                    corpus.failed(f"ppmtobmp -{header} -bpp {bpp}: {result.stderr.strip()[:200]}")
                else:
                    corpus.add(bitmap, source)


# How ffmpeg's 16-bit forms hold a channel of 0 or 255: the bits of each.
SIXTEEN_BITS = {"rgb565le": (0xf800, 0x07e0, 0x001f), "rgb555le": (0x7c00, 0x03e0, 0x001f),
                "rgb444le": (0x0f00, 0x00f0, 0x000f)}


def ffmpeg(corpus):
    tool = shutil.which("ffmpeg")
    if tool is None:
        corpus.missing("ffmpeg")
        return
    for size in SIZES:
        for kind, pixels in [("full", "bgr24"), ("full", "bgra"), ("256", "pal8"), ("bw", "monob")]:
            source = corpus.source(size, kind)
            bitmap = f"ffmpeg-{pixels}-{size[0]}x{size[1]}.bmp"
            command = [tool, "-v", "error", "-y", "-i", source]
            if pixels == "pal8":
                command += ["-vf", "split[a][b];[a]palettegen=max_colors=256:reserve_transparent=0[p];"
                                   "[b][p]paletteuse=dither=none"]
            # Its palette is its own: of a source of no more than 256 colours,
            # ffmpeg 5.1 writes each colour exactly, ffmpeg 7.1 some of them a
            # level off in one channel (3 to 10 of 49 to 210). So the bitmap
            # is held to the palette the file has.
            corpus.run(command + ["-pix_fmt", pixels, bitmap], bitmap, source, quantises=pixels == "pal8")
        # Its 16-bit forms are written from pixels given in the same form, as
        # its conversion into them dithers.
        source = corpus.source(size, "8")
        image = Image.open(os.path.join(corpus.folder, source)).convert("RGB")
        for pixels, masks in SIXTEEN_BITS.items():
            raw = bytearray()
            for red, green, blue in image.getdata():
                value = sum(mask for mask, channel in zip(masks, (red, green, blue)) if channel)
                raw += value.to_bytes(2, "little")
            given = f"ffmpeg-{pixels}-{size[0]}x{size[1]}.raw"
            with open(os.path.join(corpus.folder, given), "wb") as out:
                out.write(raw)
            bitmap = f"ffmpeg-{pixels}-{size[0]}x{size[1]}.bmp"
            corpus.run([tool, "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", pixels, "-s",
                        f"{size[0]}x{size[1]}", "-i", given, "-pix_fmt", pixels, bitmap], bitmap, source)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    corpus = Corpus(folder)
    for tool in (imagemagick, pil, gdk_pixbuf, netpbm, ffmpeg):
        tool(corpus)
    corpus.write()


if __name__ == "__main__":
    main()
