"""X servers, a window manager, and what the tests read of windows."""

import os
import re
import subprocess
import sys
import time
from dataclasses import dataclass
from pathlib import Path

from . import xlib
from .procs import DEFAULT_TIMEOUT, Process, WaitTimeout, read_line, wait_until

TOOL_PATH = "/usr/local/bin:/usr/bin:/bin"


class Xvfb:
    """A virtual X server on the first free display number, with one screen of the given size."""

    def __init__(self, width, height, log_dir):
        self.width, self.height = width, height
        self.log = Path(log_dir) / f"xvfb-{width}x{height}.log"
        read_end, write_end = os.pipe()
        try:
            with self.log.open("wb") as log:
                self.process = Process(
                    "Xvfb",
                    ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                     f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"],
                    stdout=log, stderr=log, pass_fds=(write_end,))
        finally:
            os.close(write_end)
        try:
            self.name = ":" + read_line(read_end, DEFAULT_TIMEOUT, "Xvfb's display number")
        except WaitTimeout:
            self.process.stop()
            raise
        finally:
            os.close(read_end)

    def stop(self):
        self.process.stop()


OPENBOX_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>{top}</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <desktops><number>1</number></desktops>
  <focus><focusNew>yes</focusNew></focus>
</openbox_config>
"""


class Openbox:
    """The openbox window manager on a display: real decorations, size constraints enforced, and
    a work area that leaves top_margin pixels free at the top, as a panel would."""

    def __init__(self, display, work_dir, top_margin=0):
        self.display = display
        home = Path(work_dir) / "openbox"
        home.mkdir(parents=True, exist_ok=True)
        config = home / "rc.xml"
        config.write_text(OPENBOX_CONFIG.format(top=top_margin))
        self.log = home / "openbox.log"
        env = {"DISPLAY": display, "HOME": str(home), "PATH": TOOL_PATH,
               "XDG_CONFIG_HOME": str(home / "config"), "XDG_CACHE_HOME": str(home / "cache"),
               "DBUS_SESSION_BUS_ADDRESS": "disabled:", "LANG": "C.UTF-8"}
        with self.log.open("wb") as log:
            self.process = Process("openbox", ["openbox", "--config-file", config, "--sm-disable"],
                                   env=env, stdout=log, stderr=log)
        try:
            wait_until(lambda: xlib.get_property(display, 0, "_NET_SUPPORTING_WM_CHECK")
                       and work_area(display), what="openbox to manage the screen")
        except WaitTimeout:
            self.process.stop()
            raise

    def stop(self):
        self.process.stop()


@dataclass(frozen=True)
class Geometry:
    x: int
    y: int
    width: int
    height: int


def _tool(display, *argv):
    result = subprocess.run(argv, env={"DISPLAY": display, "PATH": TOOL_PATH},
                            capture_output=True, text=True, timeout=DEFAULT_TIMEOUT)
    return result.returncode, result.stdout


def client_windows(display, pid):
    """The mapped top-level client windows whose _NET_WM_PID is pid."""
    status, out = _tool(display, "xdotool", "search", "--onlyvisible", "--pid", str(pid))
    return [int(line) for line in out.split()] if status == 0 else []


def wait_for_window(display, pid, timeout=DEFAULT_TIMEOUT):
    """The one visible window of process pid, once it is mapped."""
    windows = wait_until(lambda: client_windows(display, pid), timeout,
                         what=f"a window of process {pid} on {display}")
    assert len(windows) == 1, f"process {pid} shows {len(windows)} windows, expected one"
    return windows[0]


def geometry(display, window):
    """Position of the window's inside on the screen and its inner size, in X (physical)
    pixels."""
    status, out = _tool(display, "xwininfo", "-id", str(window))
    if status != 0:
        raise xlib.XError(f"xwininfo failed for window {window:#x}")
    fields = dict(re.findall(r"^\s*(Absolute upper-left [XY]|Width|Height):\s*(-?\d+)", out, re.M))
    return Geometry(int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
                    int(fields["Width"]), int(fields["Height"]))


def stable_geometry(display, window, settle=0.5, timeout=DEFAULT_TIMEOUT):
    """The geometry once it has stopped changing for settle seconds (placement, window-manager
    reparenting and constraints all land a little after the window is mapped)."""
    last, since = geometry(display, window), time.monotonic()
    deadline = time.monotonic() + timeout
    while time.monotonic() - since < settle:
        if time.monotonic() > deadline:
            raise WaitTimeout(f"window {window:#x} kept moving for {timeout:g} s (last {last})")
        time.sleep(0.1)
        current = geometry(display, window)
        if current != last:
            last, since = current, time.monotonic()
    return last


def frame_extents(display, window):
    """(left, right, top, bottom) of the window manager's frame; zeros without one."""
    prop = xlib.get_property(display, window, "_NET_FRAME_EXTENTS")
    return tuple(prop[2]) if prop else (0, 0, 0, 0)


