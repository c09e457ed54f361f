"""What a user action is: a pointer press, or a key press that is not a held key's repeat, on the
game's web view. Each earns one hand-off to the desktop, within a short time; a save dialog needs
a pointer press (or Enter or Space), never typing. Without a user action the desktop gets at most
one address per top-level load of a game page (its redirect off the site), and none from a frame
of another origin, however long it tries."""

import subprocess
import time

import pytest

from harness import display as x
from harness.game_server import Gate
from harness.procs import wait_until

from test_downloads import (FILE_PATH, SERVED, dialogs, refusal_lines, start, wait_for_dialog,
                            wait_for_dialog_gone, wait_for_refusals)

OFF_SITE = "https://other.orvane.test/landing.html?via=action"
REDIRECT = "/redir-off"
REDIRECTED_TO = "https://other.orvane.test/landing.html?via=redirect"
FRAME = "https://game.orvane.test:8443/actions_frame.html"
# Left for a launch to show up before a test says it did not.
QUIET = 1.5


def open_actions_page(game, display, launch, case):
    game.route("/launcher.php", page="actions.html")
    game.route(REDIRECT, status=302, headers=[("Location", REDIRECTED_TO)])
    game.route_case(case)
    client = launch(display)
    return client, game.wait_for_report("ready", timeout=60)


def hold_key(display, window, key, seconds):
    env = {"DISPLAY": display, "PATH": "/usr/bin:/bin"}
    subprocess.run(["xdotool", "windowactivate", "--sync", str(window), "keydown", key],
                   env=env, check=True, timeout=30)
    try:
        time.sleep(seconds)
    finally:
        subprocess.run(["xdotool", "keyup", key], env=env, check=True, timeout=30)


def test_a_held_key_is_one_user_action(game, display, make_openbox, launch, user):
    """A key held for two seconds repeats some thirty times; the page asks for a hand-off at
    each press it sees, and no more than one opens (the press itself may)."""
    make_openbox(display)
    client, _ = open_actions_page(game, display, launch, {"action": "keys", "href": OFF_SITE})
    hold_key(display.name, client.window(), "a", 2.0)
    keys = game.wait_for_report("keys")
    time.sleep(QUIET)
    # The display server did repeat the key: the page saw the repeats.
    assert keys["repeats"] >= 10, keys
    assert len(user.launches()) <= 1, [e["args"] for e in user.launches()]
    assert client.running()


def test_the_game_pages_redirect_off_the_site_opens_once_per_load(game, display, launch, user):
    """Once loaded, the game page asks three times for an address of its own site that
    redirects off the site: the first redirect goes to the desktop, the others do not until the
    next load of a game page."""
    client, ready = open_actions_page(game, display, launch,
                                      {"action": "redirect", "href": REDIRECT, "times": 3})
    game.wait_for_report("done", timeout=30)
    stayed = game.wait_for_report("stayed")
    assert stayed["instance"] == ready["instance"], "the page was replaced"
    time.sleep(0.5)
    assert [e["args"] for e in user.launches()] == [[REDIRECTED_TO]]
    assert len(game.requests(REDIRECT)) == 3
    assert client.running()


def test_a_frame_of_another_origin_gets_no_hand_off_in_a_minute(game, display, launch, user):
    """A frame on the game host's other port tries every way it has, four times a second for a
    minute, without a click: nothing goes to the desktop, and the game page's own redirect off
    the site afterwards still opens, once."""
    go = Gate(timeout=120)
    game.route("/go", gate=go)
    client, ready = open_actions_page(game, display, launch, {
        "action": "frame", "frame": FRAME, "href": REDIRECT, "off": OFF_SITE,
        "redirect": REDIRECT, "top_redirect": "https://game.orvane.test" + REDIRECT,
        "every": 250, "duration": 60000})
    done = game.wait_for_report("frame-done", timeout=120)
    assert done["tries"] >= 100, done
    time.sleep(QUIET)
    assert user.launches() == [], [e["args"] for e in user.launches()]
    # The frame did reach the client: its own redirects and the top page's were asked for.
    assert [r for r in game.requests(REDIRECT) if r.port == 8443]
    assert [r for r in game.requests(REDIRECT) if r.port == 443]

    go.open()
    game.wait_for_report("done", timeout=30)
    stayed = game.wait_for_report("stayed")
    assert stayed["instance"] == ready["instance"], "the page was replaced"
    assert [e["args"] for e in user.launches()] == [[REDIRECTED_TO]]
    assert client.running()


def test_typing_in_the_chat_earns_no_save_dialog_and_a_click_does(game, display, make_openbox,
                                                                  launch, user):
    """The player types in the game's chat and the page starts a download: no dialog. Enter
    (what would activate a download control), then a download: a dialog. A click, then a
    download: a dialog."""
    typed = 1  # the index of the download right after the typing
    steps = [{"do": "type", "text": "bonjour"},
             {"do": "download", "href": f"{FILE_PATH}?typed", "name": "typed.bin"},
             {"do": "enter"},
             {"do": "download", "href": f"{FILE_PATH}?entered", "name": "entered.bin"},
             {"do": "click"},
             {"do": "download", "href": f"{FILE_PATH}?clicked", "name": "clicked.bin"}]
    client, folder = start(game, display, make_openbox, launch, user, steps, click=False)

    game.wait_for_report("chat")
    x.type_text(client.display, client.window(), "bonjour")
    game.wait_for_report("step", where=lambda r: r.value["index"] == typed)
    lines = wait_for_refusals(client, 1)
    assert lines[0].endswith(": the player did not ask for it"), lines
    time.sleep(QUIET)  # a dialog would have appeared by now
    assert dialogs(client) == []
    assert not game.reports("unhandled")

    x.press_keys(client.display, client.window(), "Return")
    dialog = wait_for_dialog(client, timeout=10.0)
    x.press_keys(client.display, dialog, "Escape")
    wait_for_dialog_gone(client)

    x.click(client.display, client.window(), 300, 300)
    dialog = wait_for_dialog(client, timeout=10.0)
    x.press_keys(client.display, dialog, "Escape")
    wait_for_dialog_gone(client)
    assert list(folder.iterdir()) == []
    assert len(refusal_lines(client)) == 1
    assert client.running()


@pytest.mark.parametrize("key", ["Return", "KP_Enter"])
def test_a_key_held_on_the_download_link_does_not_answer_the_dialog(game, display, make_openbox,
                                                                    launch, user, key):
    """Enter held three seconds on the game's focused download link: its press starts the
    download, the dialog appears during the hold, and the key's repeats go to the dialog; they
    answer nothing. A fresh Enter in the dialog saves the file."""
    client, folder = start(game, display, make_openbox, launch, user, [
        {"do": "focus", "href": FILE_PATH, "name": "export.bin"}], click=False)
    game.wait_for_report("step", where=lambda r: r.value["index"] == 0)
    held = time.monotonic()
    hold_key(client.display, client.window(), key, 3.0)
    dialog = wait_for_dialog(client, timeout=1.0)
    # The dialog came up during the hold: its repeats were there for it to take.
    assert time.monotonic() - held < 4.5
    time.sleep(1.0)  # a file an answer started would be written by now
    assert list(folder.iterdir()) == []

    x.press_keys(client.display, dialog, "Return")
    wait_for_dialog_gone(client)
    saved = folder / "export.bin"
    wait_until(lambda: saved.exists() and saved.stat().st_size == len(SERVED),
               what=f"{saved} to be written; the folder holds {list(folder.iterdir())}")
    assert saved.read_bytes() == SERVED
