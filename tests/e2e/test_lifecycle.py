"""How the process ends, two players' instances side by side, and arguments."""

import time

from harness import display as x
from harness.client import GAME_ADDRESS, WINDOW_TITLE, UserDirs


def test_closing_the_window_ends_the_process_with_status_0(game, display, launch):
    client = launch(display)
    game.wait_for_report("load")
    client.close_window()
    assert client.wait() == 0


def test_two_players_instances_run_side_by_side_and_closing_one_leaves_the_other(
        game, display, launch, tmp_path):
    # One instance per web data directory (test_single_instance.py); another player's is another.
    first = launch(display)
    second = launch(display, user=UserDirs(tmp_path / "other-player"))
    loads = game.wait_for_reports("load", count=2)
    assert len({r.value["instance"] for r in loads}) == 2
    first_window, second_window = first.window(), second.window()
    assert first_window != second_window

    first.close_window()
    assert first.wait() == 0
    time.sleep(1.0)
    assert second.running()
    assert x.client_windows(display.name, second.pid) == [second_window]
    assert x.title(display.name, second_window) == WINDOW_TITLE

    second.close_window()
    assert second.wait() == 0


def test_arguments_change_nothing(game, display, launch):
    client = launch(display, args=["https://other.orvane.test/from-argument", "--help",
                                   "--version", "-v", "--", "--data-dir=/nonexistent"])
    top = game.wait_for_report("marks:top")
    assert top["url"] == GAME_ADDRESS
    assert (top["native"], top["client"]) == (True, "native")
    assert x.title(display.name, client.window()) == WINDOW_TITLE
    assert not game.requests("/from-argument")
    client.close_window()
    assert client.wait() == 0
    assert client.stdout == ""
