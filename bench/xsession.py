# SPDX-FileCopyrightText: 2026 The Quillmark developers
# SPDX-License-Identifier: MIT

"""A private X session for measuring the viewer from outside: Xvfb on a display
it picks itself, with its framebuffer in a file that is read as it changes, a
session bus and a window manager, as a person's desktop would have them. The
parts are the end-to-end scenarios' own (e2e/helpers.py), without the
accessibility bus, which a person's start of the viewer does not ask for."""

import mmap
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from helpers import Session, SessionBus, WindowManager, XServer  # noqa: E402

SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 1024


class XSession:
    def __init__(self):
        # A black root window, and the pointer drawn as on a desktop.
        self.session = Session(SCREEN_WIDTH, SCREEN_HEIGHT, desktop="openbox", server_options=("-br",),
                               parts=(XServer, SessionBus, WindowManager))
        self.env = self.session.env
        self.env["QT_QPA_PLATFORM"] = "xcb"

    def __enter__(self):
        self.session.__enter__()
        try:
            self._map_framebuffer()
        except BaseException:
            self.session.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.framebuffer.close()
        self.framebuffer_file.close()
        self.session.stop()

    def _map_framebuffer(self):
        path = os.path.join(self.session.scratch.name, "Xvfb_screen0")
        self.framebuffer_file = open(path, "rb")
        self.framebuffer = mmap.mmap(self.framebuffer_file.fileno(), 0, access=mmap.ACCESS_READ)
        # The file starts with an XWD header in big-endian order.
        fields = struct.unpack(">25I", self.framebuffer[:100])
        header_size, width, height = fields[0], fields[4], fields[5]
        bits_per_pixel, bytes_per_line, ncolors = fields[11], fields[12], fields[19]
        if (width, height, bits_per_pixel) != (SCREEN_WIDTH, SCREEN_HEIGHT, 32):
            raise RuntimeError(f"unexpected framebuffer {width}x{height}x{bits_per_pixel}")
        self.pixels_offset = header_size + ncolors * 12
        self.bytes_per_line = bytes_per_line

    def pixels(self, points):
        """The screen's pixel values at the given points, as they are now."""
        buffer = self.framebuffer
        offset, stride = self.pixels_offset, self.bytes_per_line
        return tuple(buffer[offset + y * stride + 4 * x:offset + y * stride + 4 * x + 3] for x, y in points)

    def run(self, command, cwd=None):
        return subprocess.Popen(command, env=self.env, cwd=cwd, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)


def client_area_points(columns=8, rows=6):
    """Points spread over the whole screen below a maximized window's title bar;
    most lie outside a window of the restored size, so they change only once the
    maximized window is painted."""
    points = []
    for row in range(rows):
        for column in range(columns):
            x = int(SCREEN_WIDTH * (column + 0.5) / columns)
            y = 80 + int((SCREEN_HEIGHT - 120) * (row + 0.5) / rows)
            points.append((x, y))
    return points
