"""The window's title is fixed: the page's title never replaces it."""

import time

from harness import display as x
from harness.client import WINDOW_TITLE


def test_the_window_keeps_its_title_when_the_page_changes_its_own(game, display, launch):
    game.route("/launcher.php", page="title.html")
    client = launch(display)
    window = client.window()
    assert x.title(display.name, window) == WINDOW_TITLE

    assert game.wait_for_report("title:initial") == {"title": "Titre de la page"}
    assert game.wait_for_report("title:changed") == {"title": "Titre changé par la page"}
    time.sleep(1.0)  # time enough for a title change to reach the window, were it passed on
    assert x.title(display.name, window) == WINDOW_TITLE
    assert b"Titre" not in (x.legacy_title(display.name, window) or b"")
