# SPDX-FileCopyrightText: 2026 The Quillmark developers
# SPDX-License-Identifier: MIT

"""A real desktop session for the viewer's end-to-end tests.

Xvfb with a framebuffer file for screenshots, a D-Bus session bus, the
accessibility bus that screen readers use and a window manager (openbox unless
another desktop is named); the viewer runs in it as a person meets it, driven by
xdotool and read back through AT-SPI. Every process started here is ended by its
own id, its children too.
"""

import contextlib
import ctypes
import fcntl
import io
import os
import signal
import struct
import subprocess
import tempfile
import time

# Generous, for a loaded machine: a wait that holds costs nothing more.
TIMEOUT = 60

# Processes that our children leave behind (the accessibility bus's registry)
# come to this process when their parent ends, so that they are ended and reaped
# here rather than left to the system.
PR_SET_CHILD_SUBREAPER = 36
ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


# A program started with this in front of its command is ended by the kernel
# when the process that started it ends, however that ends: a run killed from
# outside leaves no X server or busy loop behind. The program keeps its
# process id, as the command is executed in place.
ENDS_WITH_US = ["setpriv", "--pdeathsig", "TERM"]


class TimedOut(AssertionError):
    pass


class Desktop:
    """A window manager as a user runs it: its command, the name it gives
    itself to other clients, and the programs it needs besides its own. The
    scenarios are written for X11 window managers: under another desktop only
    the ones that name it run (@desktops)."""

    def __init__(self, command, name, needs=(), x11=True, maximizes=True, lists_clients=True):
        self.command = command
        self.name = name
        self.needs = (command[0],) + tuple(needs)
        self.x11 = x11
        # Whether it maximizes a window that asks to start maximized.
        self.maximizes = maximizes
        # Whether it lists the windows it manages (_NET_CLIENT_LIST) and
        # publishes their frames (_NET_FRAME_EXTENTS); where it does neither
        # (pekwm), both are read from the window tree.
        self.lists_clients = lists_clients


def needs(*programs):
    """Marks a scenario with what it needs beyond a session: programs (names
    in PATH or absolute paths), "python3:MODULE", or "qt-plugin:PATH" inside
    the toolkit's plugin folder. Without them it is skipped (failed under
    CI=true). The test runner reads the marks from the source, so they are
    written out as plain strings."""
    def mark(scenario):
        scenario.needs = programs
        return scenario
    return mark


def desktops(*names):
    """Marks a scenario that is about these desktops alone (a Wayland
    compositor): under any other the test runner does not offer it."""
    def mark(scenario):
        scenario.desktops = names
        return scenario
    return mark


# The X11 window managers that the scenarios run under. The GNOME ones are
# started as GNOME starts them on X11, replacing whatever runs.
DESKTOPS = {
    "openbox": Desktop(["openbox"], "Openbox"),
    "metacity": Desktop(["metacity", "--replace"], "Metacity"),
    "mutter": Desktop(["mutter", "--x11", "--replace"], "Mutter"),
    "kwin_x11": Desktop(["kwin_x11", "--replace"], "KWin"),
    "xfwm4": Desktop(["xfwm4", "--replace"], "Xfwm4"),
    "icewm": Desktop(["icewm"], "IceWM"),
    "awesome": Desktop(["awesome"], "awesome"),
    "fluxbox": Desktop(["fluxbox"], "Fluxbox"),
    "marco": Desktop(["marco", "--replace"], "Metacity (Marco)"),
    "jwm": Desktop(["jwm"], "JWM"),
    # Window Maker gives its check window no name.
    "wmaker": Desktop(["wmaker"], "N/A"),
    "cwm": Desktop(["cwm"], "CWM", maximizes=False),
    "fvwm3": Desktop(["fvwm3"], "FVWM", maximizes=False),
    # Tiling window managers: they give each window its tile, maximized or not.
    "herbstluftwm": Desktop(["herbstluftwm"], "herbstluftwm", maximizes=False),
    "bspwm": Desktop(["bspwm"], "bspwm", maximizes=False),
    "i3": Desktop(["i3"], "i3", maximizes=False),
    "pekwm": Desktop(["pekwm"], "pekwm", lists_clients=False),
    # A Wayland compositor; the scenarios for it say how the viewer meets it.
    "weston": Desktop(["weston"], "Weston", ("Xwayland", "qt-plugin:platforms/libqwayland-generic.so"), x11=False),
    # GNOME's compositor on Wayland, nested in the X server as weston is, with no XWayland.
    "mutter_wayland": Desktop(["mutter", "--nested", "--wayland", "--no-x11"], "Mutter",
                              ("qt-plugin:platforms/libqwayland-generic.so",), x11=False),
}


