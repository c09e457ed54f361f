"""A game server that answers 502, 503 or 504 at the game address ("ask again later": a proxy
whose game is down, a maintenance window) is asked again by itself, as often as its Retry-After
asks within the client's bounds, while the player sees the server's own page (or the built-in
retry page when the answer has no body); the game comes back by itself once it answers."""

import time

import pytest

from test_launch_page import erring, wait_for_look

# The server's own maintenance page: it reports each showing, which is each time the client
# asked again.
BUSY_PAGE = ("<!doctype html><meta charset='utf-8'><script src='/report.js'></script>"
             "<p>Maintenance en cours</p><script>e2eReport('busy', location.href);</script>")


@pytest.mark.parametrize("status", [503, 502])
def test_a_busy_game_is_asked_again_as_it_asks_and_comes_back(status, game, display, launch):
    # Five seconds, where the client's own series would wait 2, 4, then 8 s.
    game.route("/launcher.php", status=status, headers=[("Retry-After", "5")], body=BUSY_PAGE)
    client = launch(display)
    shown = game.wait_for_reports("busy", count=3, timeout=40)
    gaps = [later.at - earlier.at for earlier, later in zip(shown, shown[1:])]
    assert all(4.5 <= gap <= 8.0 for gap in gaps), f"asked again after {gaps} s, not 5 s"
    assert shown[0].value.startswith("https://game.orvane.test/launcher.php"), shown[0].value
    assert f"the game server answered {status}" in client.stderr
    game.route("/launcher.php", page="launcher.php")
    back_from = time.monotonic()
    game.wait_for_report("marks:top", timeout=10)
    print(f"asked again after {[round(g, 2) for g in gaps]} s; the game back"
          f" {time.monotonic() - back_from:.1f} s after it answered")
    client.close_window()
    assert client.wait() == 0


def test_a_busy_answer_without_a_page_gets_the_retry_page(game, display, launch, tmp_path):
    game.route("/launcher.php", status=504, body=b"")
    client = launch(display)
    launched = time.monotonic()
    window = client.window()
    wait_for_look(display, window, tmp_path / "busy.png", erring, "the retry page")
    asked = len(game.requests("/launcher.php"))
    # Without a Retry-After the client keeps to its own series: waits doubling from 2 s, so the
    # next try is never further away than the time spent failing so far (however slow a loaded
    # machine was to show the page).
    game.wait_for_requests("/launcher.php", count=asked + 1,
                           timeout=min(time.monotonic() - launched, 60) + 5)
    game.route("/launcher.php", page="launcher.php")
    game.wait_for_report("marks:top", timeout=min(time.monotonic() - launched, 60) + 5)
    client.close_window()
    assert client.wait() == 0
