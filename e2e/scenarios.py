# SPDX-FileCopyrightText: 2026 The Quillmark developers
# SPDX-License-Identifier: MIT

"""End-to-end scenarios: the built viewer in a real X session, driven by real
clicks and read back through the accessibility bus and the framebuffer.

A scenario is a function name(viewer, folder) of this module: it gets the
viewer's path and an empty folder for its fixtures, opens a Session (under the
window manager the test runner names, openbox by default), and raises on the
first fault. What it needs beyond a session it says with @needs(...).
e2e/test_scenarios.py runs them under pytest:

    /usr/bin/python3 -m pytest e2e --scenario overview [--desktop mutter] [--viewer=build-ci/quillmark]

Expected places are in pixels at 96 dots per inch, worked out by hand from the
twips of the layout (15 twips to the pixel).
"""

import json
import os
import subprocess
import sys
import tempfile
import threading
import time

from PIL import Image

from helpers import (ENDS_WITH_US, TIMEOUT, AccessibilityBus, Accessible, ScreenReader, Session, SessionBus, TimedOut, TwoMonitors,
                     Unavailable, WindowManager, desktops, needs, wait_until)

MAIN = "H.248 TestSuite Quillmark"
DIALOG = "Test Suite Selection"
RESULTS = "TestCaseResults"


def read_view_files(path):
    """The views' files, in the order of their one list (data/views.txt)."""
    with open(path, encoding="utf-8") as lines:
        return [line.split("|")[1].strip() for line in lines if line.strip() and not line.startswith("#")]


# Each view fixture is a small bitmap of one colour, so the screen tells which
# one a picture area shows, stretched or not; the views take these colours and
# sizes in the order of their list, with some to spare for views to come.
VIEW_FIXTURES = [
    ((0x20, 0x30, 0x80), (40, 30)),
    ((0x20, 0x80, 0x20), (33, 21)),
    ((0xA0, 0x50, 0x10), (12, 40)),
    ((0x60, 0x20, 0x90), (50, 43)),
    ((0x80, 0x20, 0x40), (24, 36)),
    ((0x10, 0x70, 0x70), (30, 18)),
]
VIEW_FILES = read_view_files(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "views.txt"))
if len(VIEW_FILES) > len(VIEW_FIXTURES):
    raise RuntimeError(f"{len(VIEW_FILES)} views and {len(VIEW_FIXTURES)} fixtures: give each view a colour")
VIEWS = dict(zip(VIEW_FILES, VIEW_FIXTURES))


def read_reports(path):
    """The three reports as the tester must read them, line for line, by name:
    the file that the C++ tests read too, checked there line by line."""
    reports, name = {}, None
    with open(path, encoding="ascii") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            if line.startswith("[") and line.endswith("]"):
                name = line[1:-1]
                reports[name] = []
            elif name:
                reports[name].append(line)
    for name, lines in reports.items():
        if len(lines) != 15:
            raise ValueError(f"{path}: {name} has {len(lines)} lines, not 15")
    return reports


REPORTS = read_reports(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "reports.txt"))
NOT_RUN = REPORTS["rptSuiteNotRun"]
RUN = REPORTS["rptSuiteRun"]
LEVEL3_BOX = REPORTS["rptLevel3Box"]

# Every control of the main window by its accessible name: left, top, width and
# height inside the client area.
MAIN_CONTROLS = {
    "Statistics": (40, 528, 193, 200),
    "Control Pannel": (16, 16, 257, 809),
    "Test suite view picture": (280, 8, 801, 817),
    "Load Test Suite": (64, 288, 153, 41),
    "Quit": (64, 768, 153, 41),
    "Legend text: Level 1 Container": (80, 72, 129, 19),
    "Legend text: Level 2 Container": (80, 96, 129, 19),
    "Legend text: Level 3 Container": (80, 120, 129, 19),
    "Legend text: Failed Test Case": (80, 144, 129, 19),
    "Legend text: Inconclusive Test Case": (80, 168, 129, 19),
    "Legend text: Passed Test Case": (80, 192, 129, 19),
    "Action": (24, 256, 233, 209),
    "Stats": (32, 496, 217, 257),
    "Level 1 Container colour: black": (40, 72, 25, 17),
    "Level 2 Container colour: yellow": (40, 96, 25, 17),
    "Level 3 Container colour: cyan": (40, 120, 25, 17),
    "Failed Test Case colour: red": (40, 144, 25, 17),
    "Inconclusive Test Case colour: purple": (40, 168, 25, 17),
    "Passed Test Case colour: green": (40, 192, 25, 17),
    "Legend": (32, 48, 225, 177),
    "Run Tests": (64, 352, 153, 41),
    "Show Stats": (64, 408, 153, 41),
}
PICTURE = MAIN_CONTROLS["Test suite view picture"]

WAITING = "Loading, Please Wait!".__eq__


def hex_colour(rgb):
    return "#%02X%02X%02X" % rgb


def write_views(folder, leave_out=(), size=None):
    """Every view, each of its own colour, at their own small sizes or all at
    the size given."""
    for name, (colour, own_size) in VIEWS.items():
        if name not in leave_out:
            Image.new("RGB", size or own_size, colour).save(os.path.join(folder, name), "BMP")


def expect(actual, expected, what):
    if actual != expected:
        raise AssertionError(f"{what}: expected {expected!r}, got {actual!r}")


def expect_soon(read, expected, what):
    """Like expect, for what settles a moment after the window manager acts,
    such as the focus of a window it has just activated."""
    try:
        wait_until(lambda: read() == expected, what)
    except TimedOut:
        expect(read(), expected, what)


