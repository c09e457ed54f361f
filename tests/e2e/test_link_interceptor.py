"""The link interceptor: a click on a link meant for a new window (target _blank, Ctrl or Shift)
becomes an open-URL bridge call, which the client refuses, so nothing opens and the page sees an
unhandled rejection; other clicks are left to the engine, whose navigations the navigation policy
decides."""

import time
from dataclasses import dataclass, field

import pytest

from harness import display as x

OTHER_SITE = "https://other.orvane.test/landing.html?via=link"
GAME_LINK = "/landing.html?via=game"
GAME_LINK_ADDRESS = "https://game.orvane.test" + GAME_LINK
REFUSED = "Command plugin:opener|open_url not allowed by ACL"
QUIET = 2.0


@dataclass(frozen=True)
class Click:
    name: str
    case: dict  # what nav.html does (see the page)
    real: tuple | None = None  # (button, modifiers) of a click made with xdotool
    refused: bool = False  # the interceptor turned it into a refused open-URL call
    lands: str | None = None  # where the web view then goes, None when it stays
    opened: list = field(default_factory=list)  # addresses handed to the launcher


CLICKS = [
    # Turned into open-URL calls, which are refused: nothing happens at all.
    Click("target _blank to another site, real click",
          {"action": "ready", "href": OTHER_SITE, "target": "_blank"}, real=(1, ()),
          refused=True),
    Click("target _blank to another site, from script",
          {"action": "click", "href": OTHER_SITE, "target": "_blank"}, refused=True),
    Click("ctrl on a game link, real click",
          {"action": "ready", "href": GAME_LINK}, real=(1, ("ctrl",)), refused=True),
    Click("ctrl on a game link, from script",
          {"action": "dispatch", "href": GAME_LINK, "ctrl": True}, refused=True),
    Click("shift on a game link, real click",
          {"action": "ready", "href": GAME_LINK}, real=(1, ("shift",)), refused=True),
    Click("shift on another site, from script",
          {"action": "dispatch", "href": OTHER_SITE, "shift": True}, refused=True),
    Click("target _blank mailto",
          {"action": "click", "href": "mailto:joueur@orvane.test", "target": "_blank"},
          refused=True),
    Click("target _blank tel",
          {"action": "click", "href": "tel:+33123456789", "target": "_blank"}, refused=True),
    Click("target _blank http game host",
          {"action": "click", "href": "http://game.orvane.test/", "target": "_blank"},
          refused=True),
    # Left to the engine. A new-window request opens nothing; a navigation goes through the
    # navigation policy as any other.
    Click("alt on a target _blank link",
          {"action": "dispatch", "href": OTHER_SITE, "target": "_blank", "alt": True}),
    Click("meta on a target _blank link",
          {"action": "dispatch", "href": OTHER_SITE, "target": "_blank", "meta": True}),
    Click("target _blank link to the own scheme",
          {"action": "click", "href": "orvane://localhost/", "target": "_blank"}),
    Click("prevented by the page, target _blank to another site",
          {"action": "click", "href": OTHER_SITE, "target": "_blank", "prevent": True}),
    Click("prevented by the page, ctrl on a game link",
          {"action": "dispatch", "href": GAME_LINK, "ctrl": True, "prevent": True}),
    Click("plain click on a game link",
          {"action": "click", "href": GAME_LINK}, lands=GAME_LINK_ADDRESS),
    Click("alt on a game link, real click",
          {"action": "ready", "href": GAME_LINK}, real=(1, ("alt",)), lands=GAME_LINK_ADDRESS),
    Click("alt on another site, real click",
          {"action": "ready", "href": OTHER_SITE}, real=(1, ("alt",)), opened=[OTHER_SITE]),
    Click("middle button on a game link, real click",
          {"action": "ready", "href": GAME_LINK}, real=(2, ()), lands=GAME_LINK_ADDRESS),
    Click("middle button on another site, real click",
          {"action": "ready", "href": OTHER_SITE}, real=(2, ()), opened=[OTHER_SITE]),
    Click("middle button on a game link, from script",
          {"action": "dispatch", "href": GAME_LINK, "button": 1}, lands=GAME_LINK_ADDRESS),
]


@pytest.mark.parametrize("click", CLICKS, ids=[c.name for c in CLICKS])
def test_a_click_on_a_link(click, game, display, launch, user):
    game.route("/launcher.php", page="nav.html")
    game.route_case({"settle": 2500, **click.case})
    client = launch(display)
    ready = game.wait_for_report("ready")
    window = client.window()
    if click.real:
        button, modifiers = click.real
        x.click(display.name, window, ready["x"], ready["y"], button, modifiers)

    if click.refused:
        rejection = game.wait_for_report("unhandled")
        assert rejection == {"reason": REFUSED, "reasonType": "string",
                             "instance": ready["instance"]}
    if click.lands:
        assert game.wait_for_report("landed") == {"url": click.lands, "top": True}
        time.sleep(QUIET)
    else:
        stayed = game.wait_for_report("stayed")
        assert stayed["instance"] == ready["instance"]
        time.sleep(0.5)

    unhandled = [r.value["reason"] for r in game.reports("unhandled")]
    assert unhandled == ([REFUSED] if click.refused else [])
    assert [e["args"] for e in user.launches()] == [[address] for address in click.opened]
    landed = [r.value["url"] for r in game.reports("landed")]
    assert landed == ([click.lands] if click.lands else [])
    assert not [r for r in game.requests() if r.host == "other.orvane.test"]
    assert x.client_windows(display.name, client.pid) == [window]
    assert client.running()
