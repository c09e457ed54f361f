"""Files the game's page generates: after a real click, a link with a download attribute to a
blob: address of the game's origin (an export the page builds itself) asks where to save it,
as the game's own files from the server do. A data: address, of no origin, and a blob: address
of another origin are refused without a dialog."""

import time

from harness import display as x
from harness.procs import wait_until
from test_downloads import (dialogs, home_files, new_home_files, start, wait_for_dialog,
                            wait_for_dialog_gone)

VOTES = "motion;pour;contre\n1;12;3\n"
FRAME = "https://game.orvane.test:8443/download_frame.html"


def test_a_real_click_on_a_game_blob_download_asks_and_saves_it(game, display, make_openbox,
                                                                launch, user):
    client, folder = start(game, display, make_openbox, launch, user, [
        {"do": "blob", "name": "votes.csv", "text": VOTES}])

    dialog = wait_for_dialog(client, timeout=10.0)
    x.press_keys(client.display, dialog, "Return")  # the name as offered
    wait_for_dialog_gone(client)
    saved = folder / "votes.csv"
    wait_until(lambda: saved.exists() and saved.stat().st_size == len(VOTES.encode()),
               what=f"{saved} to be written; the folder holds {list(folder.iterdir())}")
    assert saved.read_text(encoding="utf-8") == VOTES


def test_a_real_click_on_a_data_download_does_not_ask(game, display, make_openbox, launch, user):
    client, folder = start(game, display, make_openbox, launch, user, [
        {"do": "download", "href": "data:text/csv;charset=utf-8,motion%3Bpour", "name": "votes.csv"}])
    before = home_files(user)

    game.wait_for_report("step", where=lambda r: r.value["index"] == 1)
    time.sleep(3.0)  # a dialog would have appeared by now
    assert dialogs(client) == []
    assert list(folder.iterdir()) == []
    assert new_home_files(user, before) == set()


def test_a_real_click_on_a_blob_download_of_another_origin_does_not_ask(game, display,
                                                                       make_openbox, launch,
                                                                       user):
    """A frame of the game host's other port makes a blob of its own origin and the player
    clicks its download link."""
    client, folder = start(game, display, make_openbox, launch, user, [
        {"do": "frame", "src": f"{FRAME}?how=blob"}], click=False)
    before = home_files(user)
    game.wait_for_report("frame-step")
    # The frame is the page's only element: 300 by 150 at the body's margin.
    x.click(client.display, client.window(), 100, 60)

    game.wait_for_report("frame-clicked")
    time.sleep(3.0)  # a dialog would have appeared by now
    assert dialogs(client) == []
    assert list(folder.iterdir()) == []
    assert new_home_files(user, before) == set()
