#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Quillmark developers
# SPDX-License-Identifier: MIT
"""Resident memory of the viewer before, during and after it shows a view of
8000 by 8000 pixels (and smaller ones), measured from outside: the real binary
runs in a private X session in a folder that holds only that view, a click on
the picture area shows it, and the process's own figures in /proc are read
once the picture is on screen. The peak is the largest resident size of the
process (VmHWM) over its resident size before the click: what showing the view
added at its highest."""

import argparse
import os
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession  # noqa: E402

TITLE = "H.248 TestSuite Quillmark"
# The picture area in the window's client coordinates: left, top, right, bottom.
PICTURE_AREA = (280, 8, 1081, 825)
# One colour all over, so that the scaled picture has exactly this colour too.
COLOUR = (0x20, 0x80, 0xC0)
TIMEOUT = 60.0
GOAL_MB = 16.0
# The views measured: side and bits per pixel.
VIEWS = [(8000, 24), (8000, 8), (4000, 24), (4000, 8), (800, 24)]


def write_bitmap(path, side, bits_per_pixel):
    """An uncompressed bottom-up bitmap of one colour, 24 bits or 8 bits with a
    palette, written row by row so that it never sits in memory whole."""
    palette = b""
    if bits_per_pixel == 8:
        palette = bytes((COLOUR[2], COLOUR[1], COLOUR[0], 0)) + bytes(4 * 255)
        row = bytes(side)
    else:
        row = bytes((COLOUR[2], COLOUR[1], COLOUR[0])) * side
    row += bytes(-len(row) % 4)
    offset = 14 + 40 + len(palette)
    with open(path, "wb") as file:
        file.write(b"BM" + struct.pack("<IHHI", offset + len(row) * side, 0, 0, offset))
        file.write(struct.pack("<IiiHHIIiiII", 40, side, side, 1, bits_per_pixel, 0, len(row) * side,
                               3780, 3780, 256 if bits_per_pixel == 8 else 0, 0))
        file.write(palette)
        for _ in range(side):
            file.write(row)


def status(pid):
    """VmRSS and VmHWM of a process, in kB."""
    figures = {}
    with open(f"/proc/{pid}/status") as file:
        for line in file:
            name, _, value = line.partition(":")
            if name in ("VmRSS", "VmHWM"):
                figures[name] = int(value.split()[0])
    return figures


def wait_until(condition, what):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.05)
    raise RuntimeError(f"timed out waiting for {what}")


def settled_rss(pid):
    """The resident size once it has stopped changing for half a second."""
    previous, since = None, time.monotonic()
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        now = status(pid)["VmRSS"]
        if now != previous:
            previous, since = now, time.monotonic()
        elif time.monotonic() - since > 0.5:
            return now
        time.sleep(0.05)
    raise RuntimeError("the resident size never settled")


def visible_windows(session):
    """The viewer's windows on screen: the main window, and a message box that
    shares its caption."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", TITLE],
                           env=session.env, capture_output=True, text=True)
    return found.stdout.split()


def client_origin(session):
    wait_until(lambda: visible_windows(session), "the main window")
    window = visible_windows(session)[0]
    info = subprocess.run(["xwininfo", "-id", window], env=session.env, capture_output=True, text=True,
                          check=True).stdout
    x = int(info.split("Absolute upper-left X:")[1].split()[0])
    y = int(info.split("Absolute upper-left Y:")[1].split()[0])
    return x, y


def measure(session, viewer, side, bits_per_pixel):
    with tempfile.TemporaryDirectory() as folder:
        write_bitmap(os.path.join(folder, "zoomInBox.bmp"), side, bits_per_pixel)
        process = session.run([viewer], cwd=folder)
        try:
            x0, y0 = client_origin(session)
            left, top, right, bottom = PICTURE_AREA
            # The corners of the picture area, away from the pointer, which the
            # server draws into its framebuffer.
            inside = [(x0 + left + 2, y0 + top + 2), (x0 + right - 3, y0 + bottom - 3),
                      (x0 + left + 2, y0 + bottom - 3), (x0 + right - 3, y0 + top + 2)]
            shown = tuple(bytes((COLOUR[2], COLOUR[1], COLOUR[0])) for _ in inside)
            before = settled_rss(process.pid)
            cx, cy = x0 + (left + right) // 2, y0 + (top + bottom) // 2
            subprocess.run(["xdotool", "mousemove", "--sync", str(cx), str(cy), "click", "1"],
                           env=session.env, check=True)
            wait_until(lambda: session.pixels(inside) == shown or process.poll() is not None
                       or len(visible_windows(session)) > 1, "the picture to be shown")
            if process.poll() is not None:
                raise RuntimeError("the viewer ended instead of showing the picture")
            if session.pixels(inside) != shown:
                raise RuntimeError("the viewer showed a message instead of the picture")
            after = settled_rss(process.pid)
            peak = status(process.pid)["VmHWM"]
            return before, after, peak
        finally:
            process.kill()
            process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default="build", help="the build folder (default: build)")
    arguments = parser.parse_args()
    viewer = os.path.abspath(os.path.join(arguments.build, "quillmark"))
    if not os.access(viewer, os.X_OK):
        sys.exit(f"{viewer} is missing: build the default preset first")

    print("Resident memory of the viewer around showing a view")
    print(f"{'bitmap':<16} {'before':>9} {'after':>9} {'added':>9} {'peak added':>11}")
    within = True
    with XSession() as session:
        for side, bits_per_pixel in VIEWS:
            label = f"{side}x{side} {bits_per_pixel:>2}-bit"
            try:
                before, after, peak = measure(session, viewer, side, bits_per_pixel)
            except RuntimeError as failure:
                print(f"{label:<16} not shown: {failure}")
                within = False
                continue
            added = (after - before) / 1024
            peak_added = (peak - before) / 1024
            within = within and peak_added <= GOAL_MB
            print(f"{label:<16} {before / 1024:7.1f}MB {after / 1024:7.1f}MB {added:7.1f}MB {peak_added:9.1f}MB")
    print(f"goal: at most {GOAL_MB:.0f} MB added at the peak of showing any view")
    return 0 if within else 1


if __name__ == "__main__":
    sys.exit(main())
