#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Quillmark developers
# SPDX-License-Identifier: MIT
"""Start-up of the viewer against an empty maximized Qt window and one showing a
single label, measured from outside: each program is started in turn in a private X session, and the time
from the start of its process to the first frame in which its maximized window
shows everywhere on screen is read off the server's framebuffer."""

import argparse
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession, client_area_points  # noqa: E402

POLL_INTERVAL = 0.0002
TIMEOUT = 30.0


def wait_for(session, points, expected, started):
    while True:
        if session.pixels(points) == expected:
            return time.perf_counter() - started
        if time.perf_counter() - started > TIMEOUT:
            raise RuntimeError("the window was not painted in time")
        time.sleep(POLL_INTERVAL)


def settled_picture(session, command, cwd, points):
    """What the program's window shows once it has stopped changing."""
    process = session.run(command, cwd)
    try:
        previous, stable_since = None, time.monotonic()
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            now = session.pixels(points)
            if now != previous:
                previous, stable_since = now, time.monotonic()
            elif time.monotonic() - stable_since > 1.5 and process.poll() is None:
                return now
            time.sleep(0.01)
        raise RuntimeError("the window never settled")
    finally:
        stop(session, process)


def stop(session, process):
    process.kill()
    process.wait()


def time_start(session, command, cwd, points, shown, empty_screen):
    started = time.perf_counter()
    process = session.run(command, cwd)
    try:
        return wait_for(session, points, shown, started)
    finally:
        stop(session, process)
        # The next start begins on an empty screen again.
        wait_for(session, points, empty_screen, time.perf_counter())


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default="build", help="the build folder (default: build)")
    parser.add_argument("--rounds", type=int, default=60, help="starts of each program (default: 60)")
    parser.add_argument("--cpu", type=int, help="pin each program, all of its threads, to this one processor")
    arguments = parser.parse_args()

    programs = {
        "viewer": [os.path.abspath(os.path.join(arguments.build, "quillmark"))],
        "empty window": [os.path.abspath(os.path.join(arguments.build, "quillmark-emptywindow"))],
        "one label": [os.path.abspath(os.path.join(arguments.build, "quillmark-labelwindow"))],
    }
    for command in programs.values():
        if not os.access(command[0], os.X_OK):
            sys.exit(f"{command[0]} is missing: build the default preset first")
    if arguments.cpu is not None:
        programs = {name: ["taskset", "--cpu-list", str(arguments.cpu)] + command for name, command in programs.items()}

    points = client_area_points()
    times = {name: [] for name in programs}
    with XSession() as session, tempfile.TemporaryDirectory() as cwd:
        empty_screen = session.pixels(points)
        shown = {name: settled_picture(session, command, cwd, points) for name, command in programs.items()}
        for name in programs:
            if shown[name] == empty_screen:
                sys.exit(f"the {name} left the screen unchanged")
        names = list(programs)
        for round_number in range(arguments.rounds):
            # Rotate which program goes first, so that none always starts
            # on a machine that another has just warmed up.
            shift = round_number % len(names)
            order = names[shift:] + names[:shift]
            for name in order:
                times[name].append(time_start(session, programs[name], cwd, points, shown[name], empty_screen))

    pinned = f", pinned to processor {arguments.cpu}" if arguments.cpu is not None else ""
    print(f"Start-up to the first painted frame, {arguments.rounds} starts each, alternately{pinned}")
    print(f"{'program':<14} {'median':>9} {'min':>9} {'max':>9}")
    for name in programs:
        values = times[name]
        print(f"{name:<14} {statistics.median(values) * 1000:7.1f}ms {min(values) * 1000:7.1f}ms "
              f"{max(values) * 1000:7.1f}ms")
    viewer = statistics.median(times["viewer"])
    print(f"ratio viewer / empty window: {viewer / statistics.median(times['empty window']):.2f} (goal: at most 1.25)")
    print(f"ratio viewer / one label:    {viewer / statistics.median(times['one label']):.2f} (goal: at most 1.05)")


if __name__ == "__main__":
    main()