def wait_until(predicate, what, timeout=TIMEOUT, interval=0.05):
    """Polls until predicate() gives a true value and returns it."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimedOut("timed out waiting for " + what)
        time.sleep(interval)


def _process_tree():
    """{parent's id: [ids of its children]} of every process, read from /proc at once."""
    tree = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                # The parent's id follows the command name in parentheses.
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        tree.setdefault(int(fields[1]), []).append(int(entry))
    return tree


def _children_of(pid):
    return _process_tree().get(pid, [])


def _running(pid):
    """Whether pid still runs; a zombie that is ours is reaped on the way."""
    try:
        if os.waitpid(pid, os.WNOHANG)[0] == pid:
            return False
    except ChildProcessError:
        pass
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def _end(process):
    """Ends a process we started and everything it started, each by its id,
    the ones started last first; what has not ended after 5 s is killed."""
    children = _process_tree()
    tree = [process.pid]
    for pid in tree:
        tree.extend(children.get(pid, []))
    for pid in reversed(tree):
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + 5
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
    for pid in tree[1:]:
        # Reading /proc costs little: the wait is short.
        while _running(pid) and time.monotonic() < deadline:
            time.sleep(0.005)
        if _running(pid):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
    process.wait()


class Part:
    """One piece of a session (the X server, a bus, the window manager): its
    processes, started in order and ended by their own ids, their children
    too. A context manager, so that a test runner can hold each piece as a
    fixture of its own."""

    def __init__(self, session):
        self.session = session
        self.processes = []

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *_):
        self.stop()

    def spawn(self, args, **options):
        options.setdefault("env", self.session.env)
        process = subprocess.Popen(ENDS_WITH_US + args, stdin=subprocess.DEVNULL, **options)
        self.processes.append(process)
        return process

    def start(self):
        raise NotImplementedError

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                _end(process)
            else:
                process.wait()
        self.processes.clear()


class XServer(Part):
    """Xvfb on a display that it picks itself and tells through a pipe, so that
    several runs share the machine, with its framebuffer in the session's
    folder. Without a cursor, the framebuffer holds only what the programs drew."""

    def start(self):
        session = self.session
        read_end, write_end = os.pipe()
        try:
            self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                        f"{session.width}x{session.height + session.below()}x{session.depth}",
                        "-fbdir", session.scratch.name,
                        "-nolisten", "tcp", *session.server_options], pass_fds=(write_end,),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        finally:
            os.close(write_end)
        with os.fdopen(read_end) as pipe:
            display = pipe.readline().strip()
        if not display:
            raise RuntimeError("Xvfb did not start")
        session.env["DISPLAY"] = ":" + display
        session.x_server = self.processes[-1]


class TwoMonitors(XServer):
    """The real X server with its dummy video driver, its one screen split into
    two monitors side by side, as RandR tells them to clients: Xvfb and Xephyr
    know one monitor only. Run as root, with a configuration and a log of its
    own; without a framebuffer file the screen is read through the protocol."""

    def start(self):
        session = self.session
        if os.geteuid() != 0:
            raise Unavailable("the X server with a configuration of its own runs for root only")
        session.monitor_width = session.width // 2
        read_end, write_end = os.pipe()
        try:
            self.spawn(["Xorg", "-displayfd", str(write_end), "-config", self._config(),
                        "-logfile", os.path.join(session.scratch.name, "Xorg.log"), "-nolisten", "tcp",
                        "-novtswitch", "-sharevts", *session.server_options], pass_fds=(write_end,),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        finally:
            os.close(write_end)
        with os.fdopen(read_end) as pipe:
            display = pipe.readline().strip()
        if not display:
            raise RuntimeError("Xorg did not start")
        session.env["DISPLAY"] = ":" + display
        session.x_server = self.processes[-1]
        output = next(line.split()[0] for line in session.run(["xrandr"]).splitlines() if " connected" in line)
        for index in range(2):
            session.run(["xrandr", "--setmonitor", f"quillmark-{index}",
                         f"{session.monitor_width}/340x{session.height}/270+{index * session.monitor_width}+0",
                         output if index == 0 else "none"])

    def _config(self):
        width, height = self.session.width, self.session.height
        path = os.path.join(self.session.scratch.name, "xorg.conf")
        with open(path, "w", encoding="ascii") as conf:
            conf.write('Section "ServerFlags"\n    Option "AutoAddDevices" "false"\n'
                       '    Option "DontVTSwitch" "true"\nEndSection\n'
                       'Section "Device"\n    Identifier "dummy"\n    Driver "dummy"\n    VideoRam 65536\n'
                       'EndSection\n'
                       'Section "Monitor"\n    Identifier "monitor"\n    HorizSync 5.0-1000.0\n'
                       '    VertRefresh 5.0-200.0\n'
                       f'    Modeline "{width}x{height}" 200.0 {width} {width + 40} {width + 80} {width + 140}'
                       f' {height} {height + 3} {height + 6} {height + 36}\nEndSection\n'
                       'Section "Screen"\n    Identifier "screen"\n    Device "dummy"\n    Monitor "monitor"\n'
                       '    DefaultDepth 24\n    SubSection "Display"\n        Depth 24\n'
                       f'        Virtual {width} {height}\n        Modes "{width}x{height}"\n    EndSubSection\n'
                       'EndSection\n')
        return path


class SessionBus(Part):
    """The D-Bus session bus, which starts the services that are asked for on it."""

    def start(self):
        bus = self.spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        address = bus.stdout.readline().strip()
        if not address:
            raise RuntimeError("the session bus did not start")
        self.session.env["DBUS_SESSION_BUS_ADDRESS"] = address


class AccessibilityBus(Part):
    """The accessibility bus that screen readers use, and its registry."""

    def start(self):
        self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], stderr=subprocess.DEVNULL)


