"""The web data lock is the truth about another instance, not the application's name on the
session bus: a stranger owning the name (one that answers nothing, or one that is stopped) does
not stop the game from starting, and a launch that finds the running instance unable to answer
says so in French instead of blaming the display."""

import os
import signal
import sys
import time

import pytest

from harness.client import APP_ID
from harness.procs import DEFAULT_TIMEOUT, Process, read_line

CANNOT_START = "impossible de lancer le client Orvane Curulix : Rizedadodo Française: "
SILENT = CANNOT_START + "le client déjà lancé utilise les données du jeu et ne répond pas"
UNREACHABLE = (CANNOT_START + "le client déjà lancé utilise les données du jeu, mais un autre"
               " programme a pris son nom sur le bus de session : il ne peut pas être appelé")
DISPLAY_BLAMED = "Failed to initialize gtk backend"
# The toolkit's own wait on a silent owner of the name is 25 s; the client asks for far less.
PROMPT_S = 15.0

# Owns the name and exports nothing: asked for the application's actions, the bus library
# answers that no object exists there.
STRANGER = """
import sys
from gi.repository import Gio, GLib
bus = Gio.DBusConnection.new_for_address_sync(
    sys.argv[1], Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
    | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                      "RequestName", GLib.Variant("(su)", (sys.argv[2], 4)),
                      GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, -1, None)
print("owned" if reply.unpack()[0] == 1 else "taken", flush=True)
GLib.MainLoop().run()
"""


@pytest.fixture
def stranger(resources, session_bus):
    """A program that owns the application's name on the private bus and answers nothing."""
    read_end, write_end = os.pipe()
    try:
        process = Process(
            "bus stranger", [sys.executable, "-c", STRANGER, session_bus.address, APP_ID],
            env={"PATH": "/usr/bin:/bin", "PYTHONDONTWRITEBYTECODE": "1"}, stdout=write_end)
        # Killed if it is still stopped; what had to be ended is no problem of the test's.
        resources.add(process, lambda: process.stop(grace=1.0) and None)
    finally:
        os.close(write_end)
    try:
        assert read_line(read_end, DEFAULT_TIMEOUT, "the stranger to own the name") == "owned"
    finally:
        os.close(read_end)
    return process


def started(client, game):
    client.window()
    game.wait_for_report("writers:found")
    assert DISPLAY_BLAMED not in client.stderr, client.stderr


@pytest.mark.parametrize("stopped", [False, True], ids=["answering nothing", "stopped"])
def test_a_stranger_owning_the_name_does_not_stop_the_start(game, display, launch, user,
                                                            session_bus, stranger, stopped):
    if stopped:
        os.kill(stranger.pid, signal.SIGSTOP)
    game.route("/launcher.php", page="two_writers.html")
    begun = time.monotonic()
    client = launch(display, user=user, bus=session_bus)
    started(client, game)
    assert time.monotonic() - begun < PROMPT_S + 10, "the start waited on the stranger"
    if stopped:
        os.kill(stranger.pid, signal.SIGCONT)
    client.close_window()
    assert client.wait() == 0


def test_a_second_launch_beside_a_stranger_says_why_it_cannot_start(game, display, launch, user,
                                                                    session_bus, stranger):
    game.route("/launcher.php", page="two_writers.html")
    running = launch(display, user=user, bus=session_bus)
    started(running, game)
    again = launch(display, user=user, bus=session_bus)
    assert again.wait() == 101, again.stderr
    assert UNREACHABLE in again.stderr.splitlines(), again.stderr
    assert DISPLAY_BLAMED not in again.stderr, again.stderr
    assert len(game.reports("writers:found")) == 1
    running.close_window()
    assert running.wait() == 0


def test_a_launch_while_the_instance_is_stopped_says_it_does_not_answer(game, display, launch,
                                                                        user, session_bus):
    game.route("/launcher.php", page="two_writers.html")
    running = launch(display, user=user, bus=session_bus)
    started(running, game)
    os.kill(running.pid, signal.SIGSTOP)
    try:
        begun = time.monotonic()
        again = launch(display, user=user, bus=session_bus)
        status = again.wait(timeout=60)
        waited = time.monotonic() - begun
    finally:
        os.kill(running.pid, signal.SIGCONT)
    assert status == 101, again.stderr
    assert SILENT in again.stderr.splitlines(), again.stderr
    assert DISPLAY_BLAMED not in again.stderr, again.stderr
    assert waited < PROMPT_S, f"the launch waited {waited:.1f} s"
    print(f"the launch beside a stopped instance ended after {waited:.1f} s")
    assert len(game.reports("writers:found")) == 1
    running.close_window()
    assert running.wait() == 0
