"""A web process that ends while the crash page is shown (the fifth kill in a row, and any after
it) gives the crash page again, with a button that works: it loads the game."""

import time

from harness import display as x
from harness.procs import wait_until
from test_launch_page import erring, wait_for_look
from test_recovery import (CRASH_LINE, check_page_texts, kill_web_processes, launch_readable,
                           web_processes)


def test_a_crash_under_the_crash_page_shows_it_again_and_its_button_loads_the_game(
        game, display, launch, session_bus, resources, tmp_path):
    game.route("/launcher.php", page="persist.html")
    client, reader = launch_readable(launch, display, session_bus, resources, tmp_path)
    window = client.window()
    # The first load and three reloads are killed, then the crash page stands in.
    for count in range(1, 5):
        game.wait_for_reports("persist:before", count=count, timeout=15)
        kill_web_processes(client)
    wait_for_look(display, window, tmp_path / "crash.png", erring, "the crash page")
    check_page_texts(reader, display)

    # Twice under the crash page: each time a new web process shows it again.
    for again in range(2):
        killed = set(kill_web_processes(client))
        wait_until(lambda: set(web_processes(client)) - killed, timeout=30,
                   what="a new web process for the crash page")
        look = wait_for_look(display, window, tmp_path / f"crash-again-{again}.png", erring,
                             "the crash page again")
        check_page_texts(reader, display)
    assert client.stderr.count(CRASH_LINE) == 6, client.stderr
    time.sleep(2.0)  # no load of the game comes by itself
    assert len(game.requests("/launcher.php")) == 4

    button = look.button()
    x.click(display.name, window, button.centre[0], button.centre[1])
    game.wait_for_reports("persist:before", count=5, timeout=30)
    assert client.running()
    client.close_window()
    assert client.wait() == 0
