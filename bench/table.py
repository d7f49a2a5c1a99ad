#!/usr/bin/env python3
"""Prints the benchmark figures of a Google Benchmark JSON file as tables: the
view switch against its floor for every bitmap, then the other benchmarks.
Each figure is the median over the run's repetitions, in wall-clock time."""

import json
import re
import sys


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


def main():
    context, figures = medians(sys.argv[1])
    print(f"{context.get('num_cpus', '?')} CPUs, load average "
          f"{', '.join(f'{x:.2f}' for x in context.get('load_avg', []))}")
    print()
    print("| bitmap | floor | view switch | ratio |")
    print("| --- | ---: | ---: | ---: |")
    worst = 0.0
    floors = []
    for name in figures:
        match = re.fullmatch(r"Floor/(\d+)x\d+/(\d+)bit(/real_time)?", name)
        if match:
            floors.append((int(match.group(1)), -int(match.group(2)), name))
    for side, depth, name in sorted(floors):
        floor = figures[name]
        switch = figures.get(name.replace("Floor/", "ViewSwitch/"))
        label = f"{side}x{side} {-depth}-bit"
        if floor is None or switch is None:
            print(f"| {label} | {fmt(floor)} | {fmt(switch)} | not measured |")
            worst = float("inf")
            continue
        ratio = switch / floor
        worst = max(worst, ratio)
        print(f"| {label} | {fmt(floor)} | {fmt(switch)} | {ratio:.2f} |")
    print()
    print("| benchmark | time |")
    print("| --- | ---: |")
    for name, value in sorted(figures.items()):
        if not re.match(r"(Floor|ViewSwitch)/", name):
            print(f"| {name} | {fmt(value)} |")
    print()
    print(f"largest view switch / floor: {worst:.2f} (goal: at most 1.10)")


def fmt(milliseconds):
    if milliseconds is None:
        return "failed"
    if milliseconds < 1:
        return f"{milliseconds * 1000:.1f} µs"
    return f"{milliseconds:.1f} ms"


if __name__ == "__main__":
    main()
