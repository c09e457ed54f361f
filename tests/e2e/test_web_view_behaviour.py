"""What the shell does with the web view on the page's behalf: the mouse's back and forward
buttons reach the page as DOM buttons 3 and 4 (with no page behind, they move nothing), and
window.close() takes the web view away while the window and the application stay."""

import time

from harness import display as x


def test_back_and_forward_buttons_reach_the_page_as_buttons_3_and_4(game, display, launch):
    game.route("/launcher.php", page="web_view_behaviour.html")
    game.route_case("buttons")
    client = launch(display)
    window = client.window()
    game.wait_for_report("loaded")
    x.click(display.name, window, 200, 150, button=8)
    x.click(display.name, window, 220, 160, button=9)
    presses = game.wait_for_reports("mouse", count=4)
    # Reports may arrive out of order; what matters is which events the page saw, and where.
    seen = sorted((r.value["button"], r.value["type"], r.value["target"], r.value["x"],
                   r.value["y"]) for r in presses)
    assert seen == [(3, "mousedown", "target", 200, 150), (3, "mouseup", "target", 200, 150),
                    (4, "mousedown", "target", 220, 160), (4, "mouseup", "target", 220, 160)]
    time.sleep(1.0)
    assert not game.reports("pagehide"), "a mouse button moved the history"
    client.close_window()
    assert client.wait() == 0


def test_window_close_from_the_page_leaves_the_window_and_the_application(game, display, launch):
    game.route("/launcher.php", page="web_view_behaviour.html")
    game.route_case("close")
    client = launch(display)
    window = client.window()
    game.wait_for_report("loaded")
    game.wait_for_report("pagehide", timeout=15)  # the engine let the page close its view
    time.sleep(1.0)
    assert client.running()
    assert x.client_windows(display.name, client.pid) == [window]
    client.close_window()
    assert client.wait() == 0


def test_the_web_view_settings_as_a_page_meets_them(game, display, launch):
    """Clipboard access from scripts off, Web Audio and WebGL there, the page cache on. (The web
    inspector shows nothing a page or a key press can reach, and back and forward swipes need a
    touchpad, which no test display has.)"""
    # no-store, the test server's default, would keep the page out of the page cache.
    game.route("/launcher.php", page="settings.html", headers=[("Cache-Control", "no-cache")])
    client = launch(display)
    seen = game.wait_for_report("settings")
    wrong = []
    if (seen["copy"], seen["paste"]) != (False, False):
        wrong.append(f"a page script reached the clipboard: copy {seen['copy']}, paste {seen['paste']}")
    if seen["audioContext"] != "function":
        wrong.append(f"no Web Audio: AudioContext is {seen['audioContext']}")
    if seen["webgl"] is not True:
        wrong.append("no WebGL context")

    # Left for another page of the site and brought back from the page cache, not reloaded.
    game.wait_for_report("away")
    shown = [r.value for r in game.wait_for_reports("shown", count=2)]
    if shown != [{"persisted": False, "instance": seen["instance"]},
                 {"persisted": True, "instance": seen["instance"]}]:
        wrong.append(f"not brought back from the page cache: {shown}")

    assert not wrong, "\n".join(wrong)
    client.close_window()
    assert client.wait() == 0
