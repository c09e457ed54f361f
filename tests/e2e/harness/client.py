"""Running the client executable as a fresh user would, and checking what it leaves behind."""

import hashlib
import json
import os
import re
import signal
import time
from dataclasses import dataclass
from pathlib import Path

from . import display as x
from .procs import DEFAULT_TIMEOUT, Process, WaitTimeout, descendants, group_members

APP_ID = "fr.orvane.rorivedavu"
WINDOW_TITLE = "Orvane Curulix : Rizedadodo Française"
GAME_ADDRESS = "https://game.orvane.test/launcher.php?client=native"
FAKE_LAUNCHERS = ("xdg-open", "gio", "gnome-open", "kde-open", "powershell.exe")

# Lines that must never appear on the client's standard error: GLib/GTK criticals and warnings
# (with or without a log domain), GLib errors, and any sanitizer report.
BAD_STDERR = re.compile(
    r"\b(CRITICAL|WARNING|ERROR) \*\*"
    r"|(ERROR|WARNING): (Address|Leak|Thread|Memory|UndefinedBehavior)Sanitizer"
    r"|SUMMARY: \w+Sanitizer"
    r"|runtime error:")

# Not ours: two instances share the web data directory by design, and the engine's network
# processes may then race on its HSTS database, which libsoup reports and recovers from.
ENGINE_NOISE = re.compile(
    r"libsoup-WARNING \*\*: .*Failed to execute query: "
    r"(database is locked|no such table: soup_hsts_policies)")

# Handed through to the client when set, so that a sanitizer build can be tested the same way.
PASS_THROUGH = ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS")

FAKE_LAUNCHER_SOURCE = """#!/usr/bin/python3
# Stands in for a desktop launcher program: records how it was called and how it was started
# (its process ids, where its standard streams lead, its file-creation mask), then opens nothing.
import json, os, sys
def stream(fd):
    try:
        return os.readlink(f"/proc/self/fd/{{fd}}")
    except OSError:
        return None
with open({record!r}, "a", encoding="utf-8") as record:
    record.write(json.dumps({{"program": os.path.basename(sys.argv[0]), "args": sys.argv[1:],
                             "pid": os.getpid(), "ppid": os.getppid(), "pgid": os.getpgid(0),
                             "sid": os.getsid(0), "streams": [stream(0), stream(1), stream(2)],
                             "umask": os.umask(0o077)}})
                 + "\\n")
"""


@dataclass
class UserDirs:
    """A user's home, XDG directories and working directory, all new and empty."""

    root: Path

    def __post_init__(self):
        self.root = Path(self.root)
        self.home = self.root / "home"
        self.data_home = self.home / ".local" / "share"
        self.config_home = self.home / ".config"
        self.cache_home = self.home / ".cache"
        # A socket's path is limited to 107 bytes, and the libraries put theirs in the runtime
        # folder (the accessibility bridge's, for one): a short folder of /tmp (the run's or its
        # worker's own), named after the user's root so that every UserDirs of it agrees.
        name = hashlib.sha1(str(self.root).encode()).hexdigest()[:12]
        self.runtime_dir = Path("/tmp") / f"run.{name}"
        self.cwd = self.root / "cwd"
        self.fake_bin = self.root / "fake-bin"
        self.launch_record = self.root / "launches.jsonl"
        for folder in (self.home, self.config_home, self.cache_home, self.cwd, self.fake_bin):
            folder.mkdir(parents=True, exist_ok=True)
        # Left absent on purpose: the client must create its data folder with missing parents.
        self.runtime_dir.mkdir(mode=0o700, exist_ok=True)
        for name in FAKE_LAUNCHERS:
            program = self.fake_bin / name
            program.write_text(FAKE_LAUNCHER_SOURCE.format(record=str(self.launch_record)))
            program.chmod(0o755)

    @property
    def default_web_data_dir(self):
        return self.home / ".local" / "share" / APP_ID

    def env(self):
        return {
            "HOME": str(self.home),
            "XDG_DATA_HOME": str(self.data_home),
            "XDG_CONFIG_HOME": str(self.config_home),
            "XDG_CACHE_HOME": str(self.cache_home),
            "XDG_RUNTIME_DIR": str(self.runtime_dir),
            "PATH": f"{self.fake_bin}:/usr/local/bin:/usr/bin:/bin",
        }

    def launches(self):
        """What the fake launcher programs were asked to open, in order."""
        if not self.launch_record.exists():
            return []
        return [json.loads(line) for line in self.launch_record.read_text().splitlines()]


