# SPDX-FileCopyrightText: 2026 The Quillmark developers
# SPDX-License-Identifier: MIT

"""The Windows viewer under Wine in a real X session, used as a person uses it:

    /usr/bin/python3 e2e/windows_smoke.py FOLDER SHOTS [--from DIR] [--icons DIR] -- COMMAND...

COMMAND starts the viewer (scripts/wine-run with the program) in FOLDER, or in
DIR; FOLDER holds the demo views. The check waits for that process, so the exit
status is the viewer's own. The main window must come up maximized with the
legend's colours, and, given --icons (the folder of the icon's PNG files,
icon-16.png to icon-256.png), with the program's own icon in every size that
Wine hands the window manager; "Run Tests" shows its message, and once it is
dismissed the picture area shows ranCases.bmp; a click on the picture shows
zoomInBox.bmp; "Quit" ends the program with status 0. Screenshots of each step
go to SHOTS. Raises on the first fault.

Wine's windows offer no accessibility tree here, so the driver reads the screen:
places in pixels at 96 dots per inch, from the twips of the layout (15 twips to
the pixel), as in scenarios.py.
"""

import os
import subprocess
import sys

from PIL import Image, ImageChops, ImageStat

from helpers import Session, wait_until
from scenarios import MAIN, MAIN_CONTROLS, PICTURE, VIEW_FILES, expect

LEGEND = {
    "Level 1 Container colour: black": (0x00, 0x00, 0x00),
    "Level 2 Container colour: yellow": (0xFF, 0xFF, 0x00),
    "Level 3 Container colour: cyan": (0x00, 0xFF, 0xFF),
    "Failed Test Case colour: red": (0xFF, 0x00, 0x00),
    "Inconclusive Test Case colour: purple": (0xC0, 0x00, 0xC0),
    "Passed Test Case colour: green": (0x00, 0xFF, 0x00),
}
# Wine's first start of a program in a session takes a while on a loaded machine.
START_TIMEOUT = 90


def main_windows(session):
    """The ids of the top-level windows captioned with the application's title:
    the main window, and the message box, which bears the same caption."""
    lines = session.run(["wmctrl", "-l"], check=False).splitlines()
    return [line.split(None, 3)[0] for line in lines if line.split(None, 3)[3:] == [MAIN]]


def centre(name, left, top):
    x, y, width, height = MAIN_CONTROLS[name]
    return left + x + width // 2, top + y + height // 2


def difference(shown, view):
    """Mean difference per channel, 0 to 255, between what the picture area
    shows and the view stretched to its size."""
    stretched = view.convert("RGB").resize(shown.size, Image.BILINEAR)
    return sum(ImageStat.Stat(ImageChops.difference(shown, stretched)).mean) / 3


def window_icons(session, window):
    """The images of the window's _NET_WM_ICON, {size: RGBA image}."""
    text = session.run(["xprop", "-id", window, "-notype", "32c", "_NET_WM_ICON"], check=False)
    if "=" not in text:
        return {}
    numbers = [int(number) for number in text.split("=", 1)[1].replace(",", " ").split()]
    images = {}
    at = 0
    while at + 2 <= len(numbers):
        width, height = numbers[at], numbers[at + 1]
        pixels = numbers[at + 2:at + 2 + width * height]
        at += 2 + width * height
        image = Image.new("RGBA", (width, height))
        image.putdata([((p >> 16) & 255, (p >> 8) & 255, p & 255, (p >> 24) & 255) for p in pixels])
        images[width] = image
    return images


def icon_difference(shown, drawn):
    """Mean difference per channel, 0 to 255, of two icons of one size, each
    composed on black (so that a transparent pixel's colour does not count)."""
    def on_black(image):
        return Image.alpha_composite(Image.new("RGBA", image.size, (0, 0, 0, 255)), image.convert("RGBA"))
    stat = ImageStat.Stat(ImageChops.difference(on_black(shown), on_black(drawn)).convert("RGB"))
    return sum(stat.mean) / 3


