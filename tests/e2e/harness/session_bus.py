"""A private D-Bus session bus, and the stand-ins for desktop services that live on it: the
settings portal and a notification server."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from .procs import DEFAULT_TIMEOUT, Process, WaitTimeout, read_line, wait_until

# No service directories: nothing is ever started by bus activation, so nothing can outlive the
# test (dconf, the accessibility bus and their like would otherwise be started and left behind).
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={socket_dir}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class SessionBus:
    def __init__(self, work_dir):
        root = Path(work_dir) / "session-bus"
        root.mkdir(parents=True, exist_ok=True)
        config = root / "session.conf"
        # A socket's path is limited to 107 bytes: the socket goes to a short folder of /tmp
        # (the run's or its worker's own), not to the test's deeper one.
        self.socket_dir = Path(tempfile.mkdtemp(prefix="bus.", dir="/tmp"))
        config.write_text(BUS_CONFIG.format(socket_dir=self.socket_dir))
        self.log = root / "dbus-daemon.log"
        read_end, write_end = os.pipe()
        try:
            with self.log.open("wb") as log:
                self.process = Process(
                    "dbus-daemon",
                    ["dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile",
                     f"--print-address={write_end}"],
                    env={"PATH": "/usr/bin:/bin"}, stdout=log, stderr=log, pass_fds=(write_end,))
        finally:
            os.close(write_end)
        try:
            self.address = read_line(read_end, DEFAULT_TIMEOUT, "the private bus's address")
        except WaitTimeout:
            self.process.stop()
            raise
        finally:
            os.close(read_end)

    def stop(self):
        self.process.stop()
        shutil.rmtree(self.socket_dir, ignore_errors=True)


class StandIn:
    """A stand-in service (a program beside this file) on a bus: it says "ready" once it owns its
    name, writes each call it takes and each signal it emits to a log (JSON, one a line), and
    takes commands on its standard input."""

    def __init__(self, name, program, bus, log, *arguments):
        self.name = name
        self.log = log
        self.log.touch()
        self.process = Process(
            name, [sys.executable, Path(__file__).with_name(program), "--address", bus.address,
                   "--log", self.log, *arguments],
            env={"PATH": "/usr/bin:/bin", "PYTHONDONTWRITEBYTECODE": "1",
                 "DBUS_SESSION_BUS_ADDRESS": bus.address},
            stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            line = read_line(self.process.popen.stdout.fileno(), DEFAULT_TIMEOUT,
                             f"the {name} to own its name")
            assert line == "ready", f"the {name} said {line!r}"
        except BaseException:
            self.process.stop()
            raise

    def entries(self):
        lines = self.log.read_text().splitlines()
        return [json.loads(line) for line in lines if line.strip()]

    def command(self, line, signal):
        """Sends one command and returns once the service has emitted the signal it leads to."""
        count = len([e for e in self.entries() if "emitted" in e])
        self.process.popen.stdin.write(f"{line}\n".encode())
        self.process.popen.stdin.flush()
        wait_until(lambda: len([e for e in self.entries() if "emitted" in e]) > count,
                   what=f"the {self.name} to emit {signal}")

    def stop(self):
        self.process.stop()


class FakePortal(StandIn):
    """The fake settings portal (fake_portal.py) on a bus, with a color-scheme value."""

    def __init__(self, bus, work_dir, color_scheme):
        super().__init__("fake portal", "fake_portal.py", bus,
                         Path(work_dir) / "portal-calls.jsonl", "--color-scheme", str(color_scheme))

    def calls(self):
        """The method calls received so far, as (method, args) pairs."""
        return [(e["call"], e["args"]) for e in self.entries() if "call" in e]

    def set_color_scheme(self, value):
        """Changes the setting and emits SettingChanged; returns once the signal is out."""
        self.command(f"color-scheme {value}", "SettingChanged")


class FakeNotifications(StandIn):
    """The stand-in notification server (fake_notifications.py) on a bus."""

    def __init__(self, bus, work_dir):
        super().__init__("stand-in notification server", "fake_notifications.py", bus,
                         Path(work_dir) / "notification-calls.jsonl")

    def notifications(self):
        """The notifications asked for so far (Notify's arguments and the id given)."""
        return [e for e in self.entries() if e.get("call") == "Notify"]

    def wait_for_notification(self, timeout=DEFAULT_TIMEOUT):
        return wait_until(lambda: self.notifications(), timeout,
                          what="a notification on the private bus")[0]

    def invoke(self, given, key):
        """The user clicks the notification ("default") or the button with that key."""
        self.command(f"invoke {given} {key}", "ActionInvoked")
