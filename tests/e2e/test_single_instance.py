"""One player, one instance: a launch while the client runs on the same web data hands over to
the running client (which shows its window) and ends with status 0, so no two processes write
the same stores and nothing the game stored is lost."""

import sqlite3
import subprocess
import tempfile
import time
from pathlib import Path

import pytest

from harness import display as x
from harness.cookies import copy_database, wait_until_closed
from harness.procs import wait_until
from harness.session_bus import SessionBus

SQLITE_HEADER = b"SQLite format 3\x00"
# Left to the page before closing, as a user would: the engine writes local storage lazily.
SETTLE = 2.0
HAND_OVER_LINE = "another instance is using the web data"


def sqlite_files(folder):
    wait_until_closed(folder)
    found = []
    for path in folder.rglob("*"):
        if path.is_file():
            with path.open("rb") as file:
                if file.read(len(SQLITE_HEADER)) == SQLITE_HEADER:
                    found.append(path)
    return found


def integrity(database):
    """PRAGMA integrity_check of a database, read from a copy with its journal or log."""
    with tempfile.TemporaryDirectory() as folder:
        copy_database(database, Path(folder))
        db = sqlite3.connect(Path(folder) / database.name)
        try:
            return [row[0] for row in db.execute("PRAGMA integrity_check")]
        finally:
            db.close()


def launch_twice(game, display, launch, user, bus):
    """Two launches at once on one web data directory; returns the one that handed over and the
    one that runs, once the running one's page has written all it writes."""
    game.route("/launcher.php", page="two_writers.html")
    clients = [launch(display, user=user, bus=bus), launch(display, user=user, bus=bus)]
    wait_until(lambda: not all(client.running() for client in clients),
               what="one of two launches on the same web data to end")
    handed = next(client for client in clients if not client.running())
    kept = next(client for client in clients if client is not handed)
    assert handed.wait() == 0, handed.stderr
    kept.window()
    game.wait_for_report("writers:done")
    return handed, kept


def third_run_finds(game, display, launch, user, bus):
    game.reset()
    game.route("/launcher.php", page="two_writers.html")
    third = launch(display, user=user, bus=bus)
    found = game.wait_for_report("writers:found")
    game.wait_for_report("writers:done")
    third.close_window()
    assert third.wait() == 0
    return found


@pytest.mark.parametrize("with_bus", [True, False], ids=["session-bus", "no-bus"])
def test_two_launches_at_once_lose_nothing(game, display, launch, user, request, with_bus):
    bus = request.getfixturevalue("session_bus") if with_bus else None
    handed, kept = launch_twice(game, display, launch, user, bus)
    time.sleep(SETTLE)
    writers = game.reports("writers:found")
    assert len(writers) == 1, "both launches opened the game"
    writer = writers[0].value["writer"]
    if not with_bus:
        assert HAND_OVER_LINE in handed.stderr
    kept.close_window()
    assert kept.wait() == 0

    found = third_run_finds(game, display, launch, user, bus)
    assert found["cookies"] == {writer: 50}
    assert found["stored"] == {writer: 50}
    databases = sqlite_files(user.default_web_data_dir)
    assert any(path.name == "cookies.sqlite" for path in databases), databases
    for database in databases:
        assert integrity(database) == ["ok"], database


def test_a_later_launch_shows_the_running_window(game, display, launch, user, session_bus):
    game.route("/launcher.php", page="two_writers.html")
    running = launch(display, user=user, bus=session_bus)
    window = running.window()
    game.wait_for_report("writers:found")
    # Hidden as a minimized window is: unmapped.
    subprocess.run(["xdotool", "windowunmap", "--sync", str(window)], check=True, timeout=30,
                   env={"DISPLAY": display.name, "PATH": "/usr/bin:/bin"})
    assert x.client_windows(display.name, running.pid) == []

    again = launch(display, user=user, bus=session_bus)
    assert again.wait() == 0
    assert HAND_OVER_LINE not in again.stderr
    wait_until(lambda: x.client_windows(display.name, running.pid) == [window],
               what="the running window to be shown again")
    assert len(game.reports("writers:found")) == 1
    running.close_window()
    assert running.wait() == 0


def test_a_launch_on_another_sessions_bus_leaves_the_web_data_alone(
        game, display, launch, user, session_bus, resources, tmp_path):
    # The same home reached from a second session (a remote login, say): the bus cannot find the
    # running client, the lock on the web data still stops the launch.
    other_bus = resources.add(SessionBus(tmp_path / "b2"))  # a short name: a socket path is short
    game.route("/launcher.php", page="two_writers.html")
    running = launch(display, user=user, bus=session_bus)
    running.window()
    game.wait_for_report("writers:found")

    again = launch(display, user=user, bus=other_bus)
    assert again.wait() == 0
    assert HAND_OVER_LINE in again.stderr
    assert len(game.reports("writers:found")) == 1
    running.close_window()
    assert running.wait() == 0