class Smoke:
    def __init__(self, session, folder, shots, icons=None):
        self.session = session
        self.shots = shots
        self.icons = icons
        self.views = {name: Image.open(os.path.join(folder, name)) for name in VIEW_FILES}
        self.left = self.top = 0

    def shot(self, name):
        image = self.session.screenshot()
        image.save(os.path.join(self.shots, name))
        return image

    def picture(self):
        x, y, width, height = PICTURE
        return self.session.screenshot().crop((self.left + x, self.top + y,
                                               self.left + x + width, self.top + y + height))

    def showing(self, view):
        """Whether the picture area shows the view, and no other, stretched."""
        shown = self.picture()
        distances = {name: difference(shown, image) for name, image in self.views.items()}
        return distances[view] < 6 and min(distances, key=distances.get) == view

    def wait_for_view(self, view):
        try:
            wait_until(lambda: self.showing(view), f"{view} in the picture area", timeout=30)
        except AssertionError:
            shown = self.picture()
            distances = {name: round(difference(shown, image), 1) for name, image in self.views.items()}
            raise AssertionError(f"{view} is not shown; differences to each view: {distances}") from None

    def check_icon(self, window):
        """The window bears the program's icon (Wine takes it from the window
        class, which Qt gives the icon resource IDI_ICON1), not Wine's own."""
        shown = wait_until(lambda: window_icons(self.session, window), "the window's icon")
        differences = {}
        for size, image in shown.items():
            drawn = os.path.join(self.icons, f"icon-{size}.png")
            expect(os.path.exists(drawn), True, f"a {size} px image among the program's icons")
            differences[size] = round(icon_difference(image, Image.open(drawn)), 1)
        expect(all(difference < 4 for difference in differences.values()), True,
               f"the program's icon on the window (differences per size: {differences})")
        print(f"the window's icon: the program's, in {sorted(shown)} px (differences {differences})")

    def run(self, command, start):
        session = self.session
        process = subprocess.Popen(command, cwd=start, env=session.env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        session.processes.append(process)
        try:
            self.drive(process)
        except BaseException:
            self.shot("failure.png")
            if process.poll() is not None:
                print(process.stdout.read(), file=sys.stderr)
            raise

    def drive(self, process):
        session = self.session
        wait_until(lambda: len(main_windows(session)) == 1, "the main window", timeout=START_TIMEOUT)
        window = main_windows(session)[0]
        # Maximized: the window manager says so, and the client area is as wide
        # as the screen.
        wait_until(lambda: "_NET_WM_STATE_MAXIMIZED_HORZ" in session.run(["xprop", "-id", window, "_NET_WM_STATE"])
                   and session.client_geometry(MAIN)[2] == session.width, "the maximized window")
        self.left, self.top, _, _ = session.client_geometry(MAIN)
        if self.icons:
            self.check_icon(window)

        def legend_shown():
            image = session.screenshot()
            return all(image.getpixel(centre(name, self.left, self.top)) == colour
                       for name, colour in LEGEND.items())
        wait_until(legend_shown, "the legend's colours")
        self.shot("start.png")
        blank = self.picture()
        expect(len(blank.getcolors(1 << 16) or ()) == 1, True, "one colour in the empty picture area")

        session.click(*centre("Run Tests", self.left, self.top))
        wait_until(lambda: len(main_windows(session)) == 2, "the message box of Run Tests")
        self.shot("run-tests-message.png")
        session.run(["xdotool", "key", "Return"])
        wait_until(lambda: len(main_windows(session)) == 1, "the message box to close")
        self.wait_for_view("ranCases.bmp")
        self.shot("run-tests.png")

        x, y, width, height = PICTURE
        session.click(self.left + x + width // 2, self.top + y + height // 2)
        self.wait_for_view("zoomInBox.bmp")
        self.shot("zoom.png")

        session.click(*centre("Quit", self.left, self.top))
        expect(process.wait(timeout=30), 0, "exit status after Quit")
        wait_until(lambda: not main_windows(session), "every window to close")


def smoke(folder, shots, command, start, icons):
    os.makedirs(shots, exist_ok=True)
    # Wine's services must run in this session: a server from before is ended.
    subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL)
    with Session() as session:
        try:
            Smoke(session, folder, shots, icons).run(command, start)
        finally:
            # The server and the services go before the session does.
            subprocess.run(["wineserver", "-k"], env=session.env, stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    arguments = sys.argv[1:]
    if "--" not in arguments:
        sys.exit(__doc__)
    split = arguments.index("--")
    options, command = arguments[:split], arguments[split + 1:]
    if len(options) < 2 or not command:
        sys.exit(__doc__)
    folder, shots = options[:2]
    named = dict(zip(options[2::2], options[3::2]))
    if len(options) % 2 or set(named) - {"--from", "--icons"}:
        sys.exit(__doc__)
    smoke(folder, shots, command, named.get("--from", folder), named.get("--icons"))
    print("windows smoke: passed")