class Client:
    """One run of the client executable. Standard output and error go to files of the test."""

    def __init__(self, executable, args, env, cwd, log_dir, display, label):
        self.display = display  # the display's name, or None
        self.label = label
        self.stdout_path = Path(log_dir) / f"{label}.stdout"
        self.stderr_path = Path(log_dir) / f"{label}.stderr"
        with self.stdout_path.open("wb") as out, self.stderr_path.open("wb") as err:
            self.process = Process(f"client {label}", [executable, *args], env=env, cwd=cwd,
                                   stdout=out, stderr=err)
        self.pid = self.process.pid
        self.killed_on_purpose = False
        self.tolerated = []  # patterns of standard error lines a test expects from the engine

    def tolerate(self, pattern):
        """Lets standard error lines matching `pattern` pass the end-of-run check."""
        self.tolerated.append(re.compile(pattern))

    def kill(self):
        """Ends the client and every process it started (the web engine's network and web
        processes too, wherever their process group) at the same instant, as an out-of-memory
        killer or a power cut would: all are stopped first, then killed, so none finishes a
        write after the others are gone."""
        self.killed_on_purpose = True
        tree = descendants(self.pid) | set(group_members(self.pid)) | {self.pid}
        for sig in (signal.SIGSTOP, signal.SIGKILL):
            for pid in tree:
                try:
                    os.kill(pid, sig)
                except ProcessLookupError:
                    pass
        return self.wait()

    @property
    def stdout(self):
        return self.stdout_path.read_text(errors="replace")

    @property
    def stderr(self):
        return self.stderr_path.read_text(errors="replace")

    def running(self):
        return self.process.running()

    def wait(self, timeout=DEFAULT_TIMEOUT):
        """The exit status, once the client has ended."""
        try:
            return self.process.wait(timeout)
        except WaitTimeout as error:
            raise WaitTimeout(f"{error}; its standard error so far:\n{self.stderr}") from None

    def window(self, timeout=DEFAULT_TIMEOUT):
        assert self.display, "this client runs without a display"
        try:
            return x.wait_for_window(self.display, self.pid, timeout)
        except WaitTimeout as error:
            state = "running" if self.running() else f"exited with {self.process.returncode}"
            raise WaitTimeout(f"{error} (client {state}); its standard error:\n{self.stderr}") \
                from None

    def close_window(self):
        """Closes the client's window as the user would, through the window manager protocol."""
        x.close(self.display, self.window())

    def bad_stderr_lines(self):
        return [line for line in self.stderr.splitlines()
                if BAD_STDERR.search(line) and not ENGINE_NOISE.search(line)
                and not any(pattern.search(line) for pattern in self.tolerated)]

    def finish(self, linger=10.0):
        """Ends whatever is left of this run and returns the problems found: output on standard
        output, warnings on standard error, helper processes that outlived the client."""
        problems = []
        status = self.process.returncode
        if status is not None and status < 0 and not self.killed_on_purpose:
            problems.append(f"{self.label}: killed by signal {-status}; standard error:\n"
                            f"{self.stderr[-3000:]}")
        if self.running():
            self.process.stop()
        else:
            # The engine's helper processes end by themselves once their parent is gone.
            deadline = time.monotonic() + linger
            while group_members(self.pid) and time.monotonic() < deadline:
                time.sleep(0.1)
            left = group_members(self.pid)
            if left:
                names = [_command_line(pid) for pid in left]
                self.process.stop()
                problems.append(f"{self.label}: processes outlived the client by {linger:g} s"
                                f" and were killed: {names}")
        if self.stdout:
            problems.append(f"{self.label}: wrote to standard output: {self.stdout[:500]!r}")
        bad = self.bad_stderr_lines()
        if bad:
            problems.append(f"{self.label}: warnings on standard error:\n  " + "\n  ".join(bad))
        return problems


def _command_line(pid):
    try:
        raw = Path(f"/proc/{pid}/cmdline").read_bytes()
    except OSError:
        return str(pid)
    return f"{pid} " + raw.replace(b"\0", b" ").decode(errors="replace").strip()


def client_env(user, display=None, bus_address=None, extra=None):
    """The whole environment of a client run: nothing is inherited from the test runner."""
    env = user.env()
    env.update({
        "LANG": "C.UTF-8",
        # No bus unless the test brings its own: nothing may be autolaunched and left behind.
        "DBUS_SESSION_BUS_ADDRESS": bus_address or "disabled:",
        # GTK's accessibility bridge would look for a bus of its own; it is not what we test.
        "NO_AT_BRIDGE": "1",
    })
    if display:
        env["DISPLAY"] = display
    if os.geteuid() == 0:
        # The web engine's sandbox cannot run as root in a container; the harness alone sets this.
        env["WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"] = "1"
    for name in PASS_THROUGH:
        if name in os.environ:
            env[name] = os.environ[name]
    for name, value in (extra or {}).items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    return env
