# SPDX-FileCopyrightText: 2026 The Quillmark developers
# SPDX-License-Identifier: MIT

"""Screenshots of the viewer with the demo views, for the README.

    /usr/bin/python3 e2e/screenshots.py VIEWER VIEWS_FOLDER OUTPUT_FOLDER

The main window after "Run Tests", the selection dialog, and the results window
beside the zoomed level-3 box, each as a PNG taken from the framebuffer.
"""

import os
import sys

from helpers import Session, wait_until
from scenarios import DIALOG, MAIN, RESULTS, RUN, WAITING, Viewer


def settled(session):
    """The screen once two looks in a row see the same picture."""
    last = [None]

    def same():
        now = session.screenshot().tobytes()
        steady, last[0] = now == last[0], now
        return steady

    wait_until(same, "the screen to settle")
    return session.screenshot()


def window_shot(session, title):
    left, top, width, height = session.frame_geometry(title)
    return settled(session).crop((left, top, left + width, top + height))


def main(viewer, views, output):
    os.makedirs(output, exist_ok=True)
    with Session() as session:
        app = Viewer(session, viewer, views)
        app.click("Run Tests")
        app.dismiss(WAITING)
        app.wait_for_stats(RUN, "the statistics after the run")
        window_shot(session, MAIN).save(os.path.join(output, "main-window.png"))

        app.click("Load Test Suite")
        wait_until(lambda: app.shown(DIALOG), "the dialog")
        window_shot(session, DIALOG).save(os.path.join(output, "selection-dialog.png"))
        app.click("Select", app.a11y.wait_for(DIALOG, "frame"))
        wait_until(lambda: not app.shown(DIALOG), "the dialog to hide")

        app.click_picture(double=True)
        wait_until(lambda: app.shown(RESULTS), "the results window")
        settled(session).save(os.path.join(output, "results-window.png"))

        app.click("Quit")
        app.wait_ended(0)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(f"usage: {sys.argv[0]} VIEWER VIEWS_FOLDER OUTPUT_FOLDER")
    main(*(os.path.abspath(argument) for argument in sys.argv[1:]))
