"""The context menu: "Open Link" on a link to another site hands it to the desktop once (the
choice in the client's own menu is the player's action), and the entries this window can never
carry out (a new window, saving what the pointer is on) are not offered."""

import subprocess
import sys
import time

from harness import display as x
from harness.procs import wait_until

OFF_SITE = "https://other.orvane.test/landing.html?via=menu"
LINK = (60, 60)
IMAGE = (100, 260)
# Left for a launch to show up before a test says it did not.
QUIET = 1.5

CLIPBOARD_SOURCE = """
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk, Gdk
text = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_text()
print(text or "")
"""


def clipboard(display):
    result = subprocess.run([sys.executable, "-c", CLIPBOARD_SOURCE],
                            env={"DISPLAY": display, "PATH": x.TOOL_PATH, "NO_AT_BRIDGE": "1",
                                 "DBUS_SESSION_BUS_ADDRESS": "disabled:", "LANG": "C.UTF-8"},
                            capture_output=True, text=True, timeout=30)
    return result.stdout.strip()


def start(game, display, make_openbox, launch):
    make_openbox(display)
    game.route("/launcher.php", page="context_menu.html")
    client = launch(display)
    window = client.window()
    game.wait_for_report("ready")
    return client, window


def choose(client, window, place, downs):
    """Right-clicks at `place` in the window, then picks the menu's entry number `downs` with
    the keyboard, as a player does."""
    x.click(client.display, window, *place, button=3)
    time.sleep(1.0)  # the menu is up
    subprocess.run(["xdotool", "key", "--delay", "150", *(["Down"] * downs), "Return"],
                   env={"DISPLAY": client.display, "PATH": x.TOOL_PATH}, check=True, timeout=30)


def test_open_link_to_another_site_opens_it_once(game, display, make_openbox, launch, user):
    client, window = start(game, display, make_openbox, launch)
    choose(client, window, LINK, 1)
    wait_until(lambda: user.launches(), timeout=10, what="the launcher")
    time.sleep(QUIET)
    assert [e["args"] for e in user.launches()] == [[OFF_SITE]]
    assert "more than a few" not in client.stderr


def test_the_links_menu_offers_no_new_window_and_no_download(game, display, make_openbox,
                                                             launch, user):
    """The link's menu is "Open Link", then "Copy Link Address": its second entry copies."""
    client, window = start(game, display, make_openbox, launch)
    choose(client, window, LINK, 2)
    wait_until(lambda: clipboard(client.display) == OFF_SITE, timeout=10,
               what="the link's address in the clipboard")
    assert user.launches() == []


def test_the_images_menu_offers_no_new_window_and_no_download(game, display, make_openbox,
                                                              launch, user):
    """The image's menu is "Copy Image", then "Copy Image Address": its second entry copies the
    address."""
    client, window = start(game, display, make_openbox, launch)
    choose(client, window, IMAGE, 2)
    wait_until(lambda: clipboard(client.display).startswith("data:image/svg+xml"), timeout=10,
               what="the image's address in the clipboard")
    assert user.launches() == []
