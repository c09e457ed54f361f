"""Drag and drop: a drag that starts and ends in the game's page is the page's, and the page sees
its drop; whatever is dropped onto the window from another program (files, text) is taken by
the client and never reaches the page."""

import subprocess
import sys
import time

import pytest

from harness import display as x
from harness.procs import Process, wait_until

# Another program on the same display: one window at the left of the screen whose label can be
# dragged, offering a file (text/uri-list) or a text (text/plain), as a file manager or an
# editor would. It prints "shown" once its window is mapped.
SOURCE = """
import sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk, Gdk
kind = sys.argv[1]
window = Gtk.Window(title="source-de-glisser")
window.move(0, 0)
window.set_default_size(200, 200)
box = Gtk.EventBox()
box.add(Gtk.Label(label="glisser"))
window.add(box)
target = "text/uri-list" if kind == "file" else "text/plain"
box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [Gtk.TargetEntry.new(target, 0, 0)],
                    Gdk.DragAction.COPY)
def give(widget, context, data, info, time):
    if kind == "file":
        data.set_uris(["file:///etc/hostname"])
    else:
        data.set_text("carte-etrangere", -1)
box.connect("drag-data-get", give)
def shown(*_):
    print("shown", flush=True)
window.connect("map-event", shown)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
"""


def drag(display, start, end):
    """Presses the first button at `start` (root coordinates), moves the pointer to `end` in
    small steps as a hand does, and lets go there."""
    def tool(*argv):
        subprocess.run(["xdotool", *argv], env={"DISPLAY": display, "PATH": x.TOOL_PATH},
                       check=True, timeout=30)
    tool("mousemove", str(start[0]), str(start[1]))
    time.sleep(0.3)
    tool("mousedown", "1")
    steps = 20
    for step in range(1, steps + 1):
        tool("mousemove", str(start[0] + (end[0] - start[0]) * step // steps),
             str(start[1] + (end[1] - start[1]) * step // steps))
        time.sleep(0.05)
    time.sleep(0.5)  # the drop target answers the last motion
    tool("mouseup", "1")


def start(game, display, make_openbox, launch):
    make_openbox(display)
    game.route("/launcher.php", page="drag.html")
    client = launch(display)
    window = client.window()
    game.wait_for_report("ready")
    return client, window


def page_point(display, window, x_in, y_in):
    place = x.geometry(display, window)
    return place.x + x_in, place.y + y_in


def test_a_card_dragged_onto_a_slot_in_the_page_is_dropped_there(game, display, make_openbox,
                                                                 launch):
    client, window = start(game, display, make_openbox, launch)
    drag(client.display, page_point(client.display, window, 100, 120),
         page_point(client.display, window, 500, 200))
    game.wait_for_report("dragstart")
    dropped = game.wait_for_report("drop", timeout=10)
    assert dropped["text"] == "carte-7"


def test_a_text_selected_in_the_page_dragged_onto_the_slot_is_dropped_there(
        game, display, make_openbox, launch):
    """Another kind of drag inside the page: a selection of the page's own text, which the
    engine drags itself."""
    client, window = start(game, display, make_openbox, launch)
    # Double-click selects the word, a press on the selection drags it.
    place = page_point(client.display, window, 80, 425)
    subprocess.run(["xdotool", "mousemove", str(place[0]), str(place[1]), "click", "--repeat",
                    "2", "--delay", "80", "1"], env={"DISPLAY": client.display,
                                                     "PATH": x.TOOL_PATH}, check=True)
    time.sleep(0.5)
    drag(client.display, place, page_point(client.display, window, 500, 200))
    dropped = game.wait_for_report("drop", timeout=10)
    assert "carte" in dropped["text"]


@pytest.mark.parametrize("kind", ["file", "text"])
def test_what_another_program_drops_never_reaches_the_page(game, display, make_openbox, launch,
                                                           tmp_path, kind):
    client, window = start(game, display, make_openbox, launch)
    # The client's window away from the source's.
    subprocess.run(["xdotool", "windowmove", str(window), "400", "0"],
                   env={"DISPLAY": client.display, "PATH": x.TOOL_PATH}, check=True)
    wait_until(lambda: x.geometry(client.display, window).x >= 400, what="the window moved")
    out = (tmp_path / "source.out").open("w")
    source = Process("drag source", [sys.executable, "-c", SOURCE, kind],
                     env={"DISPLAY": client.display, "NO_AT_BRIDGE": "1",
                          "DBUS_SESSION_BUS_ADDRESS": "disabled:", "LANG": "C.UTF-8",
                          "GSETTINGS_BACKEND": "memory"},
                     stdout=out)
    try:
        wait_until(lambda: "shown" in (tmp_path / "source.out").read_text(),
                   what="the drag source's window")
        time.sleep(0.5)
        drag(client.display, (100, 100), page_point(client.display, window, 500, 200))
        game.wait_for_report("dragenter", timeout=10)  # the drag reached the page
        time.sleep(3.0)  # a drop the page were given would have been reported by now
        assert game.reports("drop") == []
        assert client.running()
    finally:
        source.stop()
        out.close()
