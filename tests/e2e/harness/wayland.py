"""A headless Wayland compositor (sway) for the tests that must also hold under Wayland, and what
the tests read of it: the window tree (app_id, title, process id), closing a window, screenshots.

sway refuses to run as root: it checks that it cannot get root back after starting. So it runs as
a user of its own, a user id that /etc/passwd does not list:
- run as the real root (the plain mount namespace), setpriv switches to that id;
- inside the run's user namespace only root is mapped, so sway gets a nested user namespace where
  that id stands for our root; root is then not mapped there at all.
Either way its runtime folder is a 0700 folder it owns, and the client, still root, reaches the
display through WAYLAND_DISPLAY set to the socket's absolute path.

The compositor writes its own log; its warnings (no seat devices, no input: the headless
backend has none) never reach a client's standard error, which is what the tests check."""

import json
import os
import pwd
import shutil
import subprocess
import tempfile
from pathlib import Path

from .procs import DEFAULT_TIMEOUT, Process, WaitTimeout, wait_until

TOOL_PATH = "/usr/local/bin:/usr/bin:/bin"
# The first of these ids that /etc/passwd does not name runs the compositor.
COMPOSITOR_IDS = range(61000, 61100)

# No bar, no wallpaper program, no key bindings: one output and the windows.
SWAY_CONFIG = """output * resolution {width}x{height} position 0 0
default_border none
focus_follows_mouse no
xwayland disable
"""


def missing_tools():
    """The programs the Wayland tests need that are not installed."""
    return [tool for tool in ("sway", "swaymsg", "grim") if shutil.which(tool) is None]


def _unlisted_id():
    for candidate in COMPOSITOR_IDS:
        try:
            pwd.getpwuid(candidate)
        except KeyError:
            return candidate
    raise AssertionError(f"every user id in {COMPOSITOR_IDS} is taken")


def _in_initial_user_namespace():
    # The initial namespace maps every id to itself.
    first = Path("/proc/self/uid_map").read_text().split()
    return first[:3] == ["0", "0", "4294967295"]


class Sway:
    """Headless sway, one output of the given size, as a user of its own."""

    def __init__(self, log_dir, width=1920, height=1080):
        self.uid = _unlisted_id()
        # Under /tmp, not the test's folder: that is root's alone, and the compositor's user must
        # be able to reach its own files.
        self.root = Path(tempfile.mkdtemp(prefix="orvane-sway-"))
        self.runtime_dir = self.root / "runtime"
        home = self.root / "home"
        config = self.root / "config"
        self.runtime_dir.mkdir(mode=0o700)
        home.mkdir(mode=0o700)
        config.write_text(SWAY_CONFIG.format(width=width, height=height))
        self.ipc_socket = self.runtime_dir / "sway-ipc.sock"

        if _in_initial_user_namespace():
            for path in (self.root, self.runtime_dir, home, config):
                os.chown(path, self.uid, self.uid)
            as_user = ["setpriv", f"--reuid={self.uid}", f"--regid={self.uid}", "--clear-groups",
                       "--"]
        else:
            # Our root becomes self.uid in a namespace of its own; what we own, it owns.
            as_user = ["unshare", "--user", f"--map-user={self.uid}", f"--map-group={self.uid}",
                       "--"]
        env = {
            "HOME": str(home), "XDG_RUNTIME_DIR": str(self.runtime_dir),
            "XDG_CONFIG_HOME": str(home / ".config"), "PATH": TOOL_PATH, "LANG": "C.UTF-8",
            "SWAYSOCK": str(self.ipc_socket), "DBUS_SESSION_BUS_ADDRESS": "disabled:",
            "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1",
            "WLR_HEADLESS_OUTPUTS": "1",
        }
        self.log = Path(log_dir) / "sway.log"
        with self.log.open("wb") as log:
            self.process = Process("sway", [*as_user, "sway", "--config", str(config)],
                                   env=env, stdout=log, stderr=log)
        try:
            self.socket = wait_until(self._ready, what="sway to open its display and its IPC")
        except WaitTimeout as error:
            self.stop()
            raise WaitTimeout(f"{error}; sway's log:\n{self._log_tail()}") from None

    def _ready(self):
        if not self.process.running():
            raise AssertionError(f"sway ended with {self.process.returncode}; its log:\n"
                                 f"{self._log_tail()}")
        sockets = [p for p in self.runtime_dir.glob("wayland-*") if p.suffix != ".lock"]
        if not sockets or not self.ipc_socket.exists():
            return None
        if self._swaymsg("-t", "get_version").returncode != 0:
            return None
        return sockets[0]

    def _log_tail(self):
        return self.log.read_text(errors="replace")[-3000:] if self.log.exists() else ""

    def _swaymsg(self, *args):
        return subprocess.run(["swaymsg", "--socket", str(self.ipc_socket), *args],
                              env={"PATH": TOOL_PATH}, capture_output=True, text=True,
                              timeout=DEFAULT_TIMEOUT)

    def command(self, text):
        result = self._swaymsg("--raw", text)
        assert result.returncode == 0, f"swaymsg {text!r} failed: {result.stdout}{result.stderr}"
        return json.loads(result.stdout)

    def client_env(self):
        """What a client needs to reach this compositor and no other display."""
        return {"WAYLAND_DISPLAY": str(self.socket), "GDK_BACKEND": "wayland", "DISPLAY": None}

    def windows(self):
        """Every window of the tree: {'pid', 'app_id', 'name', 'rect', 'visible', ...}."""
        result = self._swaymsg("--raw", "-t", "get_tree")
        assert result.returncode == 0, f"swaymsg get_tree failed: {result.stderr}"
        found = []

        def walk(node):
            if node.get("pid") is not None and node.get("type") in ("con", "floating_con"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(json.loads(result.stdout))
        return found

    def client_windows(self, pid):
        return [node for node in self.windows() if node["pid"] == pid]

    def wait_for_window(self, client, timeout=DEFAULT_TIMEOUT):
        """The one window of the client, once it is mapped and has its title."""
        def mapped():
            if not client.running():
                raise AssertionError(f"the client exited with {client.process.returncode}; "
                                     f"its standard error:\n{client.stderr}")
            return [n for n in self.client_windows(client.pid) if n.get("visible") and n["name"]]

        windows = wait_until(mapped, timeout, what=f"a window of process {client.pid} in sway")
        assert len(windows) == 1, f"process {client.pid} shows {len(windows)} windows"
        return windows[0]

    def close(self, pid):
        """Asks the window of process pid to close, as the compositor's kill binding does."""
        self.command(f"[pid={pid}] kill")

    def screenshot(self, path, rect=None):
        """A PNG of the output, or of rect ({'x', 'y', 'width', 'height'}) on it."""
        argv = ["grim"]
        if rect:
            argv += ["-g", f"{rect['x']},{rect['y']} {rect['width']}x{rect['height']}"]
        argv.append(str(path))
        result = subprocess.run(argv, env={"PATH": TOOL_PATH, "WAYLAND_DISPLAY": str(self.socket)},
                                capture_output=True, text=True, timeout=DEFAULT_TIMEOUT)
        assert result.returncode == 0, f"grim failed: {result.stderr}"
        return Path(path)

    def stop(self):
        self.process.stop()
        # The log stays with the test; the compositor's folder goes.
        shutil.rmtree(self.root, ignore_errors=True)