class WindowManager(Part):
    """The session's desktop: an X11 window manager, ready once it takes a
    window on, or weston with XWayland."""

    def start(self):
        session = self.session
        if session.desktop.command[0] == "weston":
            self._start_weston()
            return
        if "--wayland" in session.desktop.command:
            self._start_nested()
            return
        command = session.desktop.command
        if command[0] == "openbox":
            config = os.path.join(session.scratch.name, "openbox.xml")
            with open(config, "w", encoding="ascii") as rc:
                rc.write('<?xml version="1.0"?>\n<openbox_config xmlns="http://openbox.org/3.4/rc">\n'
                         f'<margins><top>0</top><bottom>{session.panel}</bottom><left>0</left><right>0</right>'
                         '</margins>\n</openbox_config>\n')
            command = command + ["--config-file", config]
        elif command[0] == "i3":
            # i3's default configuration starts its first-run wizard, which
            # grabs the keyboard from every window until it is answered; a
            # user's i3 has a configuration of its own. This one has no bar,
            # as the other desktops have no panel.
            config = os.path.join(session.scratch.name, "i3.conf")
            with open(config, "w", encoding="ascii") as rc:
                rc.write("# i3 config file (v4)\nfont pango:monospace 8\n")
            command = command + ["-c", config]
        if session.panel and command[0] != "openbox":
            raise ValueError("a panel is only set up under openbox")
        self.spawn(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        name = session.desktop.name
        # The session's start waits on these three: they are polled often.
        wait_until(lambda: f"Name: {name}" in session.run(["wmctrl", "-m"], check=False),
                   f"the window manager {name}", interval=0.01)
        # A window manager names itself before it takes windows on: openbox
        # loses a window mapped in between, which then never shows. A probe
        # window that it lists tells that it is ready; one that it lost is
        # ended and another one mapped.
        deadline = time.monotonic() + TIMEOUT
        while True:
            probe = subprocess.Popen(["xmessage", "-title", "quillmark-probe", "probe"], env=session.env,
                                     stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                wait_until(lambda: "quillmark-probe" in session.windows(), "the window manager to take a window on",
                           timeout=min(3, max(0, deadline - time.monotonic())), interval=0.01)
                break
            except TimedOut:
                if time.monotonic() > deadline:
                    raise
            finally:
                _end(probe)
        wait_until(lambda: "quillmark-probe" not in session.windows(), "the probe window to go", interval=0.01)

    def _start_weston(self):
        """Weston as the desktop, in a window that fills the X screen (its X11
        backend), so that the X server's input reaches Wayland clients and its
        framebuffer shows them; with XWayland for X11 clients."""
        session = self.session
        runtime = session.env["XDG_RUNTIME_DIR"]
        config = os.path.join(session.scratch.name, "weston.ini")
        with open(config, "w", encoding="ascii") as ini:
            ini.write("[core]\nxwayland=true\nidle-time=0\n[shell]\npanel-position=none\n"
                      "background-color=0xff204060\n")
        log = os.path.join(session.scratch.name, "weston.log")
        self.spawn(["weston", "--backend=x11-backend.so", "--use-pixman", f"--width={session.width}",
                    f"--height={session.height}", f"--config={config}", "--socket=quillmark-wayland", f"--log={log}"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        session.wayland = "quillmark-wayland"

        def xwayland():
            with open(log, encoding="utf-8", errors="replace") as lines:
                for line in lines:
                    if "xserver listening on display" in line:
                        return line.rsplit(None, 1)[1]
            return None

        wait_until(lambda: os.path.exists(os.path.join(runtime, session.wayland)) and os.path.exists(log)
                   and xwayland(), "weston and its XWayland")
        session.xwayland = xwayland()
        # Weston's window covers the screen once it has drawn its first frame.
        wait_until(lambda: session.colour_at(session.width // 4, session.height // 4) == "#204060", "weston's desktop")
        session.run(["xdotool", "mousemove", "--sync", "1", str(session.height + session.below() // 2)])


    def _start_nested(self):
        """A compositor nested in a window that fills the X screen, as weston
        runs; ready once that window is shown and Wayland clients can connect."""
        session = self.session
        session.wayland = "quillmark-wayland"
        env = dict(session.env, MUTTER_DEBUG_DUMMY_MODE_SPECS=f"{session.width}x{session.height}")
        self.spawn(session.desktop.command + [f"--wayland-display={session.wayland}"], env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        socket = os.path.join(session.env["XDG_RUNTIME_DIR"], session.wayland)

        def shown():
            tree = session.run(["xwininfo", "-root", "-children"], check=False)
            return f"{session.width}x{session.height}+0+0" in tree

        wait_until(lambda: os.path.exists(socket) and shown(), "the compositor's window")


# The parts of a session, in the order they start.
PARTS = (XServer, SessionBus, AccessibilityBus, WindowManager)


def reap_orphans():
    """Ends and reaps whatever was orphaned and came to this process; raises
    if anything of ours still runs after that. A process whose parent ends
    while the first are reaped comes to this process a moment later, so the
    reaping goes on until none comes."""

    def reaped():
        for pid in _children_of(os.getpid()):
            try:
                os.kill(pid, signal.SIGTERM)
                os.waitpid(pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        return not [pid for pid in _children_of(os.getpid()) if _running(pid)]

    try:
        wait_until(reaped, "every orphaned process reaped")
    except TimedOut:
        left = [pid for pid in _children_of(os.getpid()) if _running(pid)]
        raise RuntimeError(f"processes left running: {left}") from None


class Unavailable(Exception):
    """What a scenario needs is not there: the scenario is skipped, or fails
    under CI=true, where everything must be."""


class Session:
    """Xvfb on a free display, D-Bus, the accessibility bus and a window manager.

    On its own a session starts its parts when its block begins and ends them
    when the block ends. A test runner that sets Session.holder takes that
    over: it is handed every session as the block begins, starts the parts
    (as fixtures of its own) and ends them after the test, once it has taken
    the screen of a failed one. A scenario that needs another X server (or
    another part) gives its own parts, subclasses of the usual ones in the
    same order."""

    holder = None

    def __init__(self, width=1280, height=1024, panel=0, desktop=None, server_options=("-nocursor", "-noreset"),
                 parts=PARTS, depth=24):
        self.width = width
        self.height = height
        # The width of one monitor, where a server of several sets them side by side.
        self.monitor_width = width
        # Bits of colour per pixel of the screen; screenshots need 24.
        self.depth = depth
        self.x_server = None
        # The height of a panel along the foot of the screen, which the window
        # manager keeps clear of windows, as a desktop's task bar (openbox only).
        self.panel = panel
        self.desktop = DESKTOPS[desktop or os.environ.get("QUILLMARK_E2E_DESKTOP", "openbox")]
        self.server_options = tuple(server_options)
        self.parts = parts
        self.scratch = tempfile.TemporaryDirectory(prefix="quillmark-e2e-")
        runtime = os.path.join(self.scratch.name, "runtime")
        os.mkdir(runtime, 0o700)
        self.env = {key: value for key, value in os.environ.items()
                    if not key.startswith(("QT_", "DBUS_", "AT_SPI", "XDG_RUNTIME", "WAYLAND_"))}
        self.env.update(XDG_RUNTIME_DIR=runtime)
        # The programs started in the session (the viewer, a screen reader),
        # ended before its parts.
        self.processes = []
        self._parts = None
        self.held = False

    def __enter__(self):
        if Session.holder is not None:
            Session.holder(self)
            self.held = True
            return self
        self._parts = contextlib.ExitStack()
        try:
            for part in self.parts:
                self._parts.enter_context(part(self))
            self.ready()
        except BaseException:
            self.stop()
            raise
        return self

    def ready(self):
        """Once every part runs: the driver itself reads the accessibility bus
        of this session."""
        os.environ.update(self.env)

    def __exit__(self, failure, *_):
        if self.held:
            return
        # What the screen showed when a scenario failed, for the one who reads
        # the failure: kept where QUILLMARK_E2E_ARTIFACTS names a folder.
        folder = os.environ.get("QUILLMARK_E2E_ARTIFACTS")
        if failure is not None and folder:
            try:
                os.makedirs(folder, exist_ok=True)
                path = os.path.join(folder, f"{os.getpid()}-{self.desktop.command[0]}.png")
                self.screenshot().save(path)
                print(f"the screen at the failure: {path}")
            except OSError:
                pass
        self.stop()

    def below(self):
        """Screen rows below weston's window, where the pointer can leave it:
        weston takes pointer motion only after the pointer has entered."""
        return 16 if self.desktop.command[0] == "weston" else 0

    def end_programs(self):
        """Ends the programs started in the session, newest first."""
        for process in reversed(self.processes):
            if process.poll() is None:
                _end(process)
            else:
                process.wait()
        self.processes.clear()

    def stop(self):
        self.end_programs()
        if self._parts is not None:
            self._parts.close()
            self._parts = None
        self.scratch.cleanup()
        reap_orphans()

    def end_x_server(self):
        """The X server goes away under its clients, as when it crashes."""
        self.x_server.kill()
        self.x_server.wait()

    def answers_ping(self, title, timeout=TIMEOUT):
        """Whether the program that owns the window answers the window manager's
        _NET_WM_PING within timeout seconds, as a program whose event loop runs
        does; a hung one is marked "Not Responding"."""
        window = int(wait_until(lambda: self.windows().get(title), f"the window '{title}'")[0], 16)
        return _ping(self.env["DISPLAY"], window, timeout)

    def run(self, args, check=True):
        """Runs a command on this display and returns what it printed."""
        result = subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=TIMEOUT)
        if check and result.returncode != 0:
            raise RuntimeError(f"{' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout if result.returncode == 0 else ""

    # Input, as a person gives it.

    def point_at(self, x, y):
        # A synced move to where the pointer already is waits forever.
        if self.run(["xdotool", "getmouselocation", "--shell"]).split()[:2] != [f"X={x}", f"Y={y}"]:
            self.run(["xdotool", "mousemove", "--sync", str(x), str(y)])

    def click(self, x, y):
        self.point_at(x, y)
        self.run(["xdotool", "click", "1"])

    def double_click(self, x, y):
        self.point_at(x, y)
        self.run(["xdotool", "click", "--repeat", "2", "--delay", "60", "1"])

    # What the screen shows.

    def screenshot(self):
        """The screen as the framebuffer holds it (XWD, 32 bits per pixel); of
        a server that keeps no framebuffer file, as the protocol gives it."""
        from PIL import Image
        framebuffer = os.path.join(self.scratch.name, "Xvfb_screen0")
        if not os.path.exists(framebuffer):
            shot = subprocess.run(["import", "-window", "root", "png:-"], env=self.env, capture_output=True,
                                  check=True, timeout=TIMEOUT).stdout
            return Image.open(io.BytesIO(shot)).convert("RGB")
        with open(framebuffer, "rb") as frame:
            data = frame.read()
        header = struct.unpack(">25I", data[:100])
        header_size, width, height, bytes_per_line, colours = header[0], header[4], header[5], header[12], header[19]
        start = header_size + colours * 12
        return Image.frombuffer("RGB", (width, height), data[start:start + bytes_per_line * height],
                                "raw", "BGRX", bytes_per_line, 1)

    def colour_at(self, x, y):
        return "#%02X%02X%02X" % self.screenshot().getpixel((x, y))

    def windows(self):
        """The managed windows: {title: (id, x, y, width, height)} of the frames.
        Of windows with the same title (a message box bears the main window's),
        the one mapped first."""
        found = {}
        if not self.desktop.lists_clients:
            for window, title, geometry in self._framed_windows():
                found.setdefault(title, (window,) + geometry)
            return found
        # Until the window manager lists a first client, wmctrl finds no list.
        for line in self.run(["wmctrl", "-l", "-G"], check=False).splitlines():
            fields = line.split(None, 7)
            if len(fields) == 8:
                found.setdefault(fields[7], (fields[0],) + tuple(int(v) for v in fields[2:6]))
        return found

    def _framed_windows(self):
        """The windows that the window manager framed and shows, from the
        bottom of the stack up: (id, title, (x, y, width, height)) of each,
        read from the window tree: the named children of the root's children."""
        tree = self.run(["xwininfo", "-root", "-tree"], check=False).splitlines()
        framed = []
        depth_of = lambda line: len(line) - len(line.lstrip())
        top_depth = next((depth_of(line) for line in tree if line.strip().startswith("0x")), None)
        for line in tree:
            fields = line.strip()
            if not fields.startswith("0x") or depth_of(line) <= top_depth or '"' not in fields:
                continue
            window, rest = fields.split(None, 1)
            if not rest.startswith('"'):
                continue
            title = rest[1:rest.index('":')]
            size, corner = rest.rsplit(None, 2)[-2:]
            width, height = (int(v) for v in size.split("+")[0].split("x"))
            x, y = (int(v) for v in corner.replace("-", "+-").split("+")[1:3])
            info = self.run(["xwininfo", "-id", window], check=False)
            if "IsViewable" in info and self._top_of(window) != int(window, 16):
                framed.append(("0x%08x" % int(window, 16), title, (x, y, width, height)))
        return list(reversed(framed))

    def workarea(self):
        """The part of the screen that windows are placed and maximized in: (x, y, width, height).
        A window manager that does not say (kwin_x11) leaves the whole screen."""
        output = self.run(["xprop", "-root", "_NET_WORKAREA"], check=False)
        if "=" not in output:
            return (0, 0, self.width, self.height)
        return tuple(int(v) for v in output.split("=", 1)[1].split(",")[:4])

    def _top_of(self, window):
        """The child of the root window that holds window: its frame."""
        while True:
            info = self.run(["xwininfo", "-id", window, "-tree"], check=False)
            if "Parent window id:" not in info:
                return None
            parent = info.split("Parent window id:")[1].split()[0]
            if "(the root window)" in info.split("Parent window id:")[1].splitlines()[0]:
                return int(window, 16)
            window = parent

    def stacking(self):
        """The titles of the managed windows, from the bottom of the stack to the top,
        as the X server stacks their frames (not every window manager keeps
        _NET_CLIENT_LIST_STACKING up to date: icewm does not)."""
        titles = {window[0]: title for title, window in self.windows().items()}
        return [titles[window] for window in self.stacked(list(titles))]

    def stacked(self, windows):
        """The given windows (ids as wmctrl gives them) from the bottom of the
        stack to the top, as the X server stacks their frames."""
        tree = self.run(["xwininfo", "-root", "-children"], check=False)
        # The root's children, listed from the top of the stack down.
        order = [int(line.split()[0], 16) for line in tree.splitlines() if line.strip().startswith("0x")]
        frames = {self._top_of(window): window for window in windows}
        return [frames[frame] for frame in reversed(order) if frame in frames]

    def frame_extents(self, window):
        """The frame around a window by its id: (left, right, top, bottom)."""
        if not self.desktop.lists_clients:
            x, y, width, height = self.geometry_of(window)
            frame = self.run(["xwininfo", "-id", hex(self._top_of(window))], check=False)
            value = lambda label: int(frame.split(label)[1].split()[0])
            left, top = x - value("Absolute upper-left X:"), y - value("Absolute upper-left Y:")
            return (left, value("Width:") - width - left, top, value("Height:") - height - top)
        extents = self.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], check=False)
        if "=" not in extents:
            return (0, 0, 0, 0)
        return tuple(int(v) for v in extents.split("=")[1].split(","))

    def windows_titled(self, title):
        """The ids of every managed window with that title, first mapped first."""
        if not self.desktop.lists_clients:
            return [window for window, shown, _ in self._framed_windows() if shown == title]
        return [line.split(None, 7)[0] for line in self.run(["wmctrl", "-l"], check=False).splitlines()
                if len(line.split(None, 3)) == 4 and line.split(None, 3)[3] == title]

    def geometry_of(self, window):
        """The client area of a window by its id, as the X server has it."""
        info = self.run(["xwininfo", "-id", window])
        value = lambda label: int(info.split(label)[1].split()[0])
        return (value("Absolute upper-left X:"), value("Absolute upper-left Y:"), value("Width:"), value("Height:"))

    def client_geometry(self, title):
        """The client area of a window, without its frame: (x, y, width, height)."""
        # wmctrl reads an empty list now and then while windows come and go.
        return self.geometry_of(wait_until(lambda: self.windows().get(title), f"the window '{title}'")[0])

    def frame_geometry(self, title):
        """The window with the frame that the window manager put around it."""
        return self.frame_geometry_of(wait_until(lambda: self.windows().get(title), f"the window '{title}'")[0])

    def frame_geometry_of(self, window):
        """The same of a window by its id."""
        x, y, width, height = self.geometry_of(window)
        # A window manager that publishes no frame (cwm, bspwm) draws at most
        # a border, outside the client area.
        left, right, top, bottom = self.frame_extents(window)
        return (x - left, y - top, width + left + right, height + top + bottom)

    def requested_place(self, title):
        """Where the program asked for its window, with its size, as it mapped it
        (WM_NORMAL_HINTS): (x, y), or None where it asked for no place."""
        hints = self.run(["xprop", "-id", self.windows()[title][0], "WM_NORMAL_HINTS"], check=False)
        for line in hints.splitlines():
            if "specified location:" in line:
                x, y = line.split(":", 1)[1].split(",")
                return (int(x), int(y))
        return None

    def close_window(self, title):
        """Closes a window as its close box does."""
        self.run(["wmctrl", "-i", "-c", self.windows()[title][0]])

    def move_window(self, title, x, y):
        """Moves a window through the window manager, as a user's drag does."""
        self.run(["wmctrl", "-i", "-r", self.windows()[title][0], "-e", f"0,{x},{y},-1,-1"])

    def launch(self, args, folder, extra_env=None):
        """Starts a program in the session; a value of None in extra_env
        leaves that variable out."""
        env = dict(self.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        for key, value in (extra_env or {}).items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        process = subprocess.Popen(ENDS_WITH_US + args, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.processes.append(process)
        return process


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


def _ping(display_name, window, timeout):
    """Sends _NET_WM_PING to window as a window manager does and waits for the
    program's answer, which comes back to the root window."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_Event)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Event)]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())
    if not display:
        raise RuntimeError(f"cannot open the display {display_name}")
    try:
        root = x11.XDefaultRootWindow(display)
        protocols = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        ping = x11.XInternAtom(display, b"_NET_WM_PING", 0)
        # The answer goes to the root window for clients that watch its
        # structure (the toolkit's) or its children's (the specification's).
        structure_notify, substructure_notify = 1 << 17, 1 << 19
        x11.XSelectInput(display, root, structure_notify | substructure_notify)
        stamp = int(time.monotonic() * 1000) & 0x7FFFFFFF
        event = _Event()
        event.client.type = 33  # ClientMessage
        event.client.window = window
        event.client.message_type = protocols
        event.client.format = 32
        event.client.data[0] = ping
        event.client.data[1] = stamp
        event.client.data[2] = window
        x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        x11.XFlush(display)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            while x11.XPending(display):
                answer = _Event()
                x11.XNextEvent(display, ctypes.byref(answer))
                client = answer.client
                if (answer.type == 33 and client.message_type == protocols and client.data[0] == ping
                        and client.data[1] == stamp and client.data[2] == window):
                    return True
            time.sleep(0.05)
        return False
    finally:
        x11.XCloseDisplay(display)


class Accessible:
    """An application's accessibility tree, read as a screen reader does."""

    def __init__(self, application_name):
        import pyatspi  # after the session's buses are in the environment
        self.pyatspi = pyatspi
        desktop = pyatspi.Registry.getDesktop(0)
        self.app = wait_until(lambda: next((a for a in desktop if a and a.name == application_name), None),
                              "the application on the accessibility bus")

    # Roles whose children are a list's content (the folder list can hold
    # thousands of folders): searches for controls and windows pass them by.
    CONTENT = ("list", "list box", "tree", "tree table", "table")

    @staticmethod
    def children(node):
        """The children of node; none once the object is gone (a window
        that closed meanwhile reports a negative count)."""
        found = []
        for index in range(max(node.childCount, 0)):
            child = node.getChildAtIndex(index)
            if child is not None:
                found.append(child)
        return found

    def descendants(self, root=None):
        """Every object under root, depth first, without the content of lists."""
        pending = self.children(root or self.app)[::-1]
        while pending:
            node = pending.pop()
            yield node
            if node.getRoleName() not in self.CONTENT:
                pending.extend(self.children(node)[::-1])

    def find(self, name, role=None, root=None):
        """The first object of that name (and role) under root, or None."""
        wanted = getattr(self.pyatspi, "ROLE_" + role.upper().replace(" ", "_")) if role else None
        return next((a for a in self.descendants(root) if a.name == name and (wanted is None or a.getRole() == wanted)),
                    None)

    def wait_for(self, name, role=None, root=None):
        return wait_until(lambda: self.find(name, role, root), f"{role or 'object'} '{name}'")

    def extents(self, accessible):
        box = accessible.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return (box.x, box.y, box.width, box.height)

    def centre(self, accessible):
        x, y, width, height = self.extents(accessible)
        return (x + width // 2, y + height // 2)

    def has_state(self, accessible, state):
        return accessible.getState().contains(getattr(self.pyatspi, "STATE_" + state.upper()))

    def unnamed(self, root):
        """The shown controls under root whose name is empty or their container's
        (a frame may repeat its window's caption); the items inside lists, trees
        and drop-downs are their content."""
        found = []
        for child in root:
            if child is None or not self.has_state(child, "showing"):
                continue
            if not child.name or (child.name == root.name and child.getRoleName() != "panel"):
                found.append(f"{child.getRoleName()} {child.name!r} in {root.name!r}")
            if child.getRoleName() not in ("list", "tree", "table", "combo box"):
                found.extend(self.unnamed(child))
        return found

    def lines(self, accessible):
        return [accessible.getChildAtIndex(i).name for i in range(accessible.childCount)]

    def dump(self, root=None, depth=0, out=None):
        """The tree as text: role, name and, for a list, its lines."""
        out = [] if out is None else out
        node = root or self.app
        out.append("  " * depth + f"{node.getRoleName()}: {node.name!r}")
        if node.getRoleName() in ("list", "list box"):
            return out
        for child in node:
            if child is not None:
                self.dump(child, depth + 1, out)
        return out


class ReaderBusy(Unavailable):
    """A screen reader that this run did not start is running already."""


class ScreenReader:
    """The orca screen reader in a session, its speech written to a file.

    Speech goes through speech-dispatcher's generic module, which runs a
    command for every message instead of a synthesizer; the command appends
    the message's text as a line to the file. Orca and speech-dispatcher read
    their settings from a home folder of their own, so nothing of the user's
    is read or changed.
    """

    def __init__(self, session):
        self.session = session
        self.home = os.path.join(session.scratch.name, "reader-home")
        self.spoken = os.path.join(self.home, "spoken.txt")

    # Orca runs once per user: a second one refuses to start, and one started
    # to replace the first kills it. Scenarios here take turns through this
    # lock and never replace a reader they did not start.
    LOCK = os.path.join(tempfile.gettempdir(), "quillmark-screen-reader.lock")

    def other_readers(self):
        found = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True, text=True)
        return found.stdout.split()

    def start(self):
        self.lock = open(self.LOCK, "a")
        wait_until(lambda: self._try_lock(), "another scenario's screen reader to end", timeout=180)
        if self.other_readers():
            raise ReaderBusy(f"orca runs already for this user (pids {' '.join(self.other_readers())})")
        config = os.path.join(self.home, ".config")
        modules = os.path.join(config, "speech-dispatcher", "modules")
        os.makedirs(modules)
        open(self.spoken, "w").close()
        with open(os.path.join(config, "speech-dispatcher", "speechd.conf"), "w") as conf:
            # No sound card here: the module's audio goes to ALSA's null device.
            conf.write('AddModule "file" "sd_generic" "file.conf"\n'
                       'DefaultModule file\n'
                       'LanguageDefaultModule "en" "file"\n'
                       'AudioOutputMethod "alsa"\n'
                       'AudioALSADevice "null"\n')
        with open(os.path.join(modules, "file.conf"), "w") as conf:
            conf.write(f"GenericExecuteSynth \"printf '%s\\\\n' \\'$DATA\\' >> {self.spoken}\"\n"
                       'AddVoice "en" "MALE1" "file"\n'
                       'GenericLanguage "en" "en" "utf-8"\n')
        env = dict(self.session.env, HOME=self.home, XDG_CONFIG_HOME=config,
                   XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"))
        self.session.processes.append(subprocess.Popen(ENDS_WITH_US + ["orca"], env=env, stdin=subprocess.DEVNULL,
                                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        # Orca says so once its speech works.
        self.wait_for_speech(0, ["Screen reader on"], timeout=60)
        return self

    def _try_lock(self):
        try:
            fcntl.flock(self.lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return True
        except BlockingIOError:
            return False

    def position(self):
        """Where the speech said from now on begins."""
        with open(self.spoken) as spoken:
            return len(spoken.read())

    def said_since(self, position):
        with open(self.spoken) as spoken:
            return spoken.read()[position:]

    def wait_for_speech(self, position, phrases, timeout=TIMEOUT):
        """Waits until everything said since position holds every phrase;
        returns what was said."""
        try:
            wait_until(lambda: all(phrase in self.said_since(position) for phrase in phrases),
                       "the screen reader to say " + ", ".join(repr(p) for p in phrases), timeout)
        except TimedOut as error:
            raise TimedOut(f"{error}; it said:\n{self.said_since(position)}") from None
        return self.said_since(position)
