"""What the page API and the bridge internals do inside a game page, beyond their being there: the
labels and path constants, event delivery, the one-shot callback registry, the queue of calls made
before the routing function exists, the payload replacer, revealItemInDir's list, the scheme
route's failure flag and the cross-origin headers of the bridge scheme (see page_api.html)."""

import pytest

EXIT_ARGS = "invalid args `code` for command `exit`: "
RELAUNCH_REFUSED = {"state": "rejected", "reasonType": "string",
                    "reason": "Command plugin:process|restart not allowed by ACL"}


def decoded_code(what):
    """The exit command's argument failure for a code the JSON decoder read as what."""
    return f"{EXIT_ARGS}invalid type: {what}, expected i32"


# (check of page_api.html, what it must have seen)
CHECKS = [
    ("metadata labels",
     {"currentWindow": {"label": "main"}, "currentWebview": {"label": "main"}}),
    ("path constants", {"plugins": {"sep": "/", "delimiter": ":"}, "sep": "/", "delimiter": ":"}),
    ("event delivery and unregisterListener",
     {"seen": [["second", {"event": "partie", "payload": {"tour": 1}, "id": 8}]],
      "listeners": ["8"], "firstLeft": False, "warnings": []}),
    ("callbacks run once, leaving the registry first",
     {"runs": [{"value": "premier", "registered": False}], "warnsWithId": True}),
    ("runCallback on an unknown id warns", {"count": 1, "namesId": True}),
    ("calls wait for the routing function",
     {"before": "pending", "after": RELAUNCH_REFUSED, "sent": ["plugin:process|restart"]}),
    # What the native side decoded shows what the replacer made of each value.
    ("payload replacer",
     {"map": decoded_code('string "sept"'), "uint8Array": decoded_code("sequence"),
      "arrayBuffer": decoded_code("sequence"), "hook": decoded_code('string "depuis le crochet"')}),
    ("revealItemInDir sends a list",
     [{"cmd": "plugin:opener|reveal_item_in_dir",
       "payload": {"paths": ["/home/joueur/partie.sav"]}},
      {"cmd": "plugin:opener|reveal_item_in_dir", "payload": {"paths": ["/a", "/b"]}}]),
    ("bridge scheme answers carry the cross-origin headers",
     {"get": {"status": 405, "text": "only POST and OPTIONS are allowed"},
      "post": {"status": 500, "text": "missing Orvane-Callback header"}}),
]


@pytest.fixture
def page_checks(game, display, launch):
    """Runs page_api.html's checks of CHECKS once in a game page and gives what each saw."""
    game.route("/launcher.php", page="page_api.html")
    game.route_case({"only": [name for name, _ in CHECKS]})
    client = launch(display)
    game.wait_for_report("checks-done")
    seen = {name: game.wait_for_report(f"check:{name}") for name, _ in CHECKS}
    assert client.running()
    client.close_window()
    assert client.wait() == 0
    return seen


def test_page_api_behaviour(page_checks):
    wrong = []
    for name, expected in CHECKS:
        if page_checks[name] != expected:
            wrong.append(f"{name}: saw {page_checks[name]!r}, expected {expected!r}")
    assert not wrong, "\n".join(wrong)


def test_the_scheme_failed_flag_lasts_for_the_page_and_starts_afresh_after_a_reload(
        game, display, launch):
    # The page's own policy forbids fetching ipc:, so the scheme route fails on it.
    game.route("/launcher.php", page="page_api.html",
               headers=[("Content-Security-Policy", "connect-src 'self'")])
    game.route_case({"only": ["scheme route: a failure sticks for the page"], "reloadOnce": True})
    client = launch(display)
    name = "check:scheme route: a failure sticks for the page"
    first, again = [report.value for report in game.wait_for_reports(name, count=2)]
    for calls in (first, again):
        # Both calls are answered (over the message route); only the first tried the scheme.
        assert [call["outcome"] for call in calls] == [RELAUNCH_REFUSED, RELAUNCH_REFUSED]
        assert [call["schemeWarnings"] for call in calls] == [1, 0], calls
    done = game.wait_for_reports("checks-done", count=2)
    assert [report.value["reloaded"] for report in done] == [False, True]
    client.close_window()
    assert client.wait() == 0
