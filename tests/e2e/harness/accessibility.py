"""Reading what a window shows as text, through the desktop's accessibility bus (AT-SPI): for
pages that cannot report to the test server, such as the client's own built-in page."""

import json
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from .procs import DEFAULT_TIMEOUT, Process, wait_until

# Run in a process of its own, like the screenshots: the accessibility library keeps state (and
# a bus connection) that must not live in the test runner.
READ_SOURCE = r"""
import json, sys
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi
LIMIT = 2000  # accessible objects visited at most
texts, seen = [], 0
def walk(node, depth):
    global seen
    if node is None or depth > 40 or seen >= LIMIT:
        return
    seen += 1
    for part in (node.get_name, lambda: Atspi.Text.get_text(
            node.get_text_iface(), 0, Atspi.Text.get_character_count(node.get_text_iface()))):
        try:
            value = part()
        except Exception:
            continue
        value = (value or "").replace("\ufffc", "").strip()
        if value:
            texts.append(value)
    try:
        count = node.get_child_count()
    except Exception:
        return
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except Exception:
            continue
        walk(child, depth + 1)
desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    walk(desktop.get_child_at_index(i), 0)
print(json.dumps(texts))
"""


class AccessibilityBus:
    """The accessibility bus launcher on a private session bus; programs on that bus then expose
    their windows' contents to readers on it."""

    def __init__(self, session_bus, work_dir):
        self.session_bus = session_bus
        self.log = work_dir / "at-spi-bus-launcher.log"
        # The launcher puts the accessibility bus's socket in the runtime folder under the
        # display's number: a folder of its own (short, for the socket's path), or launchers of
        # other tests on a display of the same number would share it.
        self.runtime_dir = Path(tempfile.mkdtemp(prefix="a11y.", dir="/tmp"))
        with self.log.open("wb") as log:
            self.process = Process(
                "at-spi-bus-launcher",
                ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                env={"PATH": "/usr/bin:/bin", "DBUS_SESSION_BUS_ADDRESS": session_bus.address,
                     "XDG_RUNTIME_DIR": str(self.runtime_dir)},
                stdout=log, stderr=log)

    def texts(self, display):
        """Every piece of text the accessible objects on the bus hold."""
        result = subprocess.run(
            [sys.executable, "-c", READ_SOURCE],
            env={"PATH": "/usr/bin:/bin", "DISPLAY": display, "LANG": "C.UTF-8",
                 "DBUS_SESSION_BUS_ADDRESS": self.session_bus.address},
            capture_output=True, text=True, timeout=DEFAULT_TIMEOUT)
        if result.returncode != 0:
            return []
        try:
            return json.loads(result.stdout.strip().splitlines()[-1])
        except (ValueError, IndexError):
            return []

    def wait_for_text(self, display, wanted, timeout=DEFAULT_TIMEOUT):
        """Waits until some accessible text contains wanted; returns all the texts then."""
        found = []

        def seen():
            found[:] = self.texts(display)
            return any(wanted in text for text in found)
        try:
            wait_until(seen, timeout=timeout, interval=0.5, what=f"the text {wanted!r}")
        except AssertionError as error:
            raise AssertionError(f"{error}; texts seen: {found[:40]}") from None
        return found

    def stop(self):
        self.process.stop()
        shutil.rmtree(self.runtime_dir, ignore_errors=True)
