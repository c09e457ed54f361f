"""Ending the client from a game page: process.exit is the one bridge command a game page may
run; the client ends with the page's code. Restarting is refused."""

import time

import pytest

from harness import display as x

EXIT_CASES = [
    ("exit() ends with 0", [{"name": "exit", "api": "exit"}], False, 0),
    ("exit(7) ends with 7", [{"name": "exit", "api": "exit", "args": [7]}], False, 7),
    ("exit(0) ends with 0", [{"name": "exit", "api": "exit", "args": [0]}], False, 0),
    ("two exits in a row end once, with the first code",
     [{"name": "first", "api": "exit", "args": [3]},
      {"name": "second", "api": "exit", "args": [4]}], True, 3),
    ("invoke of the exit command with a code",
     [{"name": "exit", "api": "invoke", "args": ["plugin:process|exit", {"code": 12}]}],
     False, 12),
]


@pytest.mark.parametrize("calls, together, status", [c[1:] for c in EXIT_CASES],
                         ids=[c[0] for c in EXIT_CASES])
def test_a_game_page_ends_the_client_with_its_code(calls, together, status, game, display,
                                                   launch):
    game.route("/launcher.php", page="invoke.html")
    game.route_case({"calls": calls, "together": together})
    client = launch(display)
    assert game.wait_for_report("ready")["bridge"] == "object"
    assert client.wait() == status
    # The process ended once: no second start, no reload of the page before the end.
    assert len(game.requests("/launcher.php")) == 1
    assert "wrong invoke key" not in client.stderr


def test_relaunch_is_refused_and_the_client_keeps_running(game, display, launch):
    game.route("/launcher.php", page="invoke.html")
    game.route_case({"calls": [{"name": "relaunch", "api": "relaunch"}]})
    client = launch(display)
    window = client.window()
    outcome = game.wait_for_report("call:relaunch")
    assert outcome == {"state": "rejected", "reasonType": "string",
                       "reason": "Command plugin:process|restart not allowed by ACL"}
    time.sleep(2.0)
    assert client.running()
    assert x.client_windows(display.name, client.pid) == [window]
    assert len(game.requests("/launcher.php")) == 1, "the client started again"
    client.close_window()
    assert client.wait() == 0


def test_exit_is_refused_to_the_game_host_on_another_port(game, display, launch):
    """The game host on port 8443 is another origin: the navigation policy lets the web view go
    there, the page gets the bridge, but the access policy refuses it the exit command."""
    game.route("/launcher.php", page="nav.html")
    game.route_case({"action": "location", "href": "https://game.orvane.test:8443/invoke.html",
                     "calls": [{"name": "exit", "api": "exit", "args": [6]}]})
    client = launch(display)
    ready = game.wait_for_reports("ready", where=lambda r: r.port == 8443)[0]
    assert ready.value["bridge"] == "object"
    outcome = game.wait_for_reports("call:exit", where=lambda r: r.port == 8443)[0].value
    assert outcome == {"state": "rejected", "reasonType": "string",
                       "reason": "Command plugin:process|exit not allowed by ACL"}
    time.sleep(1.0)
    assert client.running()
    client.close_window()
    assert client.wait() == 0


def test_exit_gives_the_page_no_unload_pagehide_or_beforeunload(game, display, launch):
    game.route("/launcher.php", page="unload_exit.html")
    client = launch(display)
    assert game.wait_for_report("armed") == {"step": 1}
    assert client.wait() == 3
    time.sleep(2.0)  # a beacon sent as the page ended would be in by now
    ended = {(r.value["event"], r.value["step"]) for r in game.reports("ended")}
    assert not {event for event, step in ended if step == 1}, f"events at exit: {ended}"
    # The first document's leaving shows that such a report would have arrived.
    assert ("pagehide", 0) in ended, f"the events of a navigation did not arrive: {ended}"
