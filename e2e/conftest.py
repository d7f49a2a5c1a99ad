# SPDX-FileCopyrightText: 2026 The Quillmark developers
# SPDX-License-Identifier: MIT

"""The end-to-end scenarios under pytest: the session's parts as fixtures, the
desktop as a parameter, what a scenario needs as a mark, and the screen of a
failed scenario kept by a hook.

    /usr/bin/python3 -m pytest e2e [--viewer=build-ci/quillmark] [--scenario NAME] [--desktop NAME[,NAME...]]

(A path is joined to its option with "=", or pytest takes it for a test to collect.)

A missing prerequisite skips a scenario, and fails it under CI=true. A run
whose every test was skipped exits with status 77, which CTest reports as
skipped.
"""

import importlib.util
import os
import re
import shutil
import sys
import sysconfig
import tempfile

import pytest

from helpers import DESKTOPS, PARTS, Session, reap_orphans

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# What every scenario needs: the X server, the input and window tools, the
# buses, and the modules that read the screen and the accessibility tree.
SESSION_NEEDS = ("Xvfb", "xdotool", "wmctrl", "xwininfo", "xprop", "xmessage", "dbus-daemon",
                 "/usr/libexec/at-spi-bus-launcher", "python3:PIL", "python3:pyatspi")

# The exit status that CTest takes for a skipped test (SKIP_RETURN_CODE).
SKIPPED = 77


def pytest_addoption(parser):
    group = parser.getgroup("quillmark", "the viewer's end-to-end scenarios")
    group.addoption("--viewer", help="the viewer to drive (default: build-ci/quillmark, else build/quillmark)")
    group.addoption("--scenario", action="append", default=[],
                    help="a scenario of e2e/scenarios.py to run (repeatable; default: every one)")
    group.addoption("--desktop", default="openbox",
                    help=f"the desktops to run under, comma-separated, of: {', '.join(DESKTOPS)} (default: openbox)")
    group.addoption("--qt-plugins", help="the toolkit's plugin folder, for a scenario that needs a plugin")
    group.addoption("--artifacts", default=os.environ.get("QUILLMARK_E2E_ARTIFACTS"),
                    help="a folder for the screen of each failed scenario (default: $QUILLMARK_E2E_ARTIFACTS)")


def pytest_configure(config):
    config.addinivalue_line("markers", "needs(*programs): what a scenario needs to run; without it the scenario "
                                       "is skipped (failed under CI=true)")
    unknown = [name for name in desktop_names(config) if name not in DESKTOPS]
    if unknown:
        raise pytest.UsageError(f"unknown desktop {', '.join(unknown)}: one of {', '.join(DESKTOPS)}")


def desktop_names(config):
    return [name for name in config.getoption("desktop").split(",") if name]


def skip_or_fail(reason):
    """Skips the test; under CI=true, where everything must be there, fails it."""
    if os.environ.get("CI") == "true":
        pytest.fail(f"{reason}, and CI needs it", pytrace=False)
    pytest.skip(reason)


def qt_plugins(config):
    given = config.getoption("qt_plugins")
    if given:
        return given
    return os.path.join("/usr/lib", sysconfig.get_config_var("MULTIARCH") or "", "qt6", "plugins")


def missing(config, programs):
    """The programs of a needs mark that are not installed here."""
    absent = []
    for program in programs:
        if program.startswith("python3:"):
            found = importlib.util.find_spec(program.split(":", 1)[1]) is not None
        elif program.startswith("qt-plugin:"):
            found = os.path.exists(os.path.join(qt_plugins(config), program.split(":", 1)[1]))
        elif os.path.isabs(program):
            found = os.access(program, os.X_OK) or os.path.isfile(program)
        else:
            found = shutil.which(program) is not None
        if not found:
            absent.append(program)
    return absent


def pytest_runtest_setup(item):
    wanted = [program for mark in item.iter_markers("needs") for program in mark.args]
    absent = missing(item.config, wanted)
    if absent:
        skip_or_fail(f"not installed: {' '.join(absent)} (scripts/deps lists the packages)")


# The fixtures: the viewer, a folder for its fixtures, the desktop, and the
# session's parts, each started on the session that the scenario opens.

@pytest.fixture
def viewer(request):
    given = request.config.getoption("viewer")
    candidates = [given] if given else [os.path.join(ROOT, "build-ci", "quillmark"), os.path.join(ROOT, "build", "quillmark")]
    for candidate in candidates:
        if os.access(candidate, os.X_OK):
            return os.path.abspath(candidate)
    raise pytest.UsageError(f"no viewer at {' or '.join(candidates)}: build it, or name it with --viewer")


@pytest.fixture
def folder():
    # A folder of its own, outside pytest's numbered folders, which several
    # pytest processes at once would clean up under each other.
    with tempfile.TemporaryDirectory(prefix="quillmark-views-") as views:
        yield views


