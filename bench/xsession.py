"""A private X session for measuring the viewer from outside: Xvfb on a display
it picks itself, with its framebuffer in a file that is read as it changes, a
session bus and a window manager, as a person's desktop would have them."""

import mmap
import os
import shutil
import struct
import subprocess
import tempfile
import time

SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 1024


class XSession:
    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="quillmark-x-")
        self.processes = []
        self.env = dict(os.environ)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env["QT_QPA_PLATFORM"] = "xcb"
        self.env["XDG_RUNTIME_DIR"] = self.folder
        os.chmod(self.folder, 0o700)

    def __enter__(self):
        try:
            self._start_server()
            self._start_bus()
            self._start_window_manager()
            self._map_framebuffer()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if getattr(self, "bus_pid", None):
            try:
                os.kill(self.bus_pid, 15)
            except ProcessLookupError:
                pass
        shutil.rmtree(self.folder, ignore_errors=True)

    def _start_server(self):
        # -displayfd lets the server take the first free display, so that this
        # session never meets another one on the same machine.
        read_end, write_end = os.pipe()
        server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24", "-fbdir", self.folder,
             "-nolisten", "tcp", "-br"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(server)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number

    def _start_bus(self):
        self.bus_pid = None
        if not shutil.which("dbus-launch"):
            return
        output = subprocess.run(["dbus-launch", "--sh-syntax"], env=self.env, capture_output=True,
                                text=True, check=True).stdout
        for line in output.splitlines():
            if line.startswith("DBUS_SESSION_BUS_ADDRESS="):
                self.env["DBUS_SESSION_BUS_ADDRESS"] = line.split("=", 1)[1].rstrip(";").strip("'")
            elif line.startswith("DBUS_SESSION_BUS_PID="):
                self.bus_pid = int(line.split("=", 1)[1].rstrip(";"))

    def _start_window_manager(self):
        manager = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.processes.append(manager)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                   capture_output=True, text=True)
            if "window id" in probe.stdout:
                return
            time.sleep(0.05)
        raise RuntimeError("openbox did not start")

    def _map_framebuffer(self):
        path = os.path.join(self.folder, "Xvfb_screen0")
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
