# SPDX-FileCopyrightText: 2026 The Quillmark developers
# SPDX-License-Identifier: MIT

"""Every scenario of e2e/scenarios.py as a test, under each desktop named with
--desktop: a scenario is a function name(viewer, folder) there. The scenarios
are found in the source, with what they need, so that a missing module skips
them rather than failing their collection."""

import ast
import importlib
import os
import subprocess

import pytest

from conftest import SESSION_NEEDS, SKIPPED, child_command, desktop_names, skip_or_fail
from helpers import DESKTOPS, Unavailable

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "scenarios.py")


def marks_of(function, name):
    """The string arguments of the function's decorator of that name."""
    found = []
    for decorator in function.decorator_list:
        if isinstance(decorator, ast.Call) and isinstance(decorator.func, ast.Name) and decorator.func.id == name:
            found += [ast.literal_eval(argument) for argument in decorator.args]
    return found


def scenarios():
    """{name: (needs, desktops)} of every scenario, in the order of the source."""
    with open(SOURCE, encoding="utf-8") as source:
        tree = ast.parse(source.read(), SOURCE)
    found = {}
    for node in tree.body:
        arguments = node.args if isinstance(node, ast.FunctionDef) else None
        if arguments and not node.name.startswith("_") and [a.arg for a in arguments.args] == ["viewer", "folder"] \
                and not (arguments.defaults or arguments.vararg or arguments.kwarg or arguments.kwonlyargs):
            found[node.name] = (marks_of(node, "needs"), marks_of(node, "desktops"))
    return found


def pytest_generate_tests(metafunc):
    if metafunc.definition.name != "test_scenario":
        return
    known = scenarios()
    chosen = metafunc.config.getoption("scenario") or list(known)
    unknown = [name for name in chosen if name not in known]
    if unknown:
        raise pytest.UsageError(f"no scenario {', '.join(unknown)} in {SOURCE}")
    cases = []
    for name in chosen:
        needs, only = known[name]
        for desktop in desktop_names(metafunc.config):
            if (desktop not in only) if only else not DESKTOPS[desktop].x11:
                continue
            marks = pytest.mark.needs(*SESSION_NEEDS, *DESKTOPS[desktop].needs, *needs)
            cases.append(pytest.param(name, desktop, marks=marks, id=f"{name}-{desktop}"))
    metafunc.parametrize("scenario,desktop", cases, indirect=["desktop"])


def test_scenario(request, scenario, desktop, viewer, folder):
    if request.config.e2e_isolated:
        run_alone(request.config, scenario, desktop)
        return
    function = getattr(importlib.import_module("scenarios"), scenario)
    try:
        function(viewer, folder)
    except Unavailable as unavailable:
        skip_or_fail(str(unavailable))


def run_alone(config, scenario, desktop):
    """Runs the scenario in a pytest of its own and takes its outcome."""
    run = subprocess.run(child_command(config, scenario, desktop), capture_output=True, text=True)
    output = run.stdout + run.stderr
    if run.returncode == SKIPPED:
        reasons = [line for line in output.splitlines() if line.startswith("SKIPPED")]
        pytest.skip(reasons[-1] if reasons else "skipped")
    if run.returncode != 0:
        pytest.fail(f"{scenario} under {desktop} (exit status {run.returncode}):\n{output}", pytrace=False)
