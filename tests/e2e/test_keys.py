"""The keys a desktop player reaches for, pressed as a player does (xdotool): F5 and Ctrl+R
reload the game (from the crash page too), F11 toggles full screen, Alt+Left and Alt+Right go
back and forward in the game's history (and so do the mouse's back and forward buttons), Ctrl+Q and Ctrl+W end the client as closing the window
does. A page that prevents a key keeps it: then nothing happens."""

import time

import pytest

from harness import display as x
from harness import xlib
from harness.procs import wait_until
from test_launch_page import erring, wait_for_look
from test_recovery import kill_web_processes

# What a key would have done by now, had it done anything.
SETTLE = 1.5


def start(game, display, make_openbox, launch, prevent, moves_on=False):
    """The client on the key page, which prevents every keydown when asked, and goes on to a
    second page of its own when asked."""
    game.route("/launcher.php", page="keys.html")
    game.route("/next.html", page="keys.html")
    game.route_case({"prevent": prevent, "next": moves_on})
    make_openbox(display)
    client = launch(display)
    window = client.window()
    game.wait_for_report("loaded")
    return client, window


def press(game, display, window, key, prevent):
    """Presses the key and waits until the page has seen it, and whether it prevented it."""
    name = key.split("+")[-1].lower()
    name = {"left": "arrowleft", "right": "arrowright"}.get(name, name)
    this_key = lambda r: r.value["key"].lower() == name
    seen = len([r for r in game.reports("keydown") if this_key(r)])
    x.press_keys(display.name, window, key)
    report = game.wait_for_reports("keydown", count=seen + 1, where=this_key)[-1].value
    assert report["prevented"] == prevent, report


def full_screen(display, window):
    state = xlib.get_property(display.name, window, "_NET_WM_STATE")
    return state is not None and "_NET_WM_STATE_FULLSCREEN" in state[2]


@pytest.mark.parametrize("key", ["F5", "ctrl+r"])
@pytest.mark.parametrize("prevent", [False, True], ids=["left", "prevented"])
def test_reload_keys(game, display, make_openbox, launch, key, prevent):
    client, window = start(game, display, make_openbox, launch, prevent)
    press(game, display, window, key, prevent)
    if prevent:
        time.sleep(SETTLE)
        assert len(game.reports("loaded")) == 1, "a prevented key reloaded the page"
    else:
        loads = game.wait_for_reports("loaded", count=2)
        assert loads[-1].value["loads"] == 2, loads[-1].value  # the same tab, reloaded
    client.close_window()
    assert client.wait() == 0


@pytest.mark.parametrize("prevent", [False, True], ids=["left", "prevented"])
def test_f11_toggles_full_screen(game, display, make_openbox, launch, prevent):
    client, window = start(game, display, make_openbox, launch, prevent)
    assert not full_screen(display, window)
    press(game, display, window, "F11", prevent)
    if prevent:
        time.sleep(SETTLE)
        assert not full_screen(display, window), "a prevented F11 went full screen"
    else:
        wait_until(lambda: full_screen(display, window), timeout=10, what="full screen")
        press(game, display, window, "F11", prevent)
        wait_until(lambda: not full_screen(display, window), timeout=10,
                     what="full screen left")
    client.close_window()
    assert client.wait() == 0


def pages_shown(game):
    return [r.value["path"] for r in game.reports("loaded")]


@pytest.mark.parametrize("prevent", [False, True], ids=["left", "prevented"])
def test_alt_left_and_right_move_in_the_history(game, display, make_openbox, launch, prevent):
    client, window = start(game, display, make_openbox, launch, prevent, moves_on=True)
    game.wait_for_reports("loaded", count=2)
    assert pages_shown(game) == ["/launcher.php", "/next.html"]
    press(game, display, window, "alt+Left", prevent)
    if prevent:
        time.sleep(SETTLE)
        assert pages_shown(game) == ["/launcher.php", "/next.html"], "a prevented Alt+Left"
    else:
        game.wait_for_reports("loaded", count=3)
        assert pages_shown(game)[-1] == "/launcher.php"
        press(game, display, window, "alt+Right", prevent)
        game.wait_for_reports("loaded", count=4)
        assert pages_shown(game)[-1] == "/next.html"
    client.close_window()
    assert client.wait() == 0


