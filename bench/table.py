#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Quillmark developers
# SPDX-License-Identifier: MIT
"""Prints the benchmark figures of a Google Benchmark JSON file as tables: the
view switch against Qt's path (its decoder and one smooth scale, as the views
were shown before) for every bitmap, then the other benchmarks; or, for the
peer benchmark's file, the loader against SDL 2 for every bitmap. Each figure
is the median over the run's repetitions, in wall-clock time."""

import json
import re
import sys


# The most a view switch may take of Qt's path, by picture.
GOALS = {"800x800/24bit": 0.6, "800x800/8bit": 0.6, "4000x4000/24bit": 0.25, "4000x4000/8bit": 0.25,
         "8000x8000/24bit": 0.2, "8000x8000/8bit": 0.3}


def medians(path):
    with open(path) as file:
        report = json.load(file)
    figures = {}
    for entry in report["benchmarks"]:
        name = entry["run_name"]
        if entry.get("error_occurred"):
            figures[name] = None
        elif entry.get("aggregate_name") == "median" or (entry["run_type"] == "iteration"
                                                          and entry.get("repetitions", 1) <= 1):
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry["time_unit"]]
            figures[name] = entry["real_time"] * scale
    return report["context"], figures


def label_of(picture):
    size, depth = picture.split("/")
    forms = {"-rle": " RLE", "-bitfields": " bit fields", "-alpha": " with an alpha mask"}
    depth, _, form = depth.partition("-")
    return f"{size} {depth.replace('bit', '-bit')}{forms.get('-' + form, '') if form else ''}"


def peers(figures):
    print("| bitmap | SDL 2 | loader | ratio |")
    print("| --- | ---: | ---: | ---: |")
    for name in sorted(figures):
        match = re.fullmatch(r"Peer/SDL/(.+?)(/real_time)?", name)
        if not match:
            continue
        sdl = figures[name]
        loader = figures.get(name.replace("Peer/SDL/", "Peer/Loader/"))
        ratio = f"{loader / sdl:.2f}" if sdl and loader else "not measured"
        print(f"| {label_of(match.group(1))} | {fmt(sdl)} | {fmt(loader)} | {ratio} |")


def main():
    context, figures = medians(sys.argv[1])
    print(f"{context.get('num_cpus', '?')} CPUs, load average "
          f"{', '.join(f'{x:.2f}' for x in context.get('load_avg', []))}")
    print()
    if any(name.startswith("Peer/") for name in figures):
        peers(figures)
        return
    print("| bitmap | Qt's path | view switch | ratio | goal |")
    print("| --- | ---: | ---: | ---: | ---: |")
    missed = 0
    paths = []
    for name in figures:
        match = re.fullmatch(r"QtPath/((\d+)x(\d+)/(\d+)bit(-[a-z]+)?)(/real_time)?", name)
        if match:
            order = (int(match.group(2)) * int(match.group(3)), bool(match.group(5)), -int(match.group(4)))
            paths.append((order, match.group(1), name))
    for _, picture, name in sorted(paths):
        path = figures[name]
        switch = figures.get(name.replace("QtPath/", "ViewSwitch/"))
        label = label_of(picture)
        goal = GOALS.get(picture, "")
        if path is None or switch is None:
            print(f"| {label} | {fmt(path)} | {fmt(switch)} | not measured | {goal} |")
            missed += 1
            continue
        ratio = switch / path
        missed += goal != "" and ratio > goal
        print(f"| {label} | {fmt(path)} | {fmt(switch)} | {ratio:.2f} | {goal} |")
    print()
    print("| benchmark | time |")
    print("| --- | ---: |")
    for name, value in sorted(figures.items()):
        if not re.match(r"(QtPath|ViewSwitch)/", name):
            print(f"| {name} | {fmt(value)} |")
    print()
    print(f"view switches over their goal: {missed}")


def fmt(milliseconds):
    if milliseconds is None:
        return "failed"
    if milliseconds < 1:
        return f"{milliseconds * 1000:.1f} µs"
    return f"{milliseconds:.1f} ms"


if __name__ == "__main__":
    main()