@pytest.fixture
def desktop(request, monkeypatch):
    """The desktop the test runs under (its parameter); the sessions that the
    scenario opens, in this process and in the ones it starts, take it."""
    monkeypatch.setenv("QUILLMARK_E2E_DESKTOP", request.param)
    return request.param


class Holder:
    """Takes every session that a scenario opens: the first one's parts are
    started as this test's fixtures; another one in the same test starts its
    own. Each ends after the test, once the report hook had its screen."""

    def __init__(self, request):
        self.request = request
        self.sessions = []

    def __call__(self, session):
        # The fixtures start the usual parts, or parts that stand in for
        # them (another X server); a session of other parts, or a second
        # session in the same test, starts its own, ended after the test.
        by_fixture = len(session.parts) == len(PARTS) and all(issubclass(part, usual) for part, usual
                                                                in zip(session.parts, PARTS))
        if not self.sessions and by_fixture:
            self.request.node.e2e_session = session
            self.request.getfixturevalue("session")
        else:
            self.request.addfinalizer(reap_orphans)
            self.request.addfinalizer(session.scratch.cleanup)
            for part in session.parts:
                self.request.addfinalizer(part(session).__enter__().stop)
            self.request.addfinalizer(session.end_programs)
            session.ready()
        self.sessions.append(session)


@pytest.fixture(autouse=True)
def holder(request):
    Session.holder = Holder(request)
    request.node.e2e_holder = Session.holder
    yield Session.holder
    Session.holder = None


def opened(request):
    session = getattr(request.node, "e2e_session", None)
    if session is None:
        raise pytest.UsageError("the session's fixtures start on the session that a scenario opens")
    return session


@pytest.fixture
def ended():
    """Last of all: whatever the session's programs left behind is ended, and
    the test fails if something of it still runs."""
    yield
    reap_orphans()


@pytest.fixture
def x_server(request, ended):
    session = opened(request)
    try:
        with session.parts[0](session) as server:
            yield server
    finally:
        session.scratch.cleanup()


@pytest.fixture
def session_bus(request, x_server):
    with opened(request).parts[1](opened(request)) as bus:
        yield bus


@pytest.fixture
def accessibility_bus(request, session_bus):
    with opened(request).parts[2](opened(request)) as bus:
        yield bus


@pytest.fixture
def window_manager(request, accessibility_bus):
    with opened(request).parts[3](opened(request)) as manager:
        yield manager


@pytest.fixture
def session(request, window_manager):
    """The whole session, once its window manager takes windows on; the
    programs started in it end first."""
    opened_session = opened(request)
    opened_session.ready()
    yield opened_session
    opened_session.end_programs()


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    """The screen of each session that a failed scenario left, as a PNG in the
    artifacts folder, named in the report; taken before the session ends."""
    failed = call.when == "call" and call.excinfo is not None \
        and not call.excinfo.errisinstance(pytest.skip.Exception)
    folder = item.config.getoption("artifacts")
    holder = getattr(item, "e2e_holder", None)
    if failed and folder and holder is not None:
        os.makedirs(folder, exist_ok=True)
        for number, failed_session in enumerate(holder.sessions):
            name = re.sub(r"[^A-Za-z0-9_.-]+", "-", item.name).strip("-")
            path = os.path.abspath(os.path.join(folder, f"{name}-{number}.png"))
            try:
                failed_session.screenshot().save(path)
                item.add_report_section("call", "screen", f"the screen at the failure: {path}")
            except Exception as error:  # a server that the scenario ended leaves no frame
                item.add_report_section("call", "screen", f"no screenshot: {error}")
    yield


def pytest_collection_finish(session):
    # The accessibility library binds to the first session bus it meets, so
    # every scenario needs a process of its own: with more than one to run,
    # each runs in a pytest of its own.
    session.config.e2e_isolated = len(session.items) > 1


def pytest_sessionfinish(session, exitstatus):
    reporter = session.config.pluginmanager.get_plugin("terminalreporter")
    stats = reporter.stats if reporter is not None else {}
    if exitstatus == pytest.ExitCode.OK and stats.get("skipped") and not stats.get("passed"):
        session.exitstatus = SKIPPED


def child_command(config, scenario, desktop_name):
    """The pytest that runs one scenario under one desktop in a process of its own."""
    here = os.path.dirname(os.path.abspath(__file__))
    command = [sys.executable, "-m", "pytest", "-c", os.path.join(here, "pytest.ini"),
               os.path.join(here, "test_scenarios.py"), "-q", "--scenario", scenario, "--desktop", desktop_name]
    for option in ("viewer", "qt_plugins", "artifacts"):
        value = config.getoption(option)
        if value:
            # Joined to its option, so that pytest does not take the path
            # for one of the tests to collect.
            command.append(f"--{option.replace('_', '-')}={os.path.abspath(value)}")
    return command