def click(game, display, window, button, prevent):
    """Clicks the mouse's back (8) or forward (9) button; waits until the page has seen its
    release, and whether it prevented it."""
    seen = len(game.reports("mouse"))
    x.click(display.name, window, 200, 150, button=button)
    reports = game.wait_for_reports("mouse", count=seen + 2)[seen:]
    assert sorted(r.value["type"] for r in reports) == ["mousedown", "mouseup"]
    assert all(r.value["prevented"] == prevent for r in reports), reports


@pytest.mark.parametrize("prevent", [False, True], ids=["left", "prevented"])
def test_the_mouse_back_and_forward_buttons_move_in_the_history(game, display, make_openbox,
                                                                 launch, prevent):
    client, window = start(game, display, make_openbox, launch, prevent, moves_on=True)
    game.wait_for_reports("loaded", count=2)
    click(game, display, window, 8, prevent)
    if prevent:
        time.sleep(SETTLE)
        assert pages_shown(game) == ["/launcher.php", "/next.html"], "a prevented back button"
    else:
        game.wait_for_reports("loaded", count=3)
        assert pages_shown(game)[-1] == "/launcher.php"
        click(game, display, window, 9, prevent)
        game.wait_for_reports("loaded", count=4)
        assert pages_shown(game)[-1] == "/next.html"
    client.close_window()
    assert client.wait() == 0


@pytest.mark.parametrize("key", ["ctrl+q", "ctrl+w"])
@pytest.mark.parametrize("prevent", [False, True], ids=["left", "prevented"])
def test_close_keys_end_the_client(game, display, make_openbox, launch, key, prevent):
    client, window = start(game, display, make_openbox, launch, prevent)
    if prevent:
        press(game, display, window, key, prevent)
        time.sleep(SETTLE)
        assert client.running(), "a prevented key ended the client"
        assert x.client_windows(display.name, client.pid) == [window]
        client.close_window()
    else:
        # The page may not live to report the key: the client ends at once.
        x.press_keys(display.name, window, key)
    assert client.wait() == 0


def test_f5_on_the_crash_page_loads_the_game(game, display, make_openbox, launch, tmp_path):
    client, window = start(game, display, make_openbox, launch, False)
    for count in range(1, 5):
        game.wait_for_reports("loaded", count=count, timeout=15)
        kill_web_processes(client)
    wait_for_look(display, window, tmp_path / "crash.png", erring, "the crash page")
    time.sleep(SETTLE)
    assert len(game.reports("loaded")) == 4, "the game came back without the key"
    x.press_keys(display.name, window, "F5")
    game.wait_for_reports("loaded", count=5, timeout=15)
    client.close_window()
    assert client.wait() == 0


def test_f5_on_the_retry_page_loads_the_game_at_once(game, display, make_openbox, launch,
                                                     tmp_path):
    """The retry page tries again by itself at growing intervals (2, 4, 8, 16 s); F5 does not
    wait for the next."""
    game.route("/launcher.php", page="keys.html")
    game.route_case({})
    game.go_down()
    make_openbox(display)
    client = launch(display)
    window = client.window()
    wait_for_look(display, window, tmp_path / "retry.png", erring, "the retry page")
    # Past the third try by itself: the next is about 15 s away.
    time.sleep(15)
    game.come_up()
    pressed = time.monotonic()
    x.press_keys(display.name, window, "F5")
    game.wait_for_report("loaded", timeout=6)
    print(f"the game was back {time.monotonic() - pressed:.2f} s after F5")
    client.close_window()
    assert client.wait() == 0
