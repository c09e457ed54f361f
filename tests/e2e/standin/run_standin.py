"""./dev run: the client against a stand-in game server, inside the namespace that tests/e2e/run
sets up. With no display it runs under Xvfb and saves a screenshot. It returns the client's exit
status and ends everything it started."""

import os
import shlex
import signal
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))

from harness.client import Client, UserDirs, client_env  # noqa: E402
from harness.display import Xvfb, wait_for_window  # noqa: E402
from harness.game_server import GameServer  # noqa: E402
from harness.procs import WaitTimeout  # noqa: E402


# The centre of the stand-in page's "Quitter" button on the screen (no window manager: the
# window stands at the screen's top left corner).
QUIT_BUTTON = (124, 52)


def say(text):
    print(f"==> {text}", flush=True)


def click_command(display):
    """A command that clicks "Quitter" from outside: the display is private to this run's
    namespaces, so the click goes in through them."""
    inside = ["--mount", "--net"]
    if os.environ.get("ORVANE_E2E_NAMESPACE") == "user":
        inside = ["--user", "--preserve-credentials", *inside]
    argv = ["nsenter", f"--target={os.getpid()}", *inside, "env", f"DISPLAY={display}",
            "xdotool", "mousemove", str(QUIT_BUTTON[0]), str(QUIT_BUTTON[1]), "click", "1"]
    return " ".join(shlex.quote(word) for word in argv)


def screenshot(display, path):
    """Saves the whole screen of `display` as a PNG (GDK through python3-gi)."""
    os.environ["DISPLAY"] = display
    import gi
    gi.require_version("Gdk", "3.0")
    from gi.repository import Gdk
    Gdk.init([])
    root = Gdk.get_default_root_window()
    pixbuf = Gdk.pixbuf_get_from_window(root, 0, 0, root.get_width(), root.get_height())
    pixbuf.savev(str(path), "png", [], [])


def main():
    # Ctrl-C or a TERM still ends everything this run started (the finally below).
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    certs = Path(os.environ["ORVANE_E2E_CERTS"])
    executable = os.environ["ORVANE_CLIENT"]
    # Outside the run's own /tmp, so that the screenshot and the logs stay where they can be seen.
    work = Path(tempfile.mkdtemp(prefix="orvane-run.", dir="/var/tmp"))
    server = GameServer(HERE, certs / "server.pem", certs / "server.key")
    server.start()
    started = [server]
    try:
        display = os.environ.get("DISPLAY")
        headless = not display
        if headless:
            xvfb = Xvfb(1280, 800, work)
            started.append(xvfb)
            display = xvfb.name
            say(f"no display: running under Xvfb on {display}")

        home = Path(os.environ.get("ORVANE_RUN_HOME", work / "user"))
        user = UserDirs(home)
        # On a desktop the X server may want its cookie; everything else stays the run's own.
        extra = {"XAUTHORITY": os.environ["XAUTHORITY"]} if "XAUTHORITY" in os.environ else None
        env = client_env(user, display, os.environ.get("DBUS_SESSION_BUS_ADDRESS"), extra)
        client = Client(executable, (), env, user.cwd, work, display, "client")
        started.append(client)
        say(f"client started (pid {client.pid}); its web data lives under {home}")

        if headless:
            server.wait_for_report("load", timeout=60)
            wait_for_window(display, client.pid)
            time.sleep(1.0)  # let the first frame paint
            shot = work / "screenshot.png"
            screenshot(display, shot)
            say(f"screenshot: {shot}")
            say(f"display: {display}, Xvfb process {xvfb.process.pid}, private to this run")
            say(f"the client ends when its \"Quitter\" button is clicked: {click_command(display)}")
        status = client.wait(timeout=None)
        say(f"the client exited with status {status}")
        for launch in user.launches():
            say(f"handed to the desktop: {' '.join(launch['args'])}")
        return status
    except WaitTimeout as error:
        say(f"gave up waiting: {error}")
        return 1
    finally:
        for thing in reversed(started):
            try:
                thing.stop() if not isinstance(thing, Client) else thing.finish(linger=2.0)
            except Exception:  # keep ending the rest
                pass


if __name__ == "__main__":
    sys.exit(main())