def outer_position(display, window):
    """Where the window manager's frame (or the window itself, without one) starts."""
    inner = geometry(display, window)
    left, _right, top, _bottom = frame_extents(display, window)
    return inner.x - left, inner.y - top


def work_area(display):
    """The window manager's work area of the first desktop as (x, y, width, height), or None."""
    prop = xlib.get_property(display, 0, "_NET_WORKAREA")
    return tuple(prop[2][:4]) if prop and len(prop[2]) >= 4 else None


def title(display, window):
    """The window's title as the window manager shows it (_NET_WM_NAME, UTF-8)."""
    prop = xlib.get_property(display, window, "_NET_WM_NAME")
    return prop[2].decode("utf-8") if prop else None


def legacy_title(display, window):
    """WM_NAME, which GTK also sets (Latin-1 or compound text for the non-ASCII letters)."""
    prop = xlib.get_property(display, window, "WM_NAME")
    return prop[2] if prop else None


def minimum_size(display, window):
    """The minimum size of the window's WM_NORMAL_HINTS, or None when it sets none."""
    prop = xlib.get_property(display, window, "WM_NORMAL_HINTS")
    if not prop:
        return None
    hints = prop[2]
    p_min_size = 1 << 4
    return (hints[5], hints[6]) if hints[0] & p_min_size else None


def protocols(display, window):
    prop = xlib.get_property(display, window, "WM_PROTOCOLS")
    return prop[2] if prop else []


def request_size(display, window, width, height):
    """Asks for a new inner size the way a client does (the window manager, if any, applies the
    window's size constraints)."""
    status, _ = _tool(display, "xdotool", "windowsize", str(window), str(width), str(height))
    assert status == 0, f"xdotool windowsize failed for window {window:#x}"


def click(display, window, x, y, button=1, modifiers=()):
    """Moves the pointer to (x, y) inside the window and clicks there with the button, holding
    the modifier keys (xdotool's names: ctrl, shift, alt, super) as a user would."""
    argv = ["xdotool", "mousemove", "--window", str(window), str(x), str(y)]
    for key in modifiers:
        argv += ["keydown", key]
    argv += ["click", str(button)]
    for key in reversed(modifiers):
        argv += ["keyup", key]
    status, _ = _tool(display, *argv)
    assert status == 0, f"xdotool could not click in window {window:#x}"


def close(display, window):
    """Closes the window as a window manager does: WM_DELETE_WINDOW, never a destroy or kill."""
    assert "WM_DELETE_WINDOW" in protocols(display, window), \
        f"window {window:#x} does not list WM_DELETE_WINDOW in WM_PROTOCOLS"
    xlib.send_delete_window(display, window)


# Run in a process of its own: a GDK connection in the test process would outlive the display
# and take the test runner down with it when the X server ends.
SCREENSHOT_SOURCE = """
import sys
import gi
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk
x, y, width, height = (int(v) for v in sys.argv[1:5])
Gdk.init([])
pixbuf = Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), x, y, width, height)
if pixbuf is None:
    sys.exit("nothing to read at that place of the screen")
pixbuf.savev(sys.argv[5], "png", [], [])
"""


def screenshot(display, window, path):
    """Saves what the screen shows of the window's inside (as geometry() gives it) as a PNG."""
    place = geometry(display, window)
    result = subprocess.run(
        [sys.executable, "-c", SCREENSHOT_SOURCE, str(place.x), str(place.y), str(place.width),
         str(place.height), str(path)],
        env={"DISPLAY": display, "PATH": TOOL_PATH, "NO_AT_BRIDGE": "1",
             "DBUS_SESSION_BUS_ADDRESS": "disabled:", "LANG": "C.UTF-8"},
        capture_output=True, text=True, timeout=DEFAULT_TIMEOUT)
    assert result.returncode == 0, f"screenshot of window {window:#x} failed: {result.stderr}"
    return Path(path)