class Viewer:
    """The viewer started in a folder of fixtures, as a person starts it."""

    def __init__(self, session, viewer, folder, extra_env=None, limit=(), arguments=()):
        """limit: prlimit's options that limit the viewer, such as the most
        address space it may take (--as=BYTES); arguments: the viewer's command
        line after its name."""
        self.session = session
        self.process = session.launch((["prlimit", *limit, "--"] if limit else []) + [viewer, *arguments], folder,
                                      extra_env)
        self.a11y = Accessible(os.path.basename(viewer))
        self.main = self.a11y.wait_for(MAIN, "frame")
        self.a11y.wait_for("Quit", "push button", self.main)
        # The tree can be on the bus before the window manager has framed and
        # maximized the window, and a compositing window manager shows it only
        # once the window has painted: the yellow swatch of the legend tells.
        # (A window manager that keeps a border around a maximized window
        # inside the screen, as awesome does, leaves the client area narrower.)
        wait_until(lambda: MAIN in session.windows() and (not session.desktop.maximizes or session.monitor_width in (
            self.client()[2], session.frame_geometry(MAIN)[2])), "the maximized window")
        scale = int((extra_env or {}).get("QT_SCALE_FACTOR", 1))
        x, y, width, height = MAIN_CONTROLS["Level 2 Container colour: yellow"]
        wait_until(lambda: session.colour_at(self.client()[0] + (x + width // 2) * scale,
                                             self.client()[1] + (y + height // 2) * scale) == "#FFFF00",
                   "the main window painted")

    def control(self, name, root=None):
        return self.a11y.wait_for(name, root=root or self.main)

    def on_screen(self, control):
        """Where a control stands on the screen: (x, y, width, height).

        The toolkit tells screen readers places from where it believes its
        window is, and a window manager that places a window without telling
        the toolkit (icewm does so with a message box) leaves that belief
        behind; the X server knows where the window is."""
        application = self.a11y.pyatspi.ROLE_APPLICATION
        window = control
        while window.parent is not None and window.parent.getRole() != application:
            window = window.parent
        x, y, width, height = self.a11y.extents(control)
        left, top, window_width, window_height = self.a11y.extents(window)
        for candidate in self.session.windows_titled(window.name):
            real_left, real_top, real_width, real_height = self.session.geometry_of(candidate)
            if (real_width, real_height) == (window_width, window_height):
                return (real_left + x - left, real_top + y - top, width, height)
        return (x, y, width, height)

    def click(self, name, root=None):
        x, y, width, height = self.on_screen(self.control(name, root))
        self.session.click(x + width // 2, y + height // 2)

    def client(self, title=MAIN):
        return self.session.client_geometry(title)

    def inside(self, control, title=MAIN):
        """A control's extents relative to its window's client area."""
        x, y, width, height = self.a11y.extents(control)
        left, top, _, _ = self.client(title)
        return (x - left, y - top, width, height)

    def stats(self):
        return self.a11y.lines(self.control("Statistics"))

    def wait_for_stats(self, lines, what):
        wait_until(lambda: self.stats() == lines, what)

    def picture_colour(self):
        # Off the middle of the screen, where message boxes and dialogs stand.
        left, top, _, _ = self.client()
        x, y, width, height = PICTURE
        return self.session.colour_at(left + x + width // 4, top + y + height // 4)

    def wait_for_picture(self, view):
        wanted = hex_colour(VIEWS[view][0])
        try:
            wait_until(lambda: self.picture_colour() == wanted, f"{view} in the picture area")
        except AssertionError as error:
            raise AssertionError(f"{error}: it shows {self.picture_colour()}, not {wanted}") from None

    def click_picture(self, double=False):
        left, top, _, _ = self.client()
        x, y, width, height = PICTURE
        (self.session.double_click if double else self.session.click)(left + x + width // 2, top + y + height // 2)

    def find_message_box(self, says):
        """The message box captioned with the application's title whose text says() accepts."""
        alert = self.a11y.pyatspi.ROLE_ALERT
        for box in self.a11y.app:
            if box is not None and box.getRole() == alert and box.name == MAIN \
                    and any(child is not None and says(child.name) for child in box):
                return box
        return None

    def message_box(self, says):
        return wait_until(lambda: self.find_message_box(says), "a message box")

    def dismiss(self, says):
        self.click("OK", self.message_box(says))
        wait_until(lambda: not self.find_message_box(says), "the message box to close")

    def focused_name(self, root):
        focused = self.a11y.pyatspi.STATE_FOCUSED
        found = next((a for a in self.a11y.descendants(root) if a.getState().contains(focused)), None)
        return found.name if found else None

    def shown(self, title):
        return title in self.session.windows()

    def wait_ended(self, status):
        expect(self.process.wait(timeout=15), status, "exit status")
        wait_until(lambda: not (set(self.session.windows()) & {MAIN, DIALOG, RESULTS}), "every window to close")


def centred(session, title):
    """The window's frame, title bar included, stands in the middle of the
    screen's work area (all of the screen but the panels)."""
    left, top, width, height = session.frame_geometry(title)
    area_left, area_top, area_width, area_height = session.workarea()
    return (abs(2 * (left - area_left) + width - area_width) <= 1
            and abs(2 * (top - area_top) + height - area_height) <= 1)


# The scenarios.

def overview(viewer, folder):
    """The typical use, from the start to "Quit"."""
    write_views(folder)
    with Session() as session:
        app = Viewer(session, viewer, folder)
        left, top, _, _ = app.client()
        background = session.colour_at(left + 1200, top + 600)
        expect(app.stats(), [], "the statistics at the start")
        expect(app.picture_colour(), background, "the empty picture area")
        expect_soon(lambda: app.focused_name(app.main), "Legend text: Level 1 Container", "the focus at the start")
        unnamed = app.a11y.unnamed(app.main)
        if unnamed:
            raise AssertionError(f"controls without a name of their own: {unnamed}\n" + "\n".join(app.a11y.dump()))

        app.click("Load Test Suite")
        dialog = app.a11y.wait_for(DIALOG, "frame")
        wait_until(lambda: app.shown(DIALOG), "the dialog on the screen")
        expect_soon(lambda: app.focused_name(dialog), "Folder", "the focus in the dialog")
        expect(app.a11y.unnamed(dialog), [], "the dialog's controls without a name of their own")
        app.click("Select", dialog)
        wait_until(lambda: not app.shown(DIALOG), "the dialog to hide")
        app.wait_for_picture("structView.bmp")
        app.wait_for_stats(NOT_RUN, "the suite's statistics before a run")

        app.click("Run Tests")
        app.message_box(WAITING)
        expect(app.stats(), NOT_RUN, "the statistics while the message is open")
        app.wait_for_picture("structView.bmp")
        # The message is modal for the whole application: a click on a button
        # of the main window meanwhile is lost, so no dialog comes up.
        app.click("Load Test Suite")
        app.dismiss(WAITING)
        app.wait_for_picture("ranCases.bmp")
        app.wait_for_stats(RUN, "the statistics after the run")
        expect(app.shown(DIALOG), False, "the dialog after a click while the message was open")

        app.click_picture()
        app.wait_for_picture("zoomInBox.bmp")
        app.wait_for_stats(LEVEL3_BOX, "the level-3 box's statistics")

        app.click_picture(double=True)
        results = app.a11y.wait_for(RESULTS, "frame")
        wait_until(lambda: app.shown(RESULTS), "the results window on the screen")
        expect(app.a11y.unnamed(results), [], "the results window's controls without a name of their own")
        x, y, width, height = app.inside(app.control("Test case results table", results), RESULTS)
        rx, ry, _, _ = app.client(RESULTS)
        wanted = hex_colour(VIEWS["dynaTable.bmp"][0])
        wait_until(lambda: session.colour_at(rx + x + width // 2, ry + y + height // 2) == wanted, "the table")
        expect(app.picture_colour(), hex_colour(VIEWS["zoomInBox.bmp"][0]), "the main picture beside the table")
        expect(app.stats(), LEVEL3_BOX, "the statistics beside the table")

        app.click("Quit")
        app.wait_ended(0)


def missing_view(viewer, folder):
    """A view that is not there: reported after the waiting message, then the end."""
    write_views(folder, leave_out=("ranCases.bmp",))
    with Session() as session:
        app = Viewer(session, viewer, folder)
        app.click("Run Tests")
        app.dismiss(WAITING)
        names_the_file = lambda text: "ranCases.bmp" in text
        app.message_box(names_the_file)
        expect(app.stats(), [], "the statistics after the failed run")
        expect(app.picture_colour(), app.session.colour_at(1200, 600), "the picture area after the failed run")
        app.click("OK", app.message_box(names_the_file))
        app.wait_ended(1)


def maximized(viewer, folder):
    """The main window opens maximized, every control in its place, and restores."""
    write_views(folder)
    with Session() as session:
        app = Viewer(session, viewer, folder)
        state = session.run(["xprop", "-id", session.windows()[MAIN][0], "_NET_WM_STATE"])
        for atom in ("_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"):
            if atom not in state:
                raise AssertionError(f"the main window is not maximized: {state.strip()}")
        area_left, _, area_width, area_height = session.workarea()
        # The client area fills the work area, or, where the window manager
        # keeps a border around a maximized window inside it, the frame does.
        client, frame = app.client(), session.frame_geometry(MAIN)
        filled = [(left, width, top + height) for left, top, width, height in (client, frame)]
        expect((area_left, area_width, area_height) in filled, True,
               f"the maximized window (client area and frame {filled}) filling the work area")
        for name, place in MAIN_CONTROLS.items():
            expect(app.inside(app.control(name)), place, name)

        session.run(["wmctrl", "-i", "-r", session.windows()[MAIN][0], "-b", "remove,maximized_vert,maximized_horz"])
        wait_until(lambda: app.client()[2:] == (312, 213), "the restored size of 4680 by 3195 twips")
        for name, place in MAIN_CONTROLS.items():
            expect(app.inside(app.control(name)), place, name + " in the restored window")


def dialog_place(viewer, folder):
    """The dialog opens centred, comes back where it was hidden, and centred again after a close."""
    write_views(folder)
    with Session() as session:
        app = Viewer(session, viewer, folder)
        app.click("Load Test Suite")
        wait_until(lambda: app.shown(DIALOG), "the dialog")
        expect(app.client(DIALOG)[2:], (426, 270), "the dialog's client area")
        wait_until(lambda: centred(session, DIALOG), "the dialog centred on the screen")
        first = app.client(DIALOG)

        # A click on the main window puts it in front of the dialog; the next
        # "Load Test Suite" brings the dialog to the front again.
        left, top, _, _ = app.client()
        x, y, width, height = MAIN_CONTROLS["Legend"]
        session.click(left + x + width - 10, top + y + height - 10)
        wait_until(lambda: session.stacking()[-1:] == [MAIN], "the main window in front of the dialog")
        app.click("Load Test Suite")
        wait_until(lambda: session.stacking()[-1:] == [DIALOG], "the dialog in front of the main window again")
        expect(app.client(DIALOG), first, "the dialog brought to the front where it stood")

        def select_and_load(times, place, what):
            # A window manager that places a re-mapped window anew would move
            # it a little at every cycle.
            for cycle in range(times):
                app.click("Select", app.a11y.wait_for(DIALOG, "frame"))
                wait_until(lambda: not app.shown(DIALOG), "the dialog to hide")
                app.click("Load Test Suite")
                wait_until(lambda: app.shown(DIALOG), "the dialog again")
                expect_soon(lambda: app.client(DIALOG), place, f"{what}, cycle {cycle + 1}")

        select_and_load(5, first, "the centred dialog shown again after Select")
        session.move_window(DIALOG, 100, 150)
        wait_until(lambda: app.client(DIALOG) != first, "the dialog to move")
        moved = app.client(DIALOG)
        select_and_load(5, moved, "the moved dialog shown again after Select")

        session.close_window(DIALOG)
        wait_until(lambda: not app.shown(DIALOG), "the dialog to close")
        app.click("Load Test Suite")
        wait_until(lambda: app.shown(DIALOG), "the dialog after a close")
        wait_until(lambda: app.client(DIALOG) == first, "the dialog centred again after a close")
        expect_soon(lambda: app.focused_name(app.a11y.wait_for(DIALOG, "frame")), "Folder", "the focus after a close")

        app.click("Cancel", app.a11y.wait_for(DIALOG, "frame"))
        app.wait_ended(0)


def results_window(viewer, folder):
    """The results window: its size, its table, its place when shown again."""
    write_views(folder)
    with Session() as session:
        app = Viewer(session, viewer, folder)
        app.click_picture(double=True)
        wait_until(lambda: app.shown(RESULTS), "the results window")
        expect(app.client(RESULTS)[2:], (502, 434), "the results window's client area")
        wait_until(lambda: centred(session, RESULTS), "the results window centred on the screen")
        results = app.a11y.wait_for(RESULTS, "frame")
        expect(app.inside(app.control("Test case results table", results), RESULTS), (0, 0, 497, 433), "the table")
        x, y, _, _ = app.client(RESULTS)
        wanted = hex_colour(VIEWS["dynaTable.bmp"][0])
        wait_until(lambda: session.colour_at(x + 496, y + 432) == wanted, "the table's bottom right corner")
        expect(session.colour_at(x + 499, y + 200) != wanted, True, "the free strip at the right")
        expect(session.colour_at(x + 200, y + 433) != wanted, True, "the free strip at the bottom")
        first = app.client(RESULTS)

        session.move_window(RESULTS, 60, 70)
        wait_until(lambda: app.client(RESULTS) != first, "the results window to move")
        moved = app.client(RESULTS)
        app.click_picture(double=True)
        wait_until(lambda: app.a11y.has_state(app.a11y.wait_for(RESULTS, "frame"), "active"), "the window active")
        expect(app.client(RESULTS), moved, "the results window after a second double-click")

        session.close_window(RESULTS)
        wait_until(lambda: not app.shown(RESULTS), "the results window to close")
        app.click_picture(double=True)
        wait_until(lambda: app.shown(RESULTS), "the results window after a close")
        wait_until(lambda: app.client(RESULTS) == first, "the results window centred again")

        app.click("Quit")
        app.wait_ended(0)


def off_centre(session, title):
    """How far the window's frame, title bar included, stands from the middle
    of the work area: (right, down) in pixels, halves where a gap is odd."""
    left, top, width, height = session.frame_geometry(title)
    area_left, area_top, area_width, area_height = session.workarea()
    return ((2 * (left - area_left) + width - area_width) / 2, (2 * (top - area_top) + height - area_height) / 2)


def openings(viewer, folder):
    """The dialog and the results window, each opened four times (closed with
    its close box in between), centred within 2 pixels every time: the first
    window learns the frame it is given, and every later one stands as well."""
    write_views(folder)
    with Session() as session:
        app = Viewer(session, viewer, folder)
        misplaced = []

        def measure(title, what):
            wait_until(lambda: app.shown(title), f"the {what}")
            # The window manager may frame the window a moment after it maps it.
            try:
                wait_until(lambda: max(map(abs, off_centre(session, title))) <= 2, f"the {what} centred",
                           timeout=10)
            except TimedOut:
                misplaced.append((what, off_centre(session, title)))
            session.close_window(title)
            wait_until(lambda: not app.shown(title), f"the {what} to close")

        # Opened as an assistive tool opens them: a window manager may take
        # the first click into the main window after a close for its own
        # (awesome activates the window with it), and the gestures have
        # scenarios of their own.
        for opening in range(1, 5):
            perform(app.control("Load Test Suite"), "Press")
            measure(DIALOG, f"dialog, opening {opening}")
        for opening in range(1, 5):
            perform(app.control("Test suite view picture"), OPEN_RESULTS)
            measure(RESULTS, f"results window, opening {opening}")
        expect(misplaced, [], "the windows off the centre (right, down) by more than 2 pixels")
        app.click("Quit")
        app.wait_ended(0)


@desktops("openbox")
def panel(viewer, folder):
    """With a panel along the foot of the screen, the main window fills the rest
    of it, and the dialog and the results window stand centred in that rest."""
    write_views(folder)
    with Session(panel=64) as session:
        wait_until(lambda: session.workarea() == (0, 0, 1280, 960), "the work area above the panel")
        app = Viewer(session, viewer, folder)
        left, top, width, height = app.client()
        expect((left, width, top + height), (0, 1280, 960), "the maximized client area above the panel")

        app.click("Load Test Suite")
        wait_until(lambda: app.shown(DIALOG), "the dialog")
        wait_until(lambda: centred(session, DIALOG), "the dialog centred above the panel")
        app.click("Select", app.a11y.wait_for(DIALOG, "frame"))
        wait_until(lambda: not app.shown(DIALOG), "the dialog to hide")

        app.click_picture(double=True)
        wait_until(lambda: app.shown(RESULTS), "the results window")
        wait_until(lambda: centred(session, RESULTS), "the results window centred above the panel")

        app.click("Quit")
        app.wait_ended(0)


def centred_in(session, title, area, scale=1):
    """The window's frame stands in the middle of that area of the screen, to a
    pixel of the toolkit's (scale pixels of the screen's)."""
    left, top, width, height = session.frame_geometry(title)
    area_left, area_top, area_width, area_height = area
    return (abs(2 * (left - area_left) + width - area_width) <= scale
            and abs(2 * (top - area_top) + height - area_height) <= scale)


@needs("Xorg", "xrandr", "import", "/usr/lib/xorg/modules/drivers/dummy_drv.so")
def two_monitors(viewer, folder):
    """On two monitors side by side, with the main window moved to the second,
    the dialog and the results window open centred on that one, wherever the
    pointer is. The toolkit takes each monitor whole as its area (it ignores the
    desktop's work area when there are several)."""
    write_views(folder)
    with Session(2 * 1280, 1024, parts=(TwoMonitors, SessionBus, AccessibilityBus, WindowManager)) as session:
        app = Viewer(session, viewer, folder)
        second = (session.monitor_width, 0, session.monitor_width, session.height)
        main = session.windows()[MAIN][0]
        session.run(["wmctrl", "-i", "-r", main, "-b", "remove,maximized_vert,maximized_horz"])
        session.run(["wmctrl", "-i", "-r", main, "-e", f"0,{session.monitor_width + 40},40,-1,-1"])
        session.run(["wmctrl", "-i", "-r", main, "-b", "add,maximized_vert,maximized_horz"])
        wait_until(lambda: app.client()[0] == session.monitor_width and app.client()[2] == session.monitor_width,
                   "the main window maximized on the second monitor")
        # The pointer stays on the first monitor: the actions come through the
        # accessibility bus, as an assistive tool gives them.
        session.point_at(20, 20)
        wait_until(lambda: app.a11y.extents(app.control("Load Test Suite"))[0] > session.monitor_width,
                   "the toolkit to know the main window on the second monitor")
        perform(app.control("Load Test Suite"), "Press")
        wait_until(lambda: app.shown(DIALOG), "the dialog")
        expect_soon(lambda: centred_in(session, DIALOG, second), True,
                    f"the dialog centred on the second monitor (its frame {session.frame_geometry(DIALOG)})")
        perform(app.control("Select", app.a11y.wait_for(DIALOG, "frame")), "Press")
        wait_until(lambda: not app.shown(DIALOG), "the dialog to hide")

        perform(app.control("Test suite view picture"), OPEN_RESULTS)
        wait_until(lambda: app.shown(RESULTS), "the results window")
        expect_soon(lambda: centred_in(session, RESULTS, second), True,
                    f"the results window centred on the second monitor (its frame {session.frame_geometry(RESULTS)})")
        perform(app.control("Quit"), "Press")
        app.wait_ended(0)


def small_screen(viewer, folder):
    """On a 1366 by 768 screen at a scale of 2 the results window is taller than
    the screen: its title bar stays on the screen, at the top of the work area,
    and it stands centred across; the dialog, which fits, stands centred, and
    its "Select" answers a click.
    (Most window managers then make the window as high as the screen.)"""
    write_views(folder)
    with Session(1366, 768) as session:
        app = Viewer(session, viewer, folder, {"QT_SCALE_FACTOR": "2"})
        area = session.workarea()
        left, top, _, _ = app.client()
        # The upper left part of the picture area, which this screen shows.
        x, y, _, _ = PICTURE
        session.double_click(left + (x + 100) * 2, top + (y + 100) * 2)
        wait_until(lambda: app.shown(RESULTS), "the results window")
        expect(app.client(RESULTS)[2], 1004, "the results window's client width at scale 2")

        def title_bar_on_the_screen():
            frame_left, frame_top, frame_width, _ = session.frame_geometry(RESULTS)
            _, client_top, _, _ = app.client(RESULTS)
            # A window manager with a bar of its own that it does not publish
            # as the work area's edge (awesome) puts the window below it.
            return (area[1] <= frame_top and client_top <= area[1] + area[3] // 8 and area[0] <= frame_left
                    and frame_left + frame_width <= area[0] + area[2])
        expect_soon(title_bar_on_the_screen, True,
                    f"the results window's frame {session.frame_geometry(RESULTS)} with its title bar in the work "
                    f"area {area}")
        # What the viewer asked for: its frame centred across, at the top; a
        # window manager may place a window larger than the screen otherwise
        # (awesome puts it at the left edge).
        x, y = session.requested_place(RESULTS)
        frame_width = session.frame_geometry(RESULTS)[2]
        expect((abs(2 * (x - area[0]) + frame_width - area[2]) <= 2, y), (True, area[1]),
               f"the place the viewer asked for, {x},{y} for a frame {frame_width} wide, centred across the top")
        session.close_window(RESULTS)
        wait_until(lambda: not app.shown(RESULTS), "the results window to close")

        perform(app.control("Load Test Suite"), "Press")
        wait_until(lambda: app.shown(DIALOG), "the dialog")
        expect(app.client(DIALOG)[2:], (852, 540), "the dialog's client area at scale 2")
        expect_soon(lambda: centred_in(session, DIALOG, area, scale=2), True,
                    f"the dialog centred in the work area {area} (its frame {session.frame_geometry(DIALOG)})")
        # A click on "Select" where the screen shows it; the toolkit tells its
        # places in its own, unscaled pixels.
        dialog = app.a11y.wait_for(DIALOG, "frame")
        x, y, width, height = app.a11y.extents(app.control("Select", dialog))
        dialog_x, dialog_y, _, _ = app.a11y.extents(dialog)
        left, top, _, _ = app.client(DIALOG)
        session.click(left + (x - dialog_x + width // 2) * 2, top + (y - dialog_y + height // 2) * 2)
        wait_until(lambda: not app.shown(DIALOG), "the dialog to hide after Select")
        app.wait_for_stats(NOT_RUN, "the suite's statistics after Select")
        # "Quit" lies below the foot of this screen.
        perform(app.control("Quit"), "Press")
        app.wait_ended(0)


def missing_table(viewer, folder):
    """dynaTable.bmp missing: the results window comes up, and the failure box
    stands in front of it, the results window itself in front of the main
    window, as the X server stacks them and as the screen shows them."""
    write_views(folder, leave_out=("dynaTable.bmp",))
    with Session() as session:
        app = Viewer(session, viewer, folder)
        app.click_picture(double=True)
        names_the_file = lambda text: "dynaTable.bmp" in text
        app.message_box(names_the_file)
        wait_until(lambda: app.shown(RESULTS) and len(session.windows_titled(MAIN)) == 2,
                   "the results window and the box on the screen")
        # The box bears the main window's caption; the main window is the wide one.
        main = max(session.windows_titled(MAIN), key=lambda window: session.geometry_of(window)[2])
        message = next(window for window in session.windows_titled(MAIN) if window != main)
        results = session.windows()[RESULTS][0]
        expect_a_dialog(session, message, "the failure box")
        order = [main, results, message]
        expect_soon(lambda: session.stacked(order), order,
                    "the main window, the results window and the box, from the bottom of the stack up")
        # On the screen: the results window's empty ground where the box
        # leaves it uncovered, not the main window's picture behind it.
        rx, ry, rwidth, rheight = app.client(RESULTS)
        bx, by, bwidth, bheight = session.frame_geometry_of(message)
        behind = hex_colour(VIEWS["zoomInBox.bmp"][0])
        # Clear of the shadow that a compositing window manager casts around
        # the box.
        shadow = 32
        samples = [(x, y) for x in range(rx + 4, rx + rwidth - 4, 16) for y in range(ry + 4, ry + rheight - 4, 16)
                   if not (bx - shadow <= x < bx + bwidth + shadow and by - shadow <= y < by + bheight + shadow)]

        def results_shown():
            screen = session.screenshot()
            colours = {hex_colour(screen.getpixel(point)) for point in samples}
            return colours if len(colours) == 1 and behind not in colours else None
        try:
            wait_until(results_shown, "the results window's ground around the box")
        except TimedOut:
            screen = session.screenshot()
            seen = sorted({hex_colour(screen.getpixel(point)) for point in samples})
            raise AssertionError(f"the results window is not what shows around the box: {seen}") from None
        # A click on the blocked main window, beside both, leaves each window
        # behind the ones it was behind, where they overlap (a tiling window
        # manager sets the main and the results window side by side).
        # Window Maker takes no owner named after a window is mapped and
        # raises the main window over the results window; the box stays in
        # front of both, with the keyboard.
        kept = [main, message] if session.desktop.command[0] == "wmaker" else order
        for place in clear_of(session, [results, message], ((1200, 900), (150, 600), (700, 120))):
            session.click(*place)
            expect_soon(lambda: covered_wrongly(session, kept), [],
                        f"windows in front of others they were behind after a click on the main window at {place}")

        # The box still has the keyboard: Return dismisses it.
        session.run(["xdotool", "key", "Return"])
        app.wait_ended(1)


def expect_a_dialog(session, window, what):
    """The window asks for a dialog's frame, without the buttons that minimize
    or maximize it, and a window manager that says what it allows on it
    allows neither."""
    hints = session.run(["xprop", "-id", window, "-notype", "_MOTIF_WM_HINTS"], check=False)
    if "=" not in hints:
        raise AssertionError(f"{what} asks for no frame of its own: {hints.strip()}")
    flags, functions, decorations = (int(value, 0) for value in hints.split("=", 1)[1].split(",")[:3])
    # The functions, where the first flag says they are given: 8 is minimize, 16 maximize.
    expect(bool(flags & 1) and not functions & (1 | 8 | 16), True, f"{what}'s functions {functions:#x} (flags {flags:#x})")
    # The decorations: 1 would be all of them, 32 minimize, 64 maximize.
    expect(bool(flags & 2) and not decorations & (1 | 32 | 64), True, f"{what}'s decorations {decorations:#x}")
    allowed = session.run(["xprop", "-id", window, "_NET_WM_ALLOWED_ACTIONS"], check=False)
    ignored = ACTIONS_WHATEVER_HINTS.get(session.desktop.command[0], ())
    for action in ("MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT"):
        if action not in ignored:
            expect(f"_NET_WM_ACTION_{action}" in allowed, False,
                   f"_NET_WM_ACTION_{action} among {what}'s allowed actions ({allowed.strip()})")


# The actions that window managers allow on any window, whatever its Motif
# hints ask: openbox 3.6 reads them only to take the whole frame away, kwin_x11
# not at all for minimizing; fvwm3 and Window Maker, as the sessions start
# them, list these on a box all the same.
ACTIONS_WHATEVER_HINTS = {
    "openbox": ("MINIMIZE",),
    "kwin_x11": ("MINIMIZE",),
    "fvwm3": ("MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT"),
    "wmaker": ("MAXIMIZE_HORZ", "MAXIMIZE_VERT"),
}


def covered_wrongly(session, order):
    """The pairs of windows (lower, upper) of order, from the bottom up, that
    overlap on the screen and that the X server stacks the other way round."""
    stack = session.stacked(order)
    frames = {window: session.frame_geometry_of(window) for window in order}

    def overlap(one, other):
        (x, y, width, height), (x2, y2, width2, height2) = frames[one], frames[other]
        return x < x2 + width2 and x2 < x + width and y < y2 + height2 and y2 < y + height

    return [(lower, upper) for i, lower in enumerate(order) for upper in order[i + 1:]
            if overlap(lower, upper) and stack.index(lower) > stack.index(upper)]


def clear_of(session, windows, places):
    """The places on the screen that none of the windows' frames covers."""
    frames = [session.frame_geometry_of(window) for window in windows]
    return [(x, y) for x, y in places
            if not any(left <= x < left + width and top <= y < top + height for left, top, width, height in frames)]


def results_place(viewer, folder):
    """The results window opened and closed 500 times on a loaded machine: each
    time it stands where it stood the first time, centred on the screen.

    The session (X server, window manager, viewer) shares two processors with
    twice as many busy loops, so that any of them may wait at any moment, as on
    a loaded two-core machine, without taking the rest of the machine."""
    write_views(folder)
    two = set(sorted(os.sched_getaffinity(0))[-2:])
    os.sched_setaffinity(0, two)
    busy = [subprocess.Popen(ENDS_WITH_US + [sys.executable, "-c", "while True: pass"]) for _ in range(2 * len(two))]
    try:
        with Session() as session:
            app = Viewer(session, viewer, folder)
            picture = app.control("Test suite view picture")
            wanted = None
            misplaced = []
            for opening in range(500):
                perform(picture, OPEN_RESULTS)
                window = wait_until(lambda: session.windows().get(RESULTS), "the results window")[0]
                # Once the table is painted, the window has taken what its
                # first events brought: a move after the mapping came before.
                wait_until(lambda: app.a11y.find("Test case results table",
                                                 root=app.a11y.find(RESULTS, "frame")) is not None,
                           "the results window's table")
                place = session.frame_geometry(RESULTS)
                if wanted is None:
                    wanted = place
                    expect(centred(session, RESULTS), True, f"the first results window {place} centred")
                elif place != wanted:
                    misplaced.append((opening + 1, place))
                session.run(["wmctrl", "-i", "-c", window])
                wait_until(lambda: RESULTS not in session.windows(), "the results window to close")
            expect(misplaced, [], f"the openings of the results window away from {wanted}")
            app.click("Quit")
            app.wait_ended(0)
    finally:
        for process in busy:
            process.kill()
            process.wait()


def caption_marks(session, window):
    """What the title bar of a window shows apart from its ground, left to
    right: the words of its caption and its buttons, each a run of columns no
    more than 5 pixels apart, as (start, width); and the title bar's width."""
    # The title bar above the client area, without the frame's sides: a
    # border beside a title that starts at the left (icewm 3.7) would run
    # into its first word.
    x, y, width, _ = session.geometry_of(window)
    _, _, top, _ = session.frame_extents(window)
    area = (max(0, x), max(0, y - top + 1), min(session.width, x + width), y - 1)
    if area[3] <= area[1]:
        return [], 0
    shot = session.screenshot().crop(area)
    ink = set()
    for row in range(shot.height):
        pixels = [shot.getpixel((column, row)) for column in range(shot.width)]
        ground = max(set(pixels), key=pixels.count)
        ink.update(column for column, pixel in enumerate(pixels)
                   if sum(abs(a - b) for a, b in zip(pixel, ground)) > 60)
    runs = []
    for column in sorted(ink):
        if runs and column - runs[-1][1] <= 5:
            runs[-1][1] = column
        else:
            runs.append([column, column])
    return [(start, end - start + 1) for start, end in runs], shot.width


def message_box(viewer, folder):
    """The waiting message stays in front of the main window when the main
    window is clicked, shows its whole caption, and Return dismisses it."""
    write_views(folder)
    with Session() as session:
        app = Viewer(session, viewer, folder)
        main = session.windows_titled(MAIN)[0]
        # The caption as the window manager writes it across the main window:
        # the widest mark of its title bar and the ones close beside it, its
        # words; the buttons stand further off.
        runs, _ = caption_marks(session, main)
        caption = []
        if runs:
            widest = max(range(len(runs)), key=lambda i: runs[i][1])
            first = last = widest
            while first > 0 and runs[first][0] - sum(runs[first - 1]) <= 12:
                first -= 1
            while last + 1 < len(runs) and runs[last + 1][0] - sum(runs[last]) <= 12:
                last += 1
            caption = [run for _, run in runs[first:last + 1]]

        app.click("Run Tests")
        app.message_box(WAITING)
        wait_until(lambda: len(session.windows_titled(MAIN)) == 2, "the message box on the screen")
        # Not every window manager lists its windows in the order they were
        # mapped (jwm and awesome put the newest first).
        message = next(window for window in session.windows_titled(MAIN) if window != main)
        expect_a_dialog(session, message, "the waiting message")
        expect(session.run(["xprop", "-id", message, "_NET_WM_ICON"], check=False).strip(), "_NET_WM_ICON:  not found.",
               "the waiting message's window icon")
        for place in ((1200, 900), (150, 600), (700, 200)):
            session.click(*place)
            expect_soon(lambda: session.stacked([main, message]), [main, message],
                        f"the message box in front after a click at {place}")
        expect(app.stats(), [], "the statistics while the message is open")

        widths = [run for _, run in caption_marks(session, message)[0]]
        whole = any(all(abs(a - b) <= 1 for a, b in zip(widths[i:i + len(caption)], caption))
                    for i in range(len(widths) - len(caption) + 1))
        expect(whole, True, f"the whole caption in the box's title bar (its words {caption}, the box shows {widths})")

        session.run(["xdotool", "key", "Return"])
        wait_until(lambda: not app.find_message_box(WAITING), "Return to dismiss the message box")
        app.wait_for_picture("ranCases.bmp")
        app.wait_for_stats(RUN, "the statistics after the run")
        app.click("Quit")
        app.wait_ended(0)


def find_colour(image, colour, step=4):
    """The top left corner of the first block of that colour, scanning the
    image row by row: (x, y), or None."""
    width, height = image.size
    for y in range(0, height, step):
        for x in range(0, width, step):
            if image.getpixel((x, y)) == colour:
                while x > 0 and image.getpixel((x - 1, y)) == colour:
                    x -= 1
                while y > 0 and image.getpixel((x, y - 1)) == colour:
                    y -= 1
                return (x, y)
    return None


def settled_screen(session):
    """The screen once two looks in a row see the same picture."""
    last = [None]

    def same():
        now = session.screenshot()
        steady = last[0] is not None and now.tobytes() == last[0].tobytes()
        last[0] = now
        return steady

    wait_until(same, "the screen to settle")
    return last[0]


def on_wayland(viewer, folder, through_xwayland):
    """Under a Wayland compositor: the main window opens maximized, the waiting
    message stays in front when the main window is clicked and takes Return,
    and Quit ends the program. Natively the compositor places the windows."""
    write_views(folder)
    with Session() as session:
        env = {"WAYLAND_DISPLAY": session.wayland, "QT_QPA_PLATFORM": None,
               "DISPLAY": session.xwayland if through_xwayland else None}
        process = session.launch([viewer], folder, env)
        a11y = Accessible(os.path.basename(viewer))
        main = a11y.wait_for(MAIN, "frame")
        a11y.wait_for("Quit", "push button", main)
        listed = lambda: MAIN in session.run(["xwininfo", "-display", session.xwayland, "-root", "-tree"], check=False)
        if through_xwayland:
            # With an X server named, the viewer is an X11 client of XWayland.
            wait_until(listed, "the main window among XWayland's windows")

        # Maximized: the window covers the compositor's desktop everywhere.
        ground = (0x20, 0x40, 0x60)
        yellow = (0xFF, 0xFF, 0x00)
        wait_until(lambda: find_colour(session.screenshot(), yellow), "the main window painted")
        screen = settled_screen(session)
        uncovered = [(x, y) for x in range(0, session.width, 32) for y in range(0, session.height, 32)
                     if screen.getpixel((x, y)) == ground]
        expect(uncovered[:5], [], "places where the desktop shows beside the maximized main window")
        if not through_xwayland:
            expect(listed(), False, "the main window among XWayland's windows, with no X server named")
        # The client area's corner, from where the legend's yellow swatch stands in it.
        swatch = find_colour(screen, yellow)
        x, y, _, _ = MAIN_CONTROLS["Level 2 Container colour: yellow"]
        left, top = swatch[0] - x, swatch[1] - y

        def press(name):
            x, y, width, height = MAIN_CONTROLS[name]
            session.click(left + x + width // 2, top + y + height // 2)

        def message_open():
            return any(a is not None and a.getRole() == a11y.pyatspi.ROLE_ALERT for a in a11y.children(a11y.app))

        press("Run Tests")
        wait_until(message_open, "the waiting message")
        shown = settled_screen(session)
        changed = [(x, y) for x in range(0, session.width, 4) for y in range(0, session.height, 4)
                   if shown.getpixel((x, y)) != screen.getpixel((x, y))]
        if not changed:
            raise AssertionError("the waiting message is not on the screen")
        xs, ys = [p[0] for p in changed], [p[1] for p in changed]
        region = (min(xs), min(ys), max(xs), max(ys))
        places = ((left + 1100, top + 120), (left + 150, top + 600), (left + 700, top + 780))
        for place in places:
            if region[0] <= place[0] <= region[2] and region[1] <= place[1] <= region[3]:
                continue
            session.click(*place)
            now = settled_screen(session)
            samples = [(x, y) for x in range(region[0], region[2], 4) for y in range(region[1], region[3], 4)]
            same = sum(now.getpixel(p) == shown.getpixel(p) for p in samples)
            if same < 0.8 * len(samples):
                raise AssertionError(f"the waiting message went behind the main window after a click at {place}")
        expect(a11y.lines(a11y.wait_for("Statistics", root=main)), [], "the statistics while the message is open")

        session.run(["xdotool", "key", "Return"])
        wait_until(lambda: not message_open(), "Return to dismiss the message")
        wait_until(lambda: a11y.lines(a11y.wait_for("Statistics", root=main)) == RUN, "the statistics after the run")
        press("Quit")
        expect(process.wait(timeout=60), 0, "exit status")


@desktops("weston")
def wayland_native(viewer, folder):
    """The viewer as a Wayland client of its own, no X server named."""
    on_wayland(viewer, folder, through_xwayland=False)


@desktops("weston")
def wayland_xwayland(viewer, folder):
    """The viewer on a Wayland desktop that names XWayland too: it goes there."""
    on_wayland(viewer, folder, through_xwayland=True)


@desktops("weston", "mutter_wayland")
def wayland_failure_box(viewer, folder):
    """A Wayland client of its own, dynaTable.bmp missing: the failure box that
    the double-click brings up stays on the screen and keeps the keyboard when
    the main window behind it is clicked, whatever the compositor raises, and
    Return then ends the viewer with status 1."""
    write_views(folder, leave_out=("dynaTable.bmp",))
    with Session() as session:
        env = {"WAYLAND_DISPLAY": session.wayland, "QT_QPA_PLATFORM": None, "DISPLAY": None}
        process = session.launch([viewer], folder, env)
        a11y = Accessible(os.path.basename(viewer))
        main = a11y.wait_for(MAIN, "frame")
        a11y.wait_for("Quit", "push button", main)
        yellow = (0xFF, 0xFF, 0x00)
        swatch = wait_until(lambda: find_colour(session.screenshot(), yellow), "the main window painted")
        x, y, _, _ = MAIN_CONTROLS["Level 2 Container colour: yellow"]
        left, top = swatch[0] - x, swatch[1] - y
        x, y, width, height = PICTURE
        picture = (left + x + width // 2, top + y + height // 2)

        def failure_box():
            return next((a for a in a11y.children(a11y.app) if a.getRole() == a11y.pyatspi.ROLE_ALERT
                         and any("dynaTable.bmp" in child.name for child in a11y.children(a))), None)

        def zoomed():
            # Above and left of the pointer, which the compositor draws.
            return session.screenshot().getpixel((picture[0] - 100, picture[1] - 100)) == VIEWS["zoomInBox.bmp"][0]

        def until(gesture, done, what):
            # A nested compositor drops a click that no motion came before
            # (mutter takes the first one for itself): the gesture is made
            # again, the pointer moved a little first, until it took.
            for attempt in range(3):
                session.point_at(picture[0] - 10 - attempt, picture[1])
                gesture(*picture)
                try:
                    return wait_until(done, what, timeout=10)
                except TimedOut:
                    if attempt == 2:
                        raise
            return None

        # The main window alone, its picture area showing what the first
        # click of the double-click shows.
        until(session.click, zoomed, "zoomInBox.bmp in the picture area")
        alone = settled_screen(session)
        box = until(session.double_click, failure_box, "the failure box")
        _, _, box_width, box_height = a11y.extents(box)
        # How much of the screen differs from the main window alone, counted
        # every fourth pixel each way. Where the box stands over the main
        # window's plain ground, its own ground does not count, but its title,
        # words, icon and button come to a quarter of it at least; covered, it
        # leaves only the pointer.
        beyond = lambda screen: 16 * sum(screen.getpixel((x, y)) != alone.getpixel((x, y))
                                         for x in range(0, session.width, 4) for y in range(0, session.height, 4))
        least = box_width * box_height // 4
        wait_until(lambda: beyond(session.screenshot()) >= least, f"the box of {box_width}x{box_height} on the screen")
        shown = settled_screen(session)

        # The main window where nothing stands in front of it.
        uncovered = lambda x, y: all(shown.getpixel((x + dx, y + dy)) == alone.getpixel((x + dx, y + dy))
                                     for dx in (-20, 0, 20) for dy in (-20, 0, 20))
        places = [place for place in ((left + 1100, top + 780), (left + 150, top + 600), (left + 700, top + 700),
                                      (left + 1000, top + 100)) if uncovered(*place)]
        expect(len(places) >= 2, True, f"places to click on the main window beside the box: {places}")
        for place in places:
            session.click(*place)
            wait_until(lambda: a11y.has_state(box, "active"), f"the box active after a click at {place}")
            now = settled_screen(session)
            if beyond(now) < least:
                raise AssertionError(f"the failure box went behind the main window after a click at {place}")
        session.run(["xdotool", "key", "Return"])
        expect(process.wait(timeout=60), 1, "exit status")


@desktops("weston")
def wayland_dialog_again(viewer, folder):
    """Through XWayland, the dialog shown again after "Select" stands where it
    stood, cycle after cycle, although weston's window manager would place a
    re-mapped window anew."""
    write_views(folder)
    with Session() as session:
        process = session.launch([viewer], folder, {"WAYLAND_DISPLAY": session.wayland, "QT_QPA_PLATFORM": None,
                                                    "DISPLAY": session.xwayland})
        a11y = Accessible(os.path.basename(viewer))
        main = a11y.wait_for(MAIN, "frame")

        # The buttons are pressed as an assistive tool presses them: XWayland's
        # screen and weston's output do not meet corner to corner, so a click
        # would need each window's place on the output.
        def press(name, root):
            perform(a11y.wait_for(name, "push button", root), "Press")

        def place():
            """The dialog's client area on XWayland's screen, None while it is not shown."""
            info = session.run(["xwininfo", "-display", session.xwayland, "-name", DIALOG], check=False)
            if "Map State: IsViewable" not in info:
                return None
            value = lambda label: int(info.split(label)[1].split()[0])
            return (value("Absolute upper-left X:"), value("Absolute upper-left Y:"))

        press("Load Test Suite", main)
        wait_until(place, "the dialog on XWayland's screen")
        first = settled(place)
        for cycle in range(5):
            press("Select", a11y.wait_for(DIALOG, "frame"))
            wait_until(lambda: place() is None, "the dialog to hide")
            press("Load Test Suite", main)
            expect_soon(place, first, f"the dialog shown again after Select, cycle {cycle + 1}")
        press("Quit", main)
        expect(process.wait(timeout=60), 0, "exit status")


def settled(read):
    """A value once two readings a quarter of a second apart agree."""
    last = [read()]

    def same():
        time.sleep(0.25)
        now = read()
        agreed = now == last[0]
        last[0] = now
        return agreed

    wait_until(same, "a steady reading")
    return last[0]


# What the scale-factor run measures on the screen, relative to the main
# window's client area: rectangles of one colour, found from a point inside
# each, and the buttons, found from a point on their face as everything that
# differs from the ground beside them (their edges are drawn in other colours).
PROBES = {
    "picture area": (680, 416),
    "legend": (250, 218),
    "black swatch": (52, 80),
    "yellow swatch": (52, 104),
    "cyan swatch": (52, 128),
    "red swatch": (52, 152),
    "purple swatch": (52, 176),
    "green swatch": (52, 200),
}
BUTTONS = ("Load Test Suite", "Run Tests", "Show Stats", "Quit")


def rectangle_around(image, seed, ground=None):
    """The rectangle around the seed, as far as the seed's colour reaches (or
    every colour but the ground's) along the row and the column through it."""
    colour = image.getpixel(seed)
    width, height = image.size
    belongs = (lambda p: image.getpixel(p) == colour) if ground is None else (lambda p: image.getpixel(p) != ground)

    def reach(dx, dy):
        x, y = seed
        while 0 <= x + dx < width and 0 <= y + dy < height and belongs((x + dx, y + dy)):
            x, y = x + dx, y + dy
        return x if dx else y

    left, right, top, bottom = reach(-1, 0), reach(1, 0), reach(0, -1), reach(0, 1)
    return (left, top, right - left + 1, bottom - top + 1)


def measure(viewer, folder, scale):
    """The client area and the probed areas of the main window at one scale.

    Run in a process of its own per scale: the accessibility library binds to
    the first session bus it meets, and each scale needs a screen of its own.
    """
    with Session(1280 * scale, 1024 * scale) as session:
        app = Viewer(session, viewer, folder, {"QT_SCALE_FACTOR": str(scale)})
        left, top, width, height = app.client()
        # The toolkit tells screen readers places in its own, unscaled pixels,
        # so every place here is measured on the screen.
        x, y = PROBES["picture area"]
        session.click(left + x * scale, top + y * scale)
        wanted = hex_colour(VIEWS["zoomInBox.bmp"][0])
        wait_until(lambda: session.colour_at(left + x * scale, top + y * scale) == wanted, "the picture")
        screen = session.screenshot()
        found = {name: rectangle_around(screen, (left + x * scale, top + y * scale)) for name, (x, y) in PROBES.items()}
        for name in BUTTONS:
            x, y, _, h = MAIN_CONTROLS[name]
            ground = screen.getpixel((left + (x - 4) * scale, top + (y + h // 2) * scale))
            found[name] = rectangle_around(screen, (left + (x + 6) * scale, top + (y + h // 2) * scale), ground)
        areas = {name: [x - left, y - top, w, h] for name, (x, y, w, h) in found.items()}
        x, y, w, h = MAIN_CONTROLS["Quit"]
        session.click(left + (x + w // 2) * scale, top + (y + h // 2) * scale)
        app.wait_ended(0)
        return {"client": [width, top + height], "areas": areas}


def measured(viewer, folder, scale):
    output = subprocess.run([sys.executable, __file__, viewer, "measure", folder, str(scale)],
                            capture_output=True, text=True, timeout=120)
    if output.returncode != 0:
        raise AssertionError(f"measuring at scale {scale} failed:\n{output.stdout}{output.stderr}")
    result = json.loads(output.stdout.splitlines()[-1])
    return tuple(result["client"]), {name: tuple(box) for name, box in result["areas"].items()}


def scaled(viewer, folder):
    """At a scale factor of 2 on a screen twice the size, every place and size doubles."""
    write_views(folder)
    client, normal = measured(viewer, folder, 1)
    expect(client, (1280, 1024), "the maximized client area's width and bottom at scale 1")
    for name, place in (("picture area", PICTURE), ("legend", MAIN_CONTROLS["Legend"]),
                        ("black swatch", MAIN_CONTROLS["Level 1 Container colour: black"]),
                        ("green swatch", MAIN_CONTROLS["Passed Test Case colour: green"])) \
            + tuple((name, MAIN_CONTROLS[name]) for name in BUTTONS):
        expect(normal[name], place, name + " at scale 1")
    client, double = measured(viewer, folder, 2)
    expect(client, (2560, 2048), "the maximized client area's width and bottom at scale 2")
    for name, (x, y, w, h) in normal.items():
        expect(double[name], (2 * x, 2 * y, 2 * w, 2 * h), name + " at scale 2")


# What assistive tools reach: the picture's gestures, refused with every other
# action while the waiting message is up, and what a screen reader is told.

ZOOM = "Zoom into the level 3 box"
OPEN_RESULTS = "Open the test case results"


def perform(control, name):
    """Performs an accessible action of the control by its name, as an
    assistive tool does; the call returns before the action's handler ends."""
    actions = control.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    if name not in names:
        raise AssertionError(f"{control.name!r} offers no action {name!r}, only {names}")
    actions.doAction(names.index(name))


def assistive_actions(viewer, folder):
    """The picture's click and double-click through the accessibility bus, and
    no action of the main window while the waiting message is up."""
    write_views(folder)
    with Session() as session:
        app = Viewer(session, viewer, folder)
        picture = app.control("Test suite view picture")
        actions = picture.queryAction()
        expect([actions.getName(i) for i in range(actions.nActions)], [ZOOM, OPEN_RESULTS], "the picture's actions")
        expect(app.a11y.has_state(picture, "focusable"), False, "the picture taking the focus")

        perform(picture, ZOOM)
        app.wait_for_picture("zoomInBox.bmp")
        app.wait_for_stats(LEVEL3_BOX, "the level-3 box's statistics after the zoom action")
        wait_until(lambda: "level 3 container box" in picture.description, "the picture to describe the zoom")
        expect(app.shown(RESULTS), False, "the results window after the zoom action")

        app.click("Show Stats")
        app.wait_for_stats(NOT_RUN, "the suite's statistics")
        perform(picture, OPEN_RESULTS)
        wait_until(lambda: app.shown(RESULTS), "the results window after the open action")
        # The click ran first, to its end, as in a double-click.
        app.wait_for_stats(LEVEL3_BOX, "the level-3 box's statistics after the open action")
        table = app.control("Test case results table", app.a11y.wait_for(RESULTS, "frame"))
        expect(table.description, "The table of test case results", "the table's description")
        expect(table.queryAction().nActions, 0, "the table's actions")
        session.close_window(RESULTS)
        wait_until(lambda: not app.shown(RESULTS), "the results window to close")

        focused = app.focused_name(app.main)
        perform(app.control("Run Tests"), "Press")
        box = app.message_box(WAITING)
        # What a click could not do while the box is up, no tool may do.
        perform(app.control("Load Test Suite"), "Press")
        perform(app.control("Show Stats"), "Press")
        perform(picture, ZOOM)
        perform(picture, OPEN_RESULTS)
        perform(app.control("Quit"), "SetFocus")
        expect(app.process.poll(), None, "the viewer after Quit was focused behind the box")
        perform(app.control("OK", box), "Press")
        wait_until(lambda: not app.find_message_box(WAITING), "the box to close")
        app.wait_for_picture("ranCases.bmp")
        app.wait_for_stats(RUN, "the statistics after the run")
        expect(app.shown(DIALOG), False, "the dialog pressed for behind the box")
        expect(app.shown(RESULTS), False, "the results window asked for behind the box")
        expect(app.stats(), RUN, "the statistics, which no refused action touched")
        expect_soon(lambda: app.focused_name(app.main), focused, "the focus, which Quit was refused")

        perform(app.control("Quit"), "Press")
        app.wait_ended(0)


# What a keyboard user sees of the focus.

def contrast(one, other):
    """The contrast ratio of two colours, from their relative luminance."""
    def luminance(rgb):
        linear = [c / 255 / 12.92 if c / 255 <= 0.04045 else ((c / 255 + 0.055) / 1.055) ** 2.4 for c in rgb]
        return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]
    lighter, darker = sorted((luminance(one) + 0.05, luminance(other) + 0.05), reverse=True)
    return lighter / darker


FACES = {"Quit": (0xFF, 0x00, 0x00), "Load Test Suite": (0xFF, 0xFF, 0x00), "Show Stats": (0xFF, 0x80, 0xFF),
         "Run Tests": (0x00, 0xC0, 0x00)}


def focus_mark(viewer, folder):
    """Tabbing to each coloured button marks it at 3:1 or more against its
    face, what the mark touches and the ground around the button."""
    write_views(folder)
    with Session() as session:
        app = Viewer(session, viewer, folder)
        expect_soon(lambda: app.focused_name(app.main), "Legend text: Level 1 Container", "the focus at the start")
        left, top, _, _ = app.client()
        plain = session.screenshot()
        # The tab order from the legend's first text box: the five other
        # legend boxes, then the buttons.
        for tab, name in enumerate(("Quit", "Load Test Suite", "Show Stats", "Run Tests"), start=6):
            for _ in range(tab if name == "Quit" else 1):
                session.run(["xdotool", "key", "Tab"])
            expect_soon(lambda: app.focused_name(app.main), name, "the focus")
            x, y, width, height = (MAIN_CONTROLS[name][0] + left, MAIN_CONTROLS[name][1] + top,
                                   MAIN_CONTROLS[name][2], MAIN_CONTROLS[name][3])
            ground = plain.getpixel((x - 3, y + height // 2))
            face = FACES[name]
            expect(plain.getpixel((x + width // 2, y + 6)), face, name + "'s face")
            box = (x, y, x + width, y + height)

            def mark():
                shot = session.screenshot()
                return shot, {(px, py) for px in range(box[0], box[2]) for py in range(box[1], box[3])
                              if shot.getpixel((px, py)) != plain.getpixel((px, py))}
            shot, marked = wait_until(lambda: (lambda found: found if len(found[1]) > width else None)(mark()),
                                      f"the focus mark on {name}")
            xs = [px for px, _ in marked]
            ys = [py for _, py in marked]
            spans = (max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)
            if spans[0] * 10 < width * 8 or spans[1] * 10 < height * 6:
                raise AssertionError(f"the mark on {name} spans only {spans}")
            least = 21.0
            for px, py in marked:
                colour = shot.getpixel((px, py))
                least = min(least, contrast(colour, face), contrast(colour, ground))
                for near in ((px - 1, py), (px + 1, py), (px, py - 1), (px, py + 1)):
                    if near not in marked:
                        least = min(least, contrast(colour, shot.getpixel(near)))
            print(f"{name}: the focus mark stands at {least:.2f}:1 at least against face {hex_colour(face)} "
                  f"and ground {hex_colour(ground)}")
            if least < 3:
                raise AssertionError(f"the focus mark on {name} stands at only {least:.2f}:1")
        app.click("Quit")
        app.wait_ended(0)


def press_key_on(app, root, name, key="space"):
    """Tabs to the named control of a window and presses a key there, as a
    keyboard user does."""
    control = app.control(name, root)
    focused = lambda: app.a11y.has_state(control, "focused")
    for _ in range(15):
        if focused():
            break
        app.session.run(["xdotool", "key", "Tab"])
        try:
            wait_until(focused, f"the focus on {name}", timeout=0.5)
        except TimedOut:
            pass
    wait_until(focused, f"the focus on {name}")
    app.session.run(["xdotool", "key", key])


@needs("orca", "/usr/lib/speech-dispatcher-modules/sd_generic")
def screen_reader(viewer, folder):
    """What orca says on End and Ctrl+Left in a legend text box, on Tab into
    each of the others, and after Select, Run Tests and a zoom into the
    picture: the waiting message, then the new view and the new statistics, which it learns
    only from the viewer's notifications, since the focus stays on the button
    or where it was.

    Driven as a blind user drives it, by the keyboard and, for the picture,
    by its accessible action: orca cuts its speech short at every mouse press,
    which the accessibility bus reports a moment late."""
    write_views(folder)
    with Session() as session:
        # Beside someone's own screen reader, which is no one's to end, the
        # scenario cannot run (ReaderBusy).
        reader = ScreenReader(session).start()
        app = Viewer(session, viewer, folder)
        expect_soon(lambda: app.focused_name(app.main), "Legend text: Level 1 Container", "the focus at the start")
        # Tab into each other legend text box and back: the reader says its
        # whole text, selected, to the last letter.
        for key, text in (("Tab", "Passed Test Case"), ("Tab", "Inconclusive Test Case"), ("Tab", "Failed Test Case"),
                          ("Tab", "Level 3 Container"), ("Tab", "Level 2 Container"),
                          ("shift+Tab", "Level 3 Container"), ("shift+Tab", "Failed Test Case"),
                          ("shift+Tab", "Inconclusive Test Case"), ("shift+Tab", "Passed Test Case"),
                          ("shift+Tab", "Level 1 Container")):
            since = reader.position()
            session.run(["xdotool", "key", key])
            reader.wait_for_speech(since, [text + " selected"])
        # Word by word back from the end of a legend text, as a reader of it
        # moves: the reader asks for the word at the end, and hears the last
        # word; the viewer still answers after it.
        # Ctrl is held until the reader has heard it, or it may take the Left
        # that follows for a move by a character.
        # On a loaded machine orca may still take the move for one by a
        # character, and says the letter the caret came to ("C"): the viewer
        # moved by the word and answered. The move is made again from the end,
        # a few times at most, so that the scenario judges the viewer's
        # answers rather than that race.
        box = app.control(LEGEND_BOXES[0]).queryText()
        for attempt in range(3):
            session.run(["xdotool", "key", "End"])
            wait_until(lambda: box.caretOffset == box.characterCount, "the caret at the end")
            since = reader.position()
            session.run(["xdotool", "keydown", "ctrl"])
            try:
                reader.wait_for_speech(since, ["control"])
                session.run(["xdotool", "key", "Left"])
            finally:
                session.run(["xdotool", "keyup", "ctrl"])
            wait_until(lambda: box.caretOffset == box.characterCount - len("Container"), "the caret a word back")
            try:
                reader.wait_for_speech(since, ["Container"], timeout=10 if attempt < 2 else TIMEOUT)
                break
            except TimedOut:
                if attempt == 2:
                    raise
        expect(app.control("Quit").name, "Quit", "a name read after the word navigation")
        press_key_on(app, app.main, "Load Test Suite")
        dialog = app.a11y.wait_for(DIALOG, "frame")
        wait_until(lambda: app.shown(DIALOG), "the dialog on the screen")
        # The focus is on the folder list: orca 43 says the list ("Folder"),
        # orca 48 the folder under its cursor, the current one.
        here = os.path.basename(os.path.realpath(folder))
        wait_until(lambda: any(said in reader.said_since(0) for said in ("Folder", here)),
                   "the screen reader to say the folder list or the current folder")

        since = reader.position()
        press_key_on(app, dialog, "Select")
        reader.wait_for_speech(since, ["The structure of the test suite", "Stats for the H248 Test Suite",
                                       "Passed Test Cases = 0"])

        since = reader.position()
        press_key_on(app, app.main, "Run Tests")
        box = app.message_box(WAITING)
        reader.wait_for_speech(since, ["Loading, Please Wait!"])
        since = reader.position()
        press_key_on(app, box, "OK", "Return")
        reader.wait_for_speech(since, ["The test suite after a test run", "Failed Test Cases = 26",
                                       "Passed Test Cases = 233"])

        since = reader.position()
        perform(app.control("Test suite view picture"), ZOOM)
        said = reader.wait_for_speech(since, ["A zoom into the selected level 3 container box",
                                              "Stats for the Selected Level 3 Box", "Passed Test Cases = 14"])
        # The picture is told before the statistics, as the action sets them.
        expect(said.index("A zoom into") < said.index("Stats for the Selected"), True, "the order of what was said")
        perform(app.control("Quit"), "Press")
        app.wait_ended(0)


class ThreadWatch:
    """Every thread of a process, read from /proc/PID/task from its start to its
    end: the name each one ends with, and the step of the scenario during which
    it was first seen. A thread starts with its program's name and the toolkit
    renames its own threads as they begin."""

    def __init__(self, process):
        self.pid = process.pid
        self.step = "start-up"
        self.threads = {}
        self._sampler = threading.Thread(target=self._sample, daemon=True)
        self._sampler.start()

    def _sample(self):
        folder = f"/proc/{self.pid}/task"
        while True:
            try:
                tasks = os.listdir(folder)
            except FileNotFoundError:
                return
            for task in tasks:
                try:
                    with open(f"{folder}/{task}/comm", encoding="utf-8", errors="replace") as comm:
                        name = comm.read().strip()
                except OSError:
                    continue
                if task != str(self.pid):
                    first = self.threads.get(task, (self.step, name))[0]
                    self.threads[task] = (first, name)
            time.sleep(0.0005)

    def names(self):
        return {name for _, name in self.threads.values()}

    def finish(self):
        self._sampler.join(timeout=15)


def watch_threads(session):
    """Has every program that the session starts from now on watched; the
    watches in the order of the starts."""
    watches = []
    launch = session.launch

    def launch_watched(*arguments, **options):
        process = launch(*arguments, **options)
        watches.append(ThreadWatch(process))
        return process
    session.launch = launch_watched
    return watches


# The one place of the program that may hand the toolkit's pool work: the
# start makes the pool's one thread there, with a task that does nothing (as
# scripts/check-threads allows it in the objects).
POOL_SETUP = "src/app/limits.cpp"


def program_place(binary, asker):
    """Where in the program's own sources a call of the program's lies
    ("file:line", by addr2line), for an asker of the form
    "program+OFFSET,OFFSET...": the first of its frames in the project's
    tree, past the toolkit's templates compiled into the program; "??" where
    none is. None for an asker that is not the program."""
    if not asker.startswith("program+"):
        return None
    found = subprocess.run(["addr2line", "-e", binary] + asker[len("program+"):].split(","),
                           capture_output=True, text=True)
    tree = os.path.dirname(os.path.dirname(os.path.realpath(__file__))) + os.sep
    # A line each: "FILE:LINE", perhaps with " (discriminator N)" after it.
    places = [line.split(" ")[0] for line in found.stdout.splitlines()] if found.returncode == 0 else []
    return next((place for place in places
                 if os.path.isabs(place) and os.path.realpath(place.rsplit(":", 1)[0]).startswith(tree)), "??")


def thread_records(log, pid):
    """What the preloaded watch (e2e/threadwatch.cpp) wrote of a process: its
    threads and the work it handed to a pool, in order, each as (kind, asker,
    what)."""
    try:
        with open(log, encoding="utf-8", errors="replace") as lines:
            fields = [line.rstrip("\n").split(" ", 3) for line in lines]
    except FileNotFoundError:
        return []
    return [(kind, asker, what) for kind, of, asker, what in (f for f in fields if len(f) == 4) if of == str(pid)]


def own_threads(viewer, folder):
    """The viewer starts no thread of its own and hands no work to a pool,
    neither at start-up nor in any action. Each thread is told by who started
    it and what it runs (a library preloaded into the program says so at
    every start), not by its name, which a program gives its threads itself:
    each the viewer has must be one that the toolkit starts in a window of one
    label built on the same toolkit, or one of the pool over which the toolkit
    spreads its own painting and scaling; work may go to a pool only from the
    toolkit, and from the one place of the program that makes the pool's
    thread at start (POOL_SETUP). Every thread seen in /proc must have been
    told of."""
    write_views(folder)
    binaries = os.path.dirname(viewer)
    plain = os.path.join(binaries, "quillmark-labelwindow")
    if not os.access(plain, os.X_OK):
        raise Unavailable(f"{plain} is not built (the benchmarks' folder builds it, QUILLMARK_BENCH)")
    watch_library = os.path.join(binaries, "libquillmark-threadwatch.so")
    if not os.path.exists(watch_library):
        raise Unavailable(f"{watch_library} is not built (a sanitized build leaves it out)")
    logs = tempfile.TemporaryDirectory(prefix="quillmark-threads-")

    def watched(name):
        return {"LD_PRELOAD": watch_library, "QUILLMARK_THREAD_LOG": os.path.join(logs.name, name)}
    with logs, Session() as session:
        watches = watch_threads(session)
        window = session.launch([plain], folder, watched("labelwindow"))
        # On screen, and its window on the accessibility bus, as the
        # viewer's is before its first action.
        wait_until(lambda: session.windows(), "the window of one label")
        label = Accessible(os.path.basename(plain))
        wait_until(lambda: label.children(label.app), "the window of one label on the accessibility bus")
        window.kill()
        window.wait()
        watches[0].finish()
        plain_records = thread_records(os.path.join(logs.name, "labelwindow"), window.pid)
        toolkit = {asker for kind, asker, _ in plain_records if kind == "thread"}
        told = sum(1 for kind, _, _ in plain_records if kind == "thread")
        if not toolkit or len(watches[0].threads) > told:
            raise AssertionError(f"the watch told {plain_records} of the window of one label, "
                                 f"which showed the threads {sorted(watches[0].names())}")
        if any(asker.startswith("program") for asker in toolkit):
            raise AssertionError(f"the window of one label starts a thread itself: {plain_records}")

        log = os.path.join(logs.name, "viewer")
        app = Viewer(session, viewer, folder, watched("viewer"))
        steps = [("start", 0)]

        def step(name):
            steps.append((name, len(thread_records(log, app.process.pid))))
            watches[1].step = name
        step("Load Test Suite")
        app.click("Load Test Suite")
        dialog = app.a11y.wait_for(DIALOG, "frame")
        wait_until(lambda: app.shown(DIALOG), "the dialog on the screen")
        step("Select")
        app.click("Select", dialog)
        app.wait_for_picture("structView.bmp")
        step("Run Tests")
        app.click("Run Tests")
        app.dismiss(WAITING)
        app.wait_for_picture("ranCases.bmp")
        step("Show Stats")
        app.click("Show Stats")
        app.wait_for_stats(NOT_RUN, "the suite's statistics")
        step("the picture's double-click")
        app.click_picture(double=True)
        wait_until(lambda: app.shown(RESULTS), "the results window on the screen")
        step("Quit")
        app.click("Quit")
        app.wait_ended(0)
        watches[1].finish()
        records = thread_records(log, app.process.pid)

        def step_of(at):
            return next(name for name, start in reversed(steps) if start <= at)
        # The pool's threads start within a pool call of the toolkit's, from
        # the same place in the toolkit.
        places = {asker: program_place(viewer, asker) for _, asker, _ in records}

        def of_program(asker):
            return asker == "none" or places[asker] is not None

        def setting_up_pool(asker):
            return (places[asker] or "").split(":")[0].endswith(POOL_SETUP)
        pool_askers = {asker for kind, asker, _ in records
                       if kind == "post" and (not of_program(asker) or setting_up_pool(asker))}
        own = []
        for at, (kind, asker, what) in enumerate(records):
            by = f"{asker} ({places[asker]})" if places[asker] else asker
            if kind == "post" and of_program(asker) and not setting_up_pool(asker):
                own.append(f"work handed to a pool by {by}: {what} (from {step_of(at)})")
            elif kind == "thread" and asker not in toolkit and asker not in pool_askers:
                own.append(f"a thread started by {by}, running {what} (from {step_of(at)})")
        print(f"the threads of a window of one label, by who started them: {sorted(toolkit)}")
        print("the viewer's threads and pool work:")
        for at, (kind, asker, what) in enumerate(records):
            print(f"  {step_of(at)}: {kind} by {asker}{f' ({places[asker]})' if places[asker] else ''}: {what}")
        print(f"the viewer's threads by name: {sorted(watches[1].names())}")
        threads = sum(1 for kind, _, _ in records if kind == "thread")
        if len(watches[1].threads) > threads:
            own.append(f"{len(watches[1].threads)} threads in /proc, of which only {threads} were started "
                       f"through pthread_create: {sorted(watches[1].names())}")
        if own:
            raise AssertionError(f"threads and work that the toolkit does not start: {own}")


# What assistive tools ask and do, round two.

LEGEND_BOXES = ["Legend text: Level 1 Container", "Legend text: Level 2 Container", "Legend text: Level 3 Container",
                "Legend text: Failed Test Case", "Legend text: Inconclusive Test Case", "Legend text: Passed Test Case"]


def short_calls(a11y):
    """Bus calls give up after 5 seconds instead of 25: a viewer that spins on
    a question fails the scenario quickly."""
    from gi.repository import Atspi
    Atspi.set_timeout(5000, 15000)


def text_questions(viewer, folder):
    """Every text question (before, at and after an offset, for characters,
    word starts and ends, sentences and lines, and the string at an offset for
    each granularity, paragraphs too) at every offset of every legend text box:
    each is answered with a piece of the text, and the viewer still answers
    and acts afterwards. The words of "Level 1 Container" are checked by hand."""
    write_views(folder)
    with Session() as session:
        app = Viewer(session, viewer, folder)
        short_calls(app.a11y)
        pyatspi = app.a11y.pyatspi
        boundaries = [pyatspi.TEXT_BOUNDARY_CHAR, pyatspi.TEXT_BOUNDARY_WORD_START, pyatspi.TEXT_BOUNDARY_WORD_END,
                      pyatspi.TEXT_BOUNDARY_SENTENCE_START, pyatspi.TEXT_BOUNDARY_SENTENCE_END,
                      pyatspi.TEXT_BOUNDARY_LINE_START, pyatspi.TEXT_BOUNDARY_LINE_END]
        granularities = [pyatspi.TEXT_GRANULARITY_CHAR, pyatspi.TEXT_GRANULARITY_WORD,
                         pyatspi.TEXT_GRANULARITY_SENTENCE, pyatspi.TEXT_GRANULARITY_LINE,
                         pyatspi.TEXT_GRANULARITY_PARAGRAPH]
        asked = 0
        for name in LEGEND_BOXES:
            text = app.control(name).queryText()
            whole = text.getText(0, -1)
            length = text.characterCount
            expect(length, len(whole), f"the length of {name}")
            for offset in range(-1, length + 3):
                for boundary in boundaries:
                    for ask in (text.getTextBeforeOffset, text.getTextAtOffset, text.getTextAfterOffset):
                        said, start, end = ask(offset, boundary)
                        asked += 1
                        if start < 0:
                            expect((said, end), ("", -1), f"{ask.__name__}({offset}, {boundary}) of {name}")
                        else:
                            expect(said, whole[start:end], f"{ask.__name__}({offset}, {boundary}) of {name}")
                for granularity in granularities:
                    said, start, end = text.getStringAtOffset(offset, granularity)
                    asked += 1
                    expect(said, whole[start:end] if start >= 0 else "",
                           f"getStringAtOffset({offset}, {granularity}) of {name}")
        print(f"{asked} text questions answered")
        text = app.control(LEGEND_BOXES[0]).queryText()
        word = pyatspi.TEXT_BOUNDARY_WORD_START
        for offset, ask, answer in ((17, text.getTextAtOffset, ("Container", 8, 17)),
                                    (17, text.getTextBeforeOffset, ("1 ", 6, 8)),
                                    (17, text.getTextAfterOffset, ("", -1, -1)),
                                    (2, text.getTextAtOffset, ("Level ", 0, 6)),
                                    (5, text.getTextAtOffset, ("Level ", 0, 6)),
                                    (18, text.getTextAtOffset, ("", -1, -1))):
            expect(tuple(ask(offset, word)), answer, f"{ask.__name__}({offset}, word start) of Level 1 Container")
        expect(tuple(text.getTextAtOffset(17, pyatspi.TEXT_BOUNDARY_CHAR)), ("", -1, -1), "the character at the end")
        expect(tuple(text.getTextAtOffset(17, pyatspi.TEXT_BOUNDARY_LINE_START)), ("Level 1 Container", 0, 17),
               "the line at the end")
        expect(tuple(text.getStringAtOffset(17, pyatspi.TEXT_GRANULARITY_WORD)), ("Container", 8, 17),
               "the word string at the end")
        expect(tuple(text.getStringAtOffset(5, pyatspi.TEXT_GRANULARITY_PARAGRAPH)), ("Level 1 Container", 0, 17),
               "the paragraph at 5")
        # The viewer is idle, and answers and acts.
        expect(app.control("Quit").name, "Quit", "a name read after the questions")
        app.click("Show Stats")
        app.wait_for_stats(NOT_RUN, "the statistics after the questions")
        app.click("Quit")
        app.wait_ended(0)


def cpu_seconds(pid):
    """The processor time a process has used so far, user and system."""
    with open(f"/proc/{pid}/stat", encoding="ascii") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def idle(pid):
    """Whether a process took less than a tenth of a second of processor time
    in half a second."""
    before = cpu_seconds(pid)
    time.sleep(0.5)
    return cpu_seconds(pid) - before < 0.1


def bounded_ranges(control, x, y, width, height, coordinates, clip_x, clip_y):
    """The runs of a control's characters inside a rectangle, as (start, end,
    text), asked on the bus itself: the accessibility library's own call
    crashes on any answer that holds a run."""
    from gi.repository import Gio, GLib
    session_bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session_bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                    GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 2000, None).unpack()[0]
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    try:
        answer = bus.call_sync(control.app.bus_name, control.path, "org.a11y.atspi.Text", "GetBoundedRanges",
                               GLib.Variant("(iiiiuuu)", (x, y, width, height, coordinates, clip_x, clip_y)),
                               GLib.VariantType("(a(iisv))"), Gio.DBusCallFlags.NONE, 2000, None)
    finally:
        bus.close_sync(None)
    return [(start, end, said) for start, end, said, _ in answer.unpack()[0]]


def text_bounds(viewer, folder):
    """The text questions a screen reader seldom asks, as any client on the bus
    may: the attributes of every legend text box are one run over the whole
    text; the extents of huge, negative and reversed ranges and the characters
    inside a rectangle are answered within 2 seconds each, with the viewer idle
    afterwards; the items by their ends are told apart from those by their
    starts; and an offset of -1 is the end of the text, wherever the caret."""
    write_views(folder)
    with Session() as session:
        app = Viewer(session, viewer, folder)
        from gi.repository import Atspi
        Atspi.set_timeout(2000, 15000)
        pyatspi = app.a11y.pyatspi
        biggest, least = 2 ** 31 - 1, -2 ** 31
        for name in LEGEND_BOXES:
            box = app.control(name)
            text = box.queryText()
            length = text.characterCount
            for offset in (-1, 0, length // 2, length - 1, length, length + 1):
                attributes, start, end = text.getAttributeRun(offset, False)
                expect((start, end), (0, length), f"the attribute run at {offset} of {name}")
            whole = tuple(text.getRangeExtents(0, length, pyatspi.DESKTOP_COORDS))
            x, y, width, height = app.a11y.extents(box)
            if not (whole[2] > 0 and x <= whole[0] and whole[0] + whole[2] <= x + width):
                raise AssertionError(f"the extents of the whole text of {name}: {whole}, the box at {(x, y, width)}")
            for first, last in ((0, biggest), (0, biggest - 1), (least, biggest), (-1, length), (0, -1)):
                began = time.monotonic()
                said = tuple(text.getRangeExtents(first, last, pyatspi.DESKTOP_COORDS))
                expect(said, whole, f"the extents of ({first}, {last}) of {name}")
                print(f"{name}: the extents of ({first}, {last}) in {time.monotonic() - began:.3f} s")
            for first, last in ((biggest, 0), (length, length), (least, 0)):
                expect(tuple(text.getRangeExtents(first, last, pyatspi.DESKTOP_COORDS)), (-1, -1, 0, 0),
                       f"the extents of the empty range ({first}, {last}) of {name}")
            inside = bounded_ranges(box, x, y, width, height, pyatspi.DESKTOP_COORDS, pyatspi.TEXT_CLIP_NONE,
                                    pyatspi.TEXT_CLIP_NONE)
            expect(inside, [(0, length, text.getText(0, -1))], f"the characters inside {name}")
            left, top, _, _ = app.client()
            in_window = bounded_ranges(box, x - left, y - top, width, height, pyatspi.WINDOW_COORDS,
                                       pyatspi.TEXT_CLIP_BOTH, pyatspi.TEXT_CLIP_BOTH)
            expect(in_window, inside, f"the characters inside {name}, in the window's coordinates")
            half = bounded_ranges(box, x, y, whole[0] - x + whole[2] // 2, height, pyatspi.DESKTOP_COORDS,
                                  pyatspi.TEXT_CLIP_BOTH, pyatspi.TEXT_CLIP_NONE)
            if len(half) != 1 or half[0][0] != 0 or not 0 < half[0][1] < length:
                raise AssertionError(f"the characters in the left half of {name}: {half}")
            expect(bounded_ranges(box, x, y + 400, width, height, pyatspi.DESKTOP_COORDS, pyatspi.TEXT_CLIP_NONE,
                                  pyatspi.TEXT_CLIP_NONE), [], f"the characters below {name}")
        wait_until(lambda: idle(app.process.pid), "the viewer idle after the questions")
        # "Passed Test Case", the caret at its start: words and sentences by
        # their ends hold the spaces before them.
        text = app.control(LEGEND_BOXES[5]).queryText()
        text.setCaretOffset(0)
        start_of_word, end_of_word = pyatspi.TEXT_BOUNDARY_WORD_START, pyatspi.TEXT_BOUNDARY_WORD_END
        for ask, offset, boundary, answer in (
                (text.getTextAtOffset, 2, end_of_word, ("Passed", 0, 6)),
                (text.getTextAtOffset, 6, end_of_word, (" Test", 6, 11)),
                (text.getTextAtOffset, 16, end_of_word, (" Case", 11, 16)),
                (text.getTextBeforeOffset, 8, end_of_word, ("Passed", 0, 6)),
                (text.getTextAfterOffset, 8, end_of_word, (" Case", 11, 16)),
                (text.getTextAtOffset, 6, start_of_word, ("Passed ", 0, 7)),
                (text.getTextAtOffset, -1, start_of_word, ("Case", 12, 16)),
                (text.getTextAtOffset, -1, pyatspi.TEXT_BOUNDARY_SENTENCE_END, ("Passed Test Case", 0, 16)),
                (text.getTextAtOffset, 3, pyatspi.TEXT_BOUNDARY_LINE_END, ("Passed Test Case", 0, 16))):
            expect(tuple(ask(offset, boundary)), answer, f"{ask.__name__}({offset}, {boundary}) of Passed Test Case")
        expect(app.control("Quit").name, "Quit", "a name read after the questions")
        app.click("Quit")
        app.wait_ended(0)


def modal_refusals(viewer, folder):
    """With the waiting message up, every request that would change an object
    behind it is refused, for every object of the main window and the
    selection dialog: actions, edits, caret and selection moves, focus grabs,
    values and row selections. Reading still works, the box's own OK still
    does, and nothing changed. Once the box is gone the same requests work."""
    write_views(folder)
    with Session() as session:
        app = Viewer(session, viewer, folder)
        short_calls(app.a11y)
        app.click("Load Test Suite")
        dialog = app.a11y.wait_for(DIALOG, "frame")
        wait_until(lambda: app.shown(DIALOG), "the dialog on the screen")
        perform(app.control("Run Tests"), "Press")
        box = app.message_box(WAITING)
        legend = app.control(LEGEND_BOXES[1])
        before = {name: app.control(name).queryText().getText(0, -1) for name in LEGEND_BOXES}
        stats = app.control("Statistics")
        tree = next(o for o in app.a11y.descendants(dialog) if o.getRoleName() == "tree")

        def selected(lister):
            return [c.name for c in app.a11y.children(lister)[:12] if app.a11y.has_state(c, "selected")]
        selected_before = (selected(stats), selected(tree))

        def editable(obj):
            edit = obj.queryEditableText()
            return {"setTextContents": lambda: edit.setTextContents("changed"),
                    "insertText": lambda: edit.insertText(0, "x", 1),
                    "deleteText": lambda: edit.deleteText(0, 3)}

        def text(obj):
            caret = obj.queryText()
            return {"setCaretOffset": lambda: caret.setCaretOffset(2),
                    "setSelection": lambda: caret.setSelection(0, 0, 3),
                    "addSelection": lambda: caret.addSelection(0, 3)}

        def actions(obj):
            acts = obj.queryAction()
            return {f"action {acts.getName(i)}": (lambda i=i: acts.doAction(i)) for i in range(acts.nActions)}

        def focus(obj):
            return {"grabFocus": obj.queryComponent().grabFocus}

        def value(obj):
            number = obj.queryValue()
            return {"value": lambda: setattr(number, "currentValue", number.minimumValue + number.minimumIncrement)}

        def rows(obj):
            table = obj.queryTable()
            return {"addRowSelection": lambda: table.addRowSelection(0)}

        requests = (editable, text, actions, focus, value, rows)
        objects = [(o.getRoleName(), o.name, o) for o in app.a11y.descendants(app.main)]
        objects += [(o.getRoleName(), o.name, o) for o in app.a11y.descendants(dialog)]
        # The lines of the lists, and the scroll bars inside them.
        for lister in (stats, tree):
            for child in app.a11y.children(lister)[:6]:
                objects.append((child.getRoleName(), child.name, child))
        asked = {}
        for role, name, obj in objects:
            for kind in requests:
                try:
                    table = kind(obj)
                except NotImplementedError:
                    continue
                for request, call in table.items():
                    answer = call()
                    asked[f"{role} {name!r}: {request}"] = answer
        granted = [what for what, answer in asked.items() if answer not in (False, None)]
        print(f"{len(asked)} requests behind the box over {len(objects)} objects")
        expect(granted, [], "requests granted behind the box")
        for kind in ("setTextContents", "grabFocus", "action ShowMenu", "action Toggle", "action Press",
                     "addRowSelection"):
            expect(any(what.endswith(": " + kind) for what in asked), True, f"a {kind} request in the table")
        # Reading is allowed.
        expect(legend.queryText().getText(0, -1), before[LEGEND_BOXES[1]], "the text read behind the box")
        expect(app.find_message_box(WAITING) is not None, True, "the box, still up")
        expect(app.a11y.has_state(box, "modal"), True, "the box's modal state")
        panels = [o for o in app.a11y.descendants(box) if o.getRoleName() == "panel"]
        expect([app.a11y.has_state(p, "focused") for p in panels], [False] * len(panels), "the button row focused")
        perform(app.control("OK", box), "Press")
        wait_until(lambda: not app.find_message_box(WAITING), "the box to close")
        app.wait_for_stats(RUN, "the statistics after the run")
        expect({name: app.control(name).queryText().getText(0, -1) for name in LEGEND_BOXES}, before,
               "the legend texts")
        # The main window's focus is where the click that opened the dialog
        # left it, on no legend box that asked for it.
        expect_soon(lambda: app.focused_name(app.main), "Load Test Suite", "the main window's focus")
        expect((selected(stats), selected(tree)), selected_before, "the lines selected in the lists")
        combo = next(o for o in app.a11y.descendants(dialog) if o.getRoleName() == "combo box")
        expect(app.a11y.has_state(combo, "expanded"), False, "the drive list dropped down")
        expect(app.process.poll(), None, "the viewer after every refused request")

        # The statistics list is disabled: its lines cannot be selected, box
        # or no box, as a click selects none.
        line = stats.getChildAtIndex(1)
        expect((line.queryAction().doAction(0), stats.queryTable().addRowSelection(2)), (False, False),
               "selecting lines of the disabled statistics list")
        expect(selected(stats), [], "the statistics lines selected")

        # Without the box, the same requests do what they ask.
        expect(legend.queryEditableText().setTextContents("changed"), True, "an edit without the box")
        wait_until(lambda: legend.queryText().getText(0, -1) == "changed", "the edited legend text")
        legend.queryComponent().grabFocus()
        wait_until(lambda: app.a11y.has_state(legend, "focused"), "the focus grabbed without the box")
        app.click("Quit")
        app.wait_ended(0)


class FocusEvents:
    """The objects that the viewer tells the accessibility bus have taken the
    focus, by their paths, as a screen reader hears of them: it registers for
    the events, and Qt sends them only then."""

    def __init__(self):
        from gi.repository import Gio, GLib
        self.glib = GLib
        session_bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        address = session_bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                        GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 2000, None).unpack()[0]
        self.bus = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        self.paths = []
        self.bus.signal_subscribe(None, "org.a11y.atspi.Event.Object", "StateChanged", None, "focused",
                                  Gio.DBusSignalFlags.NONE, self._heard)
        self.bus.call_sync("org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
                           "RegisterEvent", GLib.Variant("(s)", ("object:state-changed:focused",)), None,
                           Gio.DBusCallFlags.NONE, 2000, None)

    def _heard(self, _connection, _sender, path, _interface, _signal, arguments):
        if arguments.unpack()[1] == 1:
            self.paths.append(path)

    def pump(self):
        context = self.glib.MainContext.default()
        while context.iteration(False):
            pass
        return self.paths

    def close(self):
        self.bus.close_sync(None)


def dialog_lists(viewer, folder):
    """The selection dialog's lists as a screen reader reads them: the folder
    list has only its names column and says the folder open, the drive list
    says the drive chosen, tells the line chosen as focused when it drops
    down, after the list itself (which a screen reader would otherwise speak
    as a bare list), and once its drop-down has closed no line of it says it
    has the focus."""
    write_views(folder)
    with Session() as session:
        app = Viewer(session, viewer, folder)
        app.click("Load Test Suite")
        dialog = app.a11y.wait_for(DIALOG, "frame")
        wait_until(lambda: app.shown(DIALOG), "the dialog on the screen")
        tree = next(o for o in app.a11y.descendants(dialog) if o.getRoleName() == "tree")
        expect(tree.queryTable().nColumns, 1, "the folder list's columns")
        headers = [c.name for c in app.a11y.children(tree)[:8] if c.getRoleName() == "table column header"]
        expect(headers, ["Name"], "the folder list's column headers")
        expect(tree.description, "Current folder: " + os.path.realpath(folder), "the folder list's description")
        # A screen reader takes the focus into a tree to the cell it says is
        # selected: the current folder's. (Qt 6.4's trees tell no selection.)
        try:
            selection = tree.querySelection()
        except NotImplementedError:
            selection = None
        if selection is not None:
            expect(selection.nSelectedChildren, 1, "the folder list's selected cells")
            expect(selection.getSelectedChild(0).name, os.path.basename(os.path.realpath(folder)),
                   "the folder list's selected cell")
        combo = next(o for o in app.a11y.descendants(dialog) if o.getRoleName() == "combo box")
        expect(combo.description, "Drive chosen: " + combo.name, "the drive list's description")
        expect(bool(combo.name), True, "the drive list's name, its value")
        lines = combo.getChildAtIndex(0)

        def focused_lines():
            return [c.name for c in app.a11y.children(lines) if app.a11y.has_state(c, "focused")]
        events = FocusEvents()
        try:
            session.run(["xdotool", "key", "Tab"])
            expect_soon(lambda: focused_role(app, dialog), role_named(app, "combo box"), "the focus on the drive list")
            events.pump()
            heard = len(events.paths)
            session.run(["xdotool", "key", "alt+Down"])
            wait_until(lambda: app.a11y.has_state(lines, "showing"), "the drop-down")
            chosen = next(line for line in app.a11y.children(lines) if line.name == combo.name)
            # A screen reader speaks the last object told focused: the line,
            # told after the list.
            wait_until(lambda: events.pump()[heard:] and events.paths[-1] == chosen.path,
                       "the line chosen told as focused last")
        finally:
            events.close()
        expect(len(focused_lines()), 1, "the drop-down's focused lines while open")
        session.run(["xdotool", "key", "Escape"])
        wait_until(lambda: not app.a11y.has_state(lines, "showing"), "the drop-down to close")
        expect(focused_lines(), [], "the drop-down's focused lines once closed")
        app.click("Cancel", dialog)
        app.wait_ended(0)


def focused_role(app, root):
    """The role of the object under root that says it is focused, by the name
    of its constant: the names that the bus gives roles change between
    releases (a push button is a "button" from at-spi2 2.56 on)."""
    focused = app.a11y.pyatspi.STATE_FOCUSED
    found = next((a for a in app.a11y.descendants(root) if a.getState().contains(focused)), None)
    return found.getRole() if found else None


def role_named(app, name):
    """The role constant of a role's name as the scenarios write it."""
    return getattr(app.a11y.pyatspi, "ROLE_" + name.upper().replace(" ", "_"))


def cell_states(app, view):
    """Each cell of a list or tree by its name, with the names of its states;
    a cell gone while it is read (the folder list reads its folders anew) is
    left out."""
    from gi.repository import GLib
    states = {}
    for cell in app.a11y.children(view):
        try:
            if cell.getRoleName() != "table column header":
                states[cell.name] = {state.value_nick for state in cell.getState().getStates()}
        except GLib.Error:
            continue
    return states


def focused_cells(app, view):
    return sorted(name for name, states in cell_states(app, view).items() if "focused" in states)


def states_with(app, view, name):
    """The states of a view's cells, read again until the cell of the given
    name is among them: a cell read while the folder list reads its folders
    anew is left out."""
    found = [{}]

    def read():
        found[0] = cell_states(app, view)
        return name in found[0]

    wait_until(read, f"the states of the cell {name!r}")
    return found[0]


def row_on_screen(app, session, view, name):
    """The picture of a list's row of the given name, where it stands on a
    settled screen, and the list's width. The folder list shows the temporary
    folder, where other programs make and remove folders at any time, so the
    row is found anew on each screen rather than at a place read once."""
    found = [None]

    def steady():
        screen = settled_screen(session)
        row = next((cell for cell in app.a11y.children(view) if cell.name == name), None)
        if row is None:
            return False
        x, y, width, height = app.on_screen(row)
        if width <= 0 or height <= 0 or session.screenshot().tobytes() != screen.tobytes():
            return False
        found[0] = screen.crop((x, y, x + width, y + height))
        return True

    wait_until(steady, f"the row {name!r} on a settled screen")
    return found[0], app.on_screen(view)[2]


def folder_focus(viewer, folder):
    """The folder list shows the focus, and only while it has it: with the
    focus there and on the drive list, the list's pixels differ by a mark
    around the row under its cursor that stands at 3:1 or more against the
    row. Of its cells only that row's says it is focused, and only while the
    list has the focus: not with the focus on the drive list, Cancel or
    Select, nor once the dialog is hidden, nor with the results window up;
    its other states stay as they were. The statistics' rows, disabled, say
    they are neither enabled nor selectable."""
    write_views(folder)
    with Session() as session:
        app = Viewer(session, viewer, folder)
        app.click("Show Stats")
        app.wait_for_stats(NOT_RUN, "the statistics after Show Stats")
        rows = cell_states(app, app.control("Statistics"))
        expect(len(rows) > 5, True, "the statistics' rows read")
        for name, states in rows.items():
            for state in ("enabled", "sensitive", "selectable", "focusable"):
                expect(state in states, False, f"{state} of the statistics' row {name!r}")
        app.click("Load Test Suite")
        dialog = app.a11y.wait_for(DIALOG, "frame")
        wait_until(lambda: app.shown(DIALOG), "the dialog on the screen")
        tree = next(o for o in app.a11y.descendants(dialog) if o.getRoleName() == "tree")
        here = os.path.basename(os.path.realpath(folder))
        expect_soon(lambda: focused_role(app, dialog), role_named(app, "tree"), "the focus in the dialog")
        expect_soon(lambda: focused_cells(app, tree), [here], "the folder list's focused cells with its focus")
        with_focus = states_with(app, tree, here)
        focused, width = row_on_screen(app, session, tree, here)
        session.run(["xdotool", "key", "Tab"])
        expect_soon(lambda: focused_role(app, dialog), role_named(app, "combo box"), "the focus after a Tab")
        unfocused, _ = row_on_screen(app, session, tree, here)
        expect(unfocused.size, focused.size, "the current folder's row without the focus")
        changed = {(px, py) for px in range(focused.width) for py in range(focused.height)
                   if focused.getpixel((px, py)) != unfocused.getpixel((px, py))}
        if not changed:
            raise AssertionError("the folder list's current row looks the same with the focus and without it")
        # The mark: the pixels that the focus changes at 3:1 or more, along a
        # good part of the row.
        marked = [point for point in changed if contrast(focused.getpixel(point), unfocused.getpixel(point)) >= 3]
        print(f"the folder list's focus: {len(changed)} pixels changed, {len(marked)} of them at 3:1 or more")
        if not marked:
            raise AssertionError("the folder list shows no focus mark that stands at 3:1 against the list")
        xs = [px for px, _ in marked]
        span = max(xs) - min(xs) + 1
        print(f"the folder list's focus mark spans {span} of the row's {focused.width} pixels")
        if span < width // 4 or len(marked) < span:
            raise AssertionError(f"the folder list's focus mark spans {span} pixels with {len(marked)} of them")
        without_focus = states_with(app, tree, here)
        expect(without_focus[here], with_focus[here] - {"focused"}, "the current folder's other states")
        # The folders beside the current one come and go as other programs
        # use the temporary folder.
        others = [name for name in with_focus if name != here and name in without_focus][:5]
        expect({name: without_focus[name] for name in others}, {name: with_focus[name] for name in others},
               "the other folders' states")
        for role in ("push button", "push button"):
            session.run(["xdotool", "key", "Tab"])
            expect_soon(lambda: focused_role(app, dialog), role_named(app, role), "the focus after a Tab")
            expect(focused_cells(app, tree), [], "the folder list's focused cells with the focus on a button")
        session.run(["xdotool", "key", "Tab"])
        expect_soon(lambda: focused_role(app, dialog), role_named(app, "tree"), "the focus back on the folder list")
        expect_soon(lambda: focused_cells(app, tree), [here], "the folder list's focused cells with its focus back")
        app.click("Select", dialog)
        wait_until(lambda: not app.shown(DIALOG), "the dialog to hide")
        expect_soon(lambda: focused_cells(app, tree), [], "the folder list's focused cells once the dialog is hidden")
        app.click_picture(double=True)
        wait_until(lambda: app.shown(RESULTS), "the results window")
        expect(focused_cells(app, tree), [], "the folder list's focused cells with the results window up")
        session.close_window(RESULTS)
        wait_until(lambda: not app.shown(RESULTS), "the results window to close")
        app.click("Quit")
        app.wait_ended(0)


def keyboard_picture(viewer, folder):
    """A keyboard-only user: from the start, a few Tabs anywhere, then F6 shows
    the zoom view and the level-3 report, and Shift+F6 opens the results
    window; the mouse is never used, and the keys leave the focus where it was.
    The picture's actions tell their keys, and so does its description."""
    write_views(folder)
    with Session() as session:
        app = Viewer(session, viewer, folder)
        expect_soon(lambda: app.focused_name(app.main), "Legend text: Level 1 Container", "the focus at the start")
        picture = app.control("Test suite view picture")
        actions = picture.queryAction()
        expect([actions.getKeyBinding(i) for i in range(actions.nActions)], ["F6", "Shift+F6"], "the actions' keys")
        expect("F6: Zoom into the level 3 box" in picture.description, True, "the keys in the picture's description")
        expect("Shift+F6: Open the test case results" in picture.description, True,
               "the keys in the picture's description")
        for _ in range(7):
            session.run(["xdotool", "key", "Tab"])
        # Seven Tabs from the first legend box: the five others, Quit, Load Test Suite.
        expect_soon(lambda: app.focused_name(app.main), "Load Test Suite", "the focus after seven Tabs")
        session.run(["xdotool", "key", "F6"])
        app.wait_for_picture("zoomInBox.bmp")
        app.wait_for_stats(LEVEL3_BOX, "the level-3 box's statistics after F6")
        expect(app.focused_name(app.main), "Load Test Suite", "the focus after F6")
        expect(app.shown(RESULTS), False, "the results window after F6")
        session.run(["xdotool", "key", "shift+F6"])
        wait_until(lambda: app.shown(RESULTS), "the results window after Shift+F6")
        app.wait_for_stats(LEVEL3_BOX, "the level-3 box's statistics after Shift+F6")
        session.close_window(RESULTS)
        wait_until(lambda: not app.shown(RESULTS), "the results window to close")
        # The tab order is as it was: the picture is no stop in it.
        expect_soon(lambda: app.focused_name(app.main), "Load Test Suite", "the focus back in the main window")
        for name in ("Show Stats", "Run Tests", "Legend text: Level 1 Container"):
            session.run(["xdotool", "key", "Tab"])
            expect_soon(lambda: app.focused_name(app.main), name, "the focus after a Tab")
        for _ in range(6):
            session.run(["xdotool", "key", "Tab"])
        expect_soon(lambda: app.focused_name(app.main), "Quit", "the focus after six Tabs")
        session.run(["xdotool", "key", "space"])
        app.wait_ended(0)


# Captions on the layout's own grounds, under a dark palette.

DARK_CAPTIONS = {
    # name: (the window's title, the caption's box inside the control, the ground)
    "Legend": (MAIN, (2, 0, 80, 22), (0xFF, 0xFF, 0xFF)),
    "Load Test Suite": (MAIN, (4, 4, -4, -4), (0xFF, 0xFF, 0x00)),
    "Quit": (MAIN, (4, 4, -4, -4), (0xFF, 0x00, 0x00)),
    "Run Tests": (MAIN, (4, 4, -4, -4), (0x00, 0xC0, 0x00)),
    "Show Stats": (MAIN, (4, 4, -4, -4), (0xFF, 0x80, 0xFF)),
    "Look In:": (DIALOG, (2, 2, -2, -2), (0xFF, 0xFF, 0xFF)),
    "Test File:": (DIALOG, (2, 2, -2, -2), (0xFF, 0xFF, 0xFF)),
}


@needs("/usr/share/qt6ct/colors/darker.conf", "qt-plugin:platformthemes/libqt6ct.so")
def dark_palette(viewer, folder):
    """Under qt6ct's "darker" colour scheme the window ground is dark and its
    text light; every caption on a ground that the layout fixes (the white
    labels, the coloured button faces) stands at 4.5:1 or more against it, as
    measured from the framebuffer: the caption's colour is the pixel farthest
    from the ground inside the control."""
    scheme = "/usr/share/qt6ct/colors/darker.conf"
    write_views(folder)
    config = os.path.join(folder, "config")
    os.makedirs(os.path.join(config, "qt6ct"))
    with open(os.path.join(config, "qt6ct", "qt6ct.conf"), "w", encoding="ascii") as conf:
        conf.write(f"[Appearance]\ncolor_scheme_path={scheme}\ncustom_palette=true\n")
    with Session() as session:
        app = Viewer(session, viewer, folder, {"QT_QPA_PLATFORMTHEME": "qt6ct", "XDG_CONFIG_HOME": config})
        app.click("Load Test Suite")
        dialog = app.a11y.wait_for(DIALOG, "frame")
        wait_until(lambda: app.shown(DIALOG), "the dialog on the screen")
        wait_until(lambda: app.focused_name(dialog) is not None, "the dialog's focus")
        shot = settled_screen(session)
        left, top, _, _ = app.client()
        window_ground = shot.getpixel((left + 2, top + 2))
        print(f"the main window's ground: {hex_colour(window_ground)}")
        if contrast(window_ground, (0, 0, 0)) > 5:
            raise AssertionError(f"the palette is not dark: the window's ground is {hex_colour(window_ground)}")
        expect_captions_read(app, shot, {MAIN: app.main, DIALOG: dialog}, DARK_CAPTIONS)
        app.click("Cancel", dialog)
        app.wait_ended(0)


def expect_captions_read(app, shot, roots, captions):
    """Each caption stands at 4.5:1 or more against its ground in the shot:
    the ground is what most of its box shows (and, where one is given, that
    colour), the caption the pixel farthest from it."""
    for name, (title, (dl, dt, dr, db), expected_ground) in captions.items():
        x, y, width, height = app.on_screen(app.control(name, roots[title]))
        box = (x + dl, y + dt, x + dl + dr if dr > 0 else x + width + dr, y + dt + db if db > 0 else y + height + db)
        pixels = [shot.getpixel((px, py)) for px in range(box[0], box[2]) for py in range(box[1], box[3])]
        ground = max(set(pixels), key=pixels.count)
        if expected_ground is not None:
            expect(ground, expected_ground, f"the ground of {name}")
        caption = max(pixels, key=lambda colour: contrast(colour, ground))
        ratio = contrast(caption, ground)
        print(f"{name}: caption {hex_colour(caption)} on {hex_colour(ground)} at {ratio:.2f}:1")
        if ratio < 4.5:
            raise AssertionError(f"the caption of {name} stands at only {ratio:.2f}:1")


# Captions on the program's own grounds under a style sheet that makes all
# text white: those above, the frames' captions (on the frame's own ground, in
# the top line from 120 twips on) and the legend's texts.
SHEET_CAPTIONS = dict(DARK_CAPTIONS, **{
    "Control Pannel": (MAIN, (8, 0, 40, 18), None),
    "Action": (MAIN, (8, 0, 40, 18), None),
    "Stats": (MAIN, (8, 0, 40, 18), None),
    "Legend text: Level 1 Container": (MAIN, (3, 3, -3, -3), (0xFF, 0xFF, 0xFF)),
    "Legend text: Passed Test Case": (MAIN, (3, 3, -3, -3), (0xFF, 0xFF, 0xFF)),
})


def style_sheet(viewer, folder):
    """Started with a style sheet that sets every control's text white
    (-stylesheet), the viewer draws each caption on a ground of its own at
    4.5:1 or more against that ground, as measured from the framebuffer."""
    write_views(folder)
    sheet = os.path.join(folder, "white.qss")
    with open(sheet, "w", encoding="ascii") as rules:
        rules.write("* { color: white; }\n")
    with Session() as session:
        app = Viewer(session, viewer, folder, arguments=["-stylesheet", sheet])
        app.click("Load Test Suite")
        dialog = app.a11y.wait_for(DIALOG, "frame")
        wait_until(lambda: app.shown(DIALOG), "the dialog on the screen")
        wait_until(lambda: app.focused_name(dialog) is not None, "the dialog's focus")
        expect_captions_read(app, settled_screen(session), {MAIN: app.main, DIALOG: dialog}, SHEET_CAPTIONS)
        app.click("Cancel", dialog)
        app.wait_ended(0)


# The statistics list, disabled, under palettes light, dark and high-contrast.

def colour_scheme(path, window, window_text, base, text, greyed):
    """A qt6ct colour scheme: its three groups of colours in the toolkit's
    order of roles, the disabled one with greyed text."""
    def group(fore):
        roles = [fore, window, "#979797", "#5e5c5b", "#302f2e", "#4a4947", fore, "#ffffff", fore, base, window,
                 "#000000", "#3daee9", "#ffffff", "#2980b9", "#7f8c8d", base, "#000000", window, window_text,
                 "#80808080"]
        return ", ".join("#ff" + colour[1:] if len(colour) == 7 else colour for colour in roles)
    with open(path, "w", encoding="ascii") as scheme:
        scheme.write(f"[ColorScheme]\nactive_colors={group(text)}\ninactive_colors={group(text)}\n"
                     f"disabled_colors={group(greyed)}\n")


# name: a scheme file of qt6ct's own, or the colours of one written here
# (window, window text, base, text, greyed text), or None for the toolkit's
# own light palette.
STATS_PALETTES = {
    "light": None,
    "darker": "/usr/share/qt6ct/colors/darker.conf",
    "KDE-like dark": ("#31363b", "#eff0f1", "#232629", "#eff0f1", "#6e7175"),
    "high contrast black": ("#000000", "#ffffff", "#000000", "#ffffff", "#6d6d6d"),
}


@needs("/usr/share/qt6ct/colors/darker.conf", "qt-plugin:platformthemes/libqt6ct.so")
def stats_contrast(viewer, folder):
    """The statistics list is disabled and greyed, and yet its lines stand at
    4.5:1 or more against the list's ground, as measured from the framebuffer
    (the ground is what most of the list shows, the lines' colour the pixel
    that stands out most from it), under the toolkit's light palette, qt6ct's
    "darker", a dark scheme as KDE's and a high-contrast black one; and they
    stand well short of what the palette's own text would, so the list still
    reads as disabled."""
    write_views(folder)
    with Session() as session:
        for name, scheme in STATS_PALETTES.items():
            extra = None
            if scheme:
                config = os.path.join(folder, name.replace(" ", "-"))
                os.makedirs(os.path.join(config, "qt6ct"))
                if not isinstance(scheme, str):
                    path = os.path.join(config, "scheme.conf")
                    colour_scheme(path, *scheme)
                    scheme = path
                with open(os.path.join(config, "qt6ct", "qt6ct.conf"), "w", encoding="ascii") as conf:
                    conf.write(f"[Appearance]\ncolor_scheme_path={scheme}\ncustom_palette=true\n")
                extra = {"QT_QPA_PLATFORMTHEME": "qt6ct", "XDG_CONFIG_HOME": config}
            app = Viewer(session, viewer, folder, extra)
            app.click("Show Stats")
            app.wait_for_stats(NOT_RUN, "the statistics after Show Stats")
            shot = settled_screen(session)
            x, y, width, height = app.on_screen(app.control("Statistics"))
            pixels = [shot.getpixel((px, py)) for px in range(x + 3, x + width - 3)
                      for py in range(y + 3, y + height - 3)]
            ground = max(set(pixels), key=pixels.count)
            lines = max(set(pixels), key=lambda colour: contrast(colour, ground))
            ratio = contrast(lines, ground)
            text = (0, 0, 0) if scheme is None else (255, 255, 255) if contrast(ground, (0, 0, 0)) < 5 else (0, 0, 0)
            print(f"{name}: the statistics in {hex_colour(lines)} on {hex_colour(ground)} at {ratio:.2f}:1")
            if ratio < 4.5:
                raise AssertionError(f"under {name} the statistics stand at only {ratio:.2f}:1")
            if ratio > 0.75 * contrast(text, ground):
                raise AssertionError(f"under {name} the statistics, at {ratio:.2f}:1, do not look disabled")
            app.click("Quit")
            app.wait_ended(0)


def output_lines(process):
    """What an ended viewer printed, line by line."""
    return [line for line in process.stdout.read().splitlines() if line.strip()]


# The toolkit's own line when the X server goes away; the viewer says nothing more.
X_SERVER_GONE = ["The X11 connection broke (error 1). Did the X11 server die?"]
# When the server goes in the middle of the toolkit's own requests (a keyboard
# map, an atom), the toolkit and Xlib say so in their own words, and Xlib's
# handler ends the process with status 1: lines that begin so are theirs.
TOOLKIT_LINES = ("qt.qpa.", "Qt: ", "The X11 connection broke", "XIO: ", " ")


def said_the_connection_broke(lines, state):
    """Only the toolkit's and Xlib's lines, the last saying the connection broke."""
    if lines == X_SERVER_GONE:
        return
    expect(bool(lines) and all(line.startswith(TOOLKIT_LINES) for line in lines)
           and any(line.startswith(("The X11 connection broke", "XIO: ")) for line in lines), True,
           f"only the toolkit's words that its connection broke ({state}): {lines!r}")


def x_server_gone(viewer, folder):
    """The X server goes away under the viewer: idle with every window open,
    while the waiting message is open, and while a large view loads. Each time
    the viewer ends with status 1 and the one line that says why: no signal,
    no core. Each state has an X server of its own, so the viewer is driven
    by the window manager's lists and the screen alone."""
    write_views(folder)
    # A view that takes a moment to read and decode: the server goes while it
    # loads or right after, and the viewer ends the same way either way.
    Image.new("RGB", (4000, 3000), VIEWS["ranCases.bmp"][0]).save(os.path.join(folder, "ranCases.bmp"), "BMP")

    def press(session, name):
        x, y, _, _ = session.client_geometry(MAIN)
        left, top, width, height = MAIN_CONTROLS[name]
        session.click(x + left + width // 2, y + top + height // 2)

    def all_open(session):
        # The dialog would stand over the middle of the picture.
        press(session, "Test suite view picture")
        session.run(["xdotool", "click", "1"])
        wait_until(lambda: RESULTS in session.windows(), "the results window on the screen")
        press(session, "Load Test Suite")
        wait_until(lambda: DIALOG in session.windows(), "the dialog on the screen")

    def waiting(session):
        press(session, "Run Tests")
        wait_until(lambda: len(session.windows_titled(MAIN)) == 2, "the waiting message")

    def loading(session):
        waiting(session)
        session.run(["xdotool", "key", "Return"])

    for state, reach in (("idle with every window open", all_open), ("with the waiting message", waiting),
                         ("during a load", loading)):
        with Session() as session:
            process = session.launch([viewer], folder)
            x, y, width, height = MAIN_CONTROLS["Level 2 Container colour: yellow"]
            wait_until(lambda: MAIN in session.windows() and session.client_geometry(MAIN)[2] == session.width
                       and session.colour_at(session.client_geometry(MAIN)[0] + x + width // 2,
                                             session.client_geometry(MAIN)[1] + y + height // 2) == "#FFFF00",
                       "the main window painted")
            reach(session)
            session.end_x_server()
            try:
                status = process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                raise AssertionError(f"the viewer still runs after its X server went away ({state})") from None
            expect(status, 1, f"exit status ({state})")
            said_the_connection_broke(output_lines(process), state)


def eight_bit_screen(viewer, folder):
    """On a screen of 256 colours the toolkit cannot paint: the viewer says so
    in one line and ends with status 1, instead of crashing at its first paint."""
    write_views(folder)
    with Session(depth=8) as session:
        process = session.launch([viewer], folder)
        try:
            status = process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            raise AssertionError("the viewer runs on an 8-bit screen") from None
        said = output_lines(process)
        expect(status, 1, "exit status on an 8-bit screen")
        expect(len(said), 1, f"lines said on an 8-bit screen: {said}")
        expect("8-bit colour" in said[0], True, f"the line names the screen's colours: {said[0]}")


def no_session_bus(viewer, folder):
    """Started in an X session without a session bus or a runtime folder, the
    viewer starts no bus daemon, makes no runtime folder and says nothing;
    "Quit" ends it and leaves nothing running."""
    write_views(folder)
    with Session() as session:
        scratch = tempfile.mkdtemp(prefix="quillmark-tmp-")
        home = tempfile.mkdtemp(prefix="quillmark-home-")
        before = set(_bus_daemons())
        process = session.launch([viewer], folder, {"DBUS_SESSION_BUS_ADDRESS": None, "XDG_RUNTIME_DIR": None,
                                                    "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": None, "TMPDIR": scratch,
                                                    "HOME": home})
        wait_until(lambda: MAIN in session.windows() and session.client_geometry(MAIN)[2] == session.width,
                   "the maximized window")
        x, y, _, _ = session.client_geometry(MAIN)
        quit_left, quit_top, quit_width, quit_height = MAIN_CONTROLS["Quit"]
        wait_until(lambda: session.answers_ping(MAIN), "the viewer to answer")
        session.click(x + quit_left + quit_width // 2, y + quit_top + quit_height // 2)
        expect(process.wait(timeout=30), 0, "exit status after Quit")
        expect(output_lines(process), [], "what the viewer said")
        expect(os.listdir(scratch), [], "what the viewer made in the temporary folder")
        expect([_command(pid) for pid in _bus_daemons() if pid not in before], [], "bus daemons left behind")
        os.rmdir(scratch)
        subprocess.run(["rm", "-rf", home], check=True)


def _command(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as line:
            return line.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return ""


def _bus_daemons():
    """The bus daemons among this process's descendants: the session's own, and
    any that a program started, which come to this process when their parent
    ends."""
    return [pid for pid in _descendants(os.getpid()) if _command(pid).startswith(("dbus-launch", "dbus-daemon"))]


def _descendants(pid):
    found, pending = [], [pid]
    while pending:
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open(f"/proc/{entry}/stat") as stat:
                        if int(stat.read().rsplit(")", 1)[1].split()[1]) == pending[0]:
                            found.append(int(entry))
                            pending.append(int(entry))
                except OSError:
                    pass
        pending.pop(0)
    return found


def _as_another_user():
    """The command that runs a program as an ordinary user with no folders of
    its own (root, who runs the tests here, is held to no process limit and
    has a private home)."""
    return ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] if os.geteuid() == 0 else []


def _quit_by_click(session, process, what):
    x, y, _, _ = session.client_geometry(MAIN)
    quit_left, quit_top, quit_width, quit_height = MAIN_CONTROLS["Quit"]
    wait_until(lambda: session.answers_ping(MAIN), f"the viewer to answer {what}")
    session.click(x + quit_left + quit_width // 2, y + quit_top + quit_height // 2)
    expect(process.wait(timeout=30), 0, f"exit status after Quit {what}")


@needs("setpriv")
def no_runtime_folder(viewer, folder):
    """Started where no runtime folder will do (none named, none in /run/user,
    a home folder that others may enter), where the one named is missing or
    where others may enter it, the viewer comes up, says nothing, makes nothing
    in the temporary folder and does not make the folder named; "Quit" ends
    it."""
    write_views(folder)
    user = _as_another_user()
    uid = os.geteuid() if not user else int(subprocess.run(["id", "-u", "nobody"], capture_output=True, text=True,
                                                         check=True).stdout)
    if os.path.exists(f"/run/user/{uid}"):
        raise Unavailable(f"/run/user/{uid} is there, so the viewer has a runtime folder")
    os.chmod(folder, 0o755)
    scratch = tempfile.mkdtemp(prefix="quillmark-runtime-")
    try:
        temporary, home = os.path.join(scratch, "tmp"), os.path.join(scratch, "home")
        missing = os.path.join(scratch, "missing")
        for made in (temporary, home):
            os.mkdir(made)
            os.chmod(made, 0o777 if made == temporary else 0o755)
        os.chmod(scratch, 0o755)
        cases = (("with no runtime folder named", None), ("with a missing runtime folder named", missing),
                 ("with a runtime folder named that others may enter", home))
        with Session() as session:
            for what, runtime in cases:
                process = session.launch(user + [viewer], folder,
                                         {"XDG_RUNTIME_DIR": runtime, "TMPDIR": temporary, "HOME": home,
                                          "DBUS_SESSION_BUS_ADDRESS": None, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": None})
                wait_until(lambda: MAIN in session.windows() or process.poll() is not None, f"the window {what}")
                expect(process.poll(), None, f"the viewer running {what}")
                _quit_by_click(session, process, what)
                expect(output_lines(process), [], f"what the viewer said {what}")
                expect(os.listdir(temporary), [], f"what the viewer made in the temporary folder {what}")
                expect(os.listdir(home), [], f"what the viewer made in the home folder {what}")
                expect(os.path.exists(missing), False, f"the missing runtime folder made {what}")
    finally:
        subprocess.run(["rm", "-rf", scratch], check=True)


# Address-space limits (MiB) about the least that the viewer starts in on a
# large screen, where the toolkit's threads, its window system's libraries or
# its first paint no longer find room, whichever comes first for the build.
START_LIMITS = (90, 95, 100, 105, 110, 120, 150)


@needs("prlimit", "setpriv")
def start_under_limits(viewer, folder):
    """On a 3840x2160 screen under each address-space limit, and where the user
    may run no more processes or threads, the viewer either shows its window or
    says in one line why it cannot start and ends with status 1, within 20 s:
    never a wait for ever. Memory that runs out is named so, never taken for
    a display that cannot be reached."""
    if os.environ.get("QUILLMARK_SANITIZED"):
        import pytest  # pylint: disable=import-outside-toplevel

        pytest.skip("the viewer is built with -fsanitize=" + os.environ["QUILLMARK_SANITIZED"]
                    + ", which reserves more address space at start than the limits leave")
    write_views(folder)
    os.chmod(folder, 0o755)
    cases = [(f"under {limit} MiB", ["prlimit", f"--as={limit * 2**20}", "--"], "not enough memory")
             for limit in START_LIMITS]
    cases.append(("with one process for the user", _as_another_user() + ["prlimit", "--nproc=1", "--"],
                  "ulimit -u, is 1"))
    with Session(width=3840, height=2160) as session:
        for what, limit, cause in cases:
            _shown_or_one_line(session, limit + [viewer], folder, what, cause)


def _shown_or_one_line(session, command, folder, what, cause):
    """Starts the viewer: it shows its window, and is ended then, or it ends
    with status 1 and one line that names the cause, within 20 s. Which of the
    two, "shown" or the line."""
    process = session.launch(command, folder)
    swatch_left, swatch_top, swatch_width, swatch_height = MAIN_CONTROLS["Level 2 Container colour: yellow"]

    def painted():
        """The window counts once it has painted: the legend's yellow swatch."""
        if MAIN not in session.windows():
            return False
        try:
            left, top, _, _ = session.client_geometry(MAIN)
        except subprocess.CalledProcessError:  # gone meanwhile
            return False
        return session.colour_at(left + swatch_left + swatch_width // 2,
                                 top + swatch_top + swatch_height // 2) == "#FFFF00"
    outcome = wait_until(lambda: "ended" if process.poll() is not None else "shown" if painted() else None,
                         f"the window or the end {what}", timeout=20)
    if outcome == "shown":
        process.kill()
        process.wait()
        print(f"{what}: the window", flush=True)
        return outcome
    said = output_lines(process)
    print(f"{what}: status {process.returncode}, {said}", flush=True)
    expect(process.returncode, 1, f"exit status {what}")
    expect(len(said), 1, f"lines said {what}: {said}")
    expect(cause in said[0], True, f"the line names the cause {what}: {said[0]}")
    expect("display" in said[0], False, f"the line blames the display {what}: {said[0]}")
    return said[0]


# The address-space limits (MiB) that each action of the viewer is taken
# through, and the views of a real suite's size.
MEMORY_LIMITS = (200, 250, 330, 400)
LARGE_VIEW = (2400, 1800)


@needs("prlimit")
def memory_limits(viewer, folder):
    """Every action under each address-space limit either does what it does or
    shows the failure box, which ends the viewer with status 1; the viewer then
    still answers the window manager. Never a hang or a signal. The actions run
    in order in one viewer; after a failure box the next viewer goes on with the
    next action."""
    if os.environ.get("QUILLMARK_SANITIZED"):
        import pytest  # pylint: disable=import-outside-toplevel

        pytest.skip("the viewer is built with -fsanitize=" + os.environ["QUILLMARK_SANITIZED"]
                    + ", which reserves more address space at start than the limits leave")
    write_views(folder, size=LARGE_VIEW)
    _every_action_under(viewer, folder, [(f"under {limit} MiB", [f"--as={limit * 2**20}"]) for limit in MEMORY_LIMITS])


# The limits on open files (ulimit -n) that the viewer is started under, the
# least it needs about the middle.
DESCRIPTOR_LIMITS = (8, 9, 10, 11, 12, 13, 14, 16, 20, 24, 28, 32)


@needs("prlimit")
def descriptor_limits(viewer, folder):
    """Under each limit on open files the viewer either comes up or says in one
    line that the limit is too low and ends with status 1, never a wait for
    ever; so it does where a script handed it files of its own. Where it came
    up, every action either does what it does or shows the failure box, which
    ends the viewer with status 1, and "Quit" ends it: never an action without
    an effect, a hang or a signal."""
    write_views(folder)
    with Session() as session:
        started = [limit for limit in DESCRIPTOR_LIMITS
                   if _shown_or_one_line(session, ["prlimit", f"--nofile={limit}", "--", viewer], folder,
                                         f"with {limit} open files", "ulimit -n") == "shown"]
        handing = 'exec 3</dev/null 4</dev/null 5</dev/null 6</dev/null "$0"'
        for limit in (14, 20):
            _shown_or_one_line(session, ["prlimit", f"--nofile={limit}", "--", "sh", "-c", handing, viewer], folder,
                               f"with {limit} open files, four of them handed over", "ulimit -n")
    expect(started[-1:], [DESCRIPTOR_LIMITS[-1]], "the viewer comes up with the most open files")
    _every_action_under(viewer, folder, [(f"with {limit} open files", [f"--nofile={limit}"]) for limit in started])


def _every_action_under(viewer, folder, limits):
    """Takes every action in order through one viewer after another under each
    of the limits, (what, prlimit's options): each either does what it does or
    shows the failure box, whose OK ends that viewer with status 1 and the next
    goes on with the next action; "Quit" ends the last with status 0."""

    def load(app):
        app.click("Load Test Suite")
        return lambda: app.shown(DIALOG)

    def select(app):
        if not app.shown(DIALOG):
            app.click("Load Test Suite")
            wait_until(lambda: app.shown(DIALOG) or app.find_message_box(lambda text: text != "OK"), "the dialog or a box")
            if not app.shown(DIALOG):
                return lambda: False
        app.click("Select", app.a11y.wait_for(DIALOG, "frame"))
        return lambda: (app.picture_colour() == hex_colour(VIEWS["structView.bmp"][0]) and app.stats() == NOT_RUN)

    def run_tests(app):
        app.click("Run Tests")
        wait_until(lambda: app.find_message_box(bool), "a box")
        if app.find_message_box(WAITING):
            app.dismiss(WAITING)
        return lambda: app.picture_colour() == hex_colour(VIEWS["ranCases.bmp"][0]) and app.stats() == RUN

    def click_picture(app):
        app.click_picture()
        return lambda: app.picture_colour() == hex_colour(VIEWS["zoomInBox.bmp"][0]) and app.stats() == LEVEL3_BOX

    def double_click_picture(app):
        app.click_picture(double=True)

        def shown():
            if not app.shown(RESULTS):
                return False
            x, y, width, height = app.client(RESULTS)
            return app.session.colour_at(x + width // 2, y + height // 2) == hex_colour(VIEWS["dynaTable.bmp"][0])
        return shown

    def show_stats(app):
        app.click("Show Stats")
        return lambda: app.stats() == NOT_RUN

    actions = (("Load Test Suite", load), ("Select", select), ("Run Tests", run_tests),
               ("a click on the picture", click_picture), ("a double-click on the picture", double_click_picture),
               ("Show Stats", show_stats))
    outcomes = []
    with Session() as session:
        for limit_name, limit in limits:
            pending = list(actions)
            app = None
            while pending:
                if app is None:
                    try:
                        app = Viewer(session, viewer, folder, limit=limit)
                    except TimedOut as error:
                        # A viewer that ended at start never reaches the
                        # accessibility bus: what it said is the cause.
                        started = session.processes[-1]
                        if started.poll() is None:
                            raise
                        raise AssertionError(f"the viewer {limit_name} ended with status {started.returncode}: "
                                             f"{output_lines(started)}") from error
                name, act = pending.pop(0)
                what = f"{name} {limit_name}"
                # The failure box: a box whose text is not the waiting message.
                names_a_failure = lambda text: bool(text) and text != "OK" and not WAITING(text)
                try:
                    done = act(app)
                    outcome = wait_until(lambda: "ended" if app.process.poll() is not None
                                         else "done" if done() else app.find_message_box(names_a_failure),
                                         f"{what} to end")
                except Exception as error:
                    # A viewer that went away leaves the accessibility bus
                    # without an answer.
                    if app.process.poll() is None:
                        raise
                    raise AssertionError(f"{what}: the viewer ended with status {app.process.returncode}: "
                                         f"{output_lines(app.process)}") from error
                if outcome == "ended":
                    raise AssertionError(f"{what}: the viewer ended with status {app.process.returncode}: "
                                         f"{output_lines(app.process)}")
                if outcome != "done":
                    box = outcome
                    said = next(child.name for child in box if child is not None and names_a_failure(child.name))
                    outcomes.append(f"{what}: the box: {said}")
                    print(outcomes[-1], flush=True)
                    app.click("OK", box)
                    app.wait_ended(1)
                    app = None
                    continue
                outcomes.append(f"{what}: done")
                print(outcomes[-1], flush=True)
                expect(session.answers_ping(MAIN), True, f"the viewer answers after {what}")
            app.click("Quit")
            app.wait_ended(0)


if __name__ == "__main__":
    # The scale-factor scenario measures each scale in a process of its own.
    if len(sys.argv) != 5 or sys.argv[2] != "measure":
        sys.exit(f"usage: {sys.argv[0]} VIEWER measure FOLDER SCALE (the scenarios run under pytest: "
                 "e2e/test_scenarios.py)")
    print(json.dumps(measure(sys.argv[1], sys.argv[3], int(sys.argv[4]))))
