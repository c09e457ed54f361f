"""The navigation policy: the web view stays on the game's HTTPS site and on blank documents,
telephone, mail and other HTTPS addresses go to the desktop's launcher, everything else is
dropped; new windows are never opened; the launcher is started detached and never holds up the
client."""

import os
import signal
import time
from dataclasses import dataclass
from pathlib import Path

import pytest

from harness import display as x
from harness.client import FAKE_LAUNCHERS, FAKE_LAUNCHER_SOURCE
from harness.procs import wait_until

OTHER_SITE = "https://other.orvane.test/landing.html?via=link"
# Left for a denied navigation or a launch to show up before a test says it did not.
QUIET = 1.5


def open_nav_page(game, display, launch, case, **launch_args):
    """Starts the client on the navigation page with this case; returns the client and the
    page's 'ready' report (where its link is)."""
    game.route("/launcher.php", page="nav.html")
    game.route_case(case)
    client = launch(display, **launch_args)
    return client, game.wait_for_report("ready")


def click_the_link(game, client, ready, times=1):
    """Clicks the page's link as the player would (the page waits for each click with
    e2eCase.real): only a real click lets a navigation be handed to the desktop."""
    for count in range(1, times + 1):
        x.click(client.display, client.window(), ready["x"], ready["y"])
        game.wait_for_reports("clicked", count=count)


def launched(user):
    return [(entry["program"], entry["args"]) for entry in user.launches()]


def top_landings(game):
    return [r.value["url"] for r in game.reports("landed") if r.value["top"]]


def requests_to(game, host):
    return [r for r in game.requests() if r.host == host]


def assert_still_on_the_page(game, ready):
    stayed = game.wait_for_report("stayed")
    assert stayed["instance"] == ready["instance"], "the page was replaced"
    assert stayed["url"] == "https://game.orvane.test/launcher.php?client=native"
    assert len(game.reports("ready")) == 1, "the page was loaded again"


def test_a_link_to_another_site_is_handed_to_the_browser_once_per_click(game, display, launch,
                                                                        user):
    client, ready = open_nav_page(game, display, launch, {"action": "ready", "href": OTHER_SITE})
    window = client.window()
    for count in range(1, 4):
        x.click(display.name, window, ready["x"], ready["y"])
        wait_until(lambda: len(user.launches()) >= count, what=f"launch number {count}")
    time.sleep(QUIET)

    clicks = [r.value for r in game.reports("clicked")]
    assert len(clicks) == 3 and all(c["trusted"] and c["id"] == "link" for c in clicks), clicks
    assert launched(user) == [("xdg-open", [OTHER_SITE])] * 3
    assert not game.reports("landed")
    assert not requests_to(game, "other.orvane.test")
    assert len(game.reports("ready")) == 1, "the page was loaded again"
    assert client.running()
    assert x.client_windows(display.name, client.pid) == [window]


@dataclass(frozen=True)
class Link:
    name: str
    href: str
    opened: str | None  # the address handed to the launcher, None when nothing is opened
    lands: str | None  # where the web view goes, None when it stays


LINKS = [
    Link("sub-domain of the game host", "https://www.game.orvane.test/landing.html",
         "https://www.game.orvane.test/landing.html", None),
    Link("game host with a trailing dot", "https://game.orvane.test./landing.html",
         "https://game.orvane.test./landing.html", None),
    Link("mailto", "mailto:joueur@orvane.test?subject=Bonjour",
         "mailto:joueur@orvane.test?subject=Bonjour", None),
    Link("tel", "tel:+33123456789", "tel:+33123456789", None),
    Link("http on the game host", "http://game.orvane.test/landing.html?via=http", None, None),
    Link("own origin", "orvane://localhost/", None, None),
    Link("game host with another port", "https://game.orvane.test:8443/landing.html?via=port",
         None, "https://game.orvane.test:8443/landing.html?via=port"),
    Link("game host with the default port written out",
         "https://game.orvane.test:443/landing.html?via=443", None,
         "https://game.orvane.test/landing.html?via=443"),
    Link("game host in capitals", "HTTPS://GAME.ORVANE.TEST/landing.html?via=caps",
         None, "https://game.orvane.test/landing.html?via=caps"),
]


@pytest.mark.parametrize("link", LINKS, ids=[link.name for link in LINKS])
def test_where_a_link_leads(link, game, display, launch, user):
    times = 1 if link.lands else 2
    client, ready = open_nav_page(game, display, launch,
                                  {"action": "click", "href": link.href, "times": times,
                                   "real": True})
    click_the_link(game, client, ready, times)
    if link.lands:
        landed = game.wait_for_report("landed")
        assert landed == {"url": link.lands, "top": True}
        time.sleep(QUIET)
        assert not user.launches()
        return

    assert_still_on_the_page(game, ready)
    time.sleep(0.5)  # the last click's launch is recorded by then
    expected = [("xdg-open", [link.opened])] * times if link.opened else []
    assert launched(user) == expected
    assert not game.reports("landed")


@pytest.mark.parametrize("address", ["http://game.orvane.test/landing.html?via=script",
                                     "orvane://localhost/lobby",
                                     "about:blank?x"])
def test_a_script_location_change_off_the_site_is_dropped(address, game, display, launch, user):
    _, ready = open_nav_page(game, display, launch, {"action": "location", "href": address})
    assert_still_on_the_page(game, ready)
    assert not user.launches()
    assert not game.reports("landed")


def test_a_frame_of_another_site_is_refused_and_nothing_is_handed_out(game, display, launch,
                                                                     user):
    """A frame's load is no user action and no top-level redirect: nothing goes to the
    desktop, however often the page gives the frame the address."""
    address = "https://other.orvane.test/landing.html?via=frame"
    _, ready = open_nav_page(game, display, launch,
                             {"action": "frame", "href": address, "times": 3, "gap": 1000})
    assert_still_on_the_page(game, ready)
    assert launched(user) == []
    assert not requests_to(game, "other.orvane.test")
    assert not game.reports("landed")


FLOOD = "https://other.orvane.test/landing.html?via=flood"
HAND_OFF_LINE = "dropped a hand-off to the desktop"


def test_hand_off_flood_is_bounded_and_a_real_click_still_opens(game, display, launch, user):
    """200 script navigations to another site in two seconds and ten frames of it open no
    browser tab, with one line on standard error; a real click on a link to another site right
    after still opens it, once."""
    client, ready = open_nav_page(game, display, launch,
                                  {"action": "flood", "flood": FLOOD, "times": 200, "frames": 10,
                                   "href": OTHER_SITE, "settle": 4000})
    game.wait_for_report("flooded", timeout=60)
    time.sleep(QUIET)
    # Neither script navigations nor frames are user actions or top-level redirects.
    assert user.launches() == []
    lines = [line for line in client.stderr.splitlines() if HAND_OFF_LINE in line]
    assert len(lines) == 1, client.stderr
    assert all(len(line) < 400 for line in lines), lines

    x.click(display.name, client.window(), ready["x"], ready["y"])
    wait_until(lambda: any(e["args"] == [OTHER_SITE] for e in user.launches()),
               what="the clicked link's launch")
    assert_still_on_the_page(game, ready)
    assert [e["args"] for e in user.launches()].count([OTHER_SITE]) == 1
    assert client.running()


FIRST_FRAME = "/landing.html?via=frame"
SRCDOC = "<p>srcdoc</p><script>parent.e2eReport('srcdoc-ran', location.href);</script>"


@pytest.mark.parametrize("attribute, value, allowed", [
    ("src", "about:blank", True),
    ("src", "about:blank#x", False),
    ("srcdoc", SRCDOC, False),
], ids=["about:blank allowed", "about:blank with a fragment refused", "srcdoc refused"])
def test_blank_and_inline_frames(attribute, value, allowed, game, display, launch, user):
    """A frame first shows a game page, then is sent to a blank or inline document: where the
    navigation is refused it keeps the game page."""
    open_nav_page(game, display, launch, {"action": "frame-then", "first": FIRST_FRAME,
                                          "attribute": attribute, "value": value})
    first = game.wait_for_report("frame-first")
    assert first["url"] == "https://game.orvane.test" + FIRST_FRAME
    seen = game.wait_for_report("frame")
    if allowed:
        assert seen["url"] == "about:blank"
    else:
        assert seen["url"] == "https://game.orvane.test" + FIRST_FRAME
    game.wait_for_report("stayed")
    assert not game.reports("srcdoc-ran")
    assert not user.launches()


@pytest.mark.parametrize("address", ["/landing.html?via=open", OTHER_SITE],
                         ids=["game page", "other site"])
def test_window_open_opens_nothing(address, game, display, launch, user):
    client, ready = open_nav_page(game, display, launch, {"action": "open", "href": address})
    window = client.window()
    game.wait_for_report("opened")
    assert_still_on_the_page(game, ready)
    assert x.client_windows(display.name, client.pid) == [window]
    assert not game.reports("landed")
    assert not requests_to(game, "other.orvane.test")
    assert not user.launches()


@pytest.mark.parametrize("address", ["/landing.html?via=blank", OTHER_SITE],
                         ids=["game page", "other site"])
def test_a_link_to_a_new_window_opens_no_window(address, game, display, launch, user):
    client, ready = open_nav_page(game, display, launch,
                                  {"action": "ready", "href": address, "target": "_blank"})
    window = client.window()
    x.click(display.name, window, ready["x"], ready["y"])
    game.wait_for_report("clicked")
    time.sleep(QUIET)
    assert x.client_windows(display.name, client.pid) == [window]
    assert not game.reports("landed")
    assert not requests_to(game, "other.orvane.test")
    assert not user.launches()
    assert len(game.reports("ready")) == 1


def only_fake_launchers(user, *removed):
    """PATH holding only the fake launchers that are left: the system's own gio must not be
    found behind them."""
    for name in removed:
        (user.fake_bin / name).unlink()
    return {"PATH": str(user.fake_bin)}


def test_without_any_launcher_the_navigation_is_dropped_and_nothing_else_happens(
        game, display, launch, user):
    env = only_fake_launchers(user, *FAKE_LAUNCHERS)
    client, ready = open_nav_page(game, display, launch,
                                  {"action": "click", "href": OTHER_SITE, "times": 2,
                                   "real": True}, env=env)
    click_the_link(game, client, ready, 2)
    assert_still_on_the_page(game, ready)
    assert not user.launches()
    assert not game.reports("landed")
    assert not requests_to(game, "other.orvane.test")
    assert client.running()
    client.close_window()
    assert client.wait() == 0


@pytest.mark.parametrize("removed, program, args", [
    (("xdg-open",), "gio", ["open", OTHER_SITE]),
    (("xdg-open", "gio"), "gnome-open", [OTHER_SITE]),
    (("xdg-open", "gio", "gnome-open"), "kde-open", ["--", OTHER_SITE]),
], ids=["gio", "gnome-open", "kde-open"])
def test_the_next_launcher_is_tried_when_one_is_missing(removed, program, args, game, display,
                                                        launch, user):
    env = only_fake_launchers(user, *removed)
    client, ready = open_nav_page(game, display, launch,
                                  {"action": "click", "href": OTHER_SITE, "real": True}, env=env)
    click_the_link(game, client, ready)
    assert_still_on_the_page(game, ready)
    time.sleep(0.5)
    assert launched(user) == [(program, args)]


def test_a_launch_leaves_no_child_of_the_client_and_runs_detached(game, display, launch, user):
    client, ready = open_nav_page(game, display, launch,
                                  {"action": "click", "href": "tel:+33123456789", "times": 3,
                                   "real": True})
    click_the_link(game, client, ready, 3)
    assert_still_on_the_page(game, ready)
    time.sleep(0.5)
    launches = user.launches()
    assert len(launches) == 3

    client_sid = os.getsid(client.pid)
    for entry in launches:
        assert entry["ppid"] != client.pid, f"the launcher was the client's child: {entry}"
        assert entry["pgid"] != client.pid, f"the launcher ran in the client's group: {entry}"
        assert entry["sid"] != client_sid, f"the launcher ran in the client's session: {entry}"
        assert entry["streams"] == ["/dev/null"] * 3, f"the launcher's streams: {entry}"

    children = child_processes(client.pid)
    assert not [c for c in children if c.state == "Z"], f"zombie children: {children}"
    strays = [c for c in children if "WebKit" not in c.command]
    assert not strays, f"children of the client other than the engine's: {strays}"
    for entry in launches:
        assert _state(entry["pid"]) != "Z", f"the launcher {entry['pid']} was left a zombie"


def test_a_slow_launcher_does_not_hold_up_the_client(game, display, launch, user, resources):
    slow = user.fake_bin / "xdg-open"
    slow.write_text(FAKE_LAUNCHER_SOURCE.format(record=str(user.launch_record))
                    + "import time\ntime.sleep(30)\n")
    # The launchers run detached, outside every process group the harness ends: end them here.
    resources.add(user, lambda: _end_launchers(user))

    client, ready = open_nav_page(game, display, launch,
                                  {"action": "click", "href": OTHER_SITE, "times": 2,
                                   "real": True, "probe": True, "settle": 500})
    for count in (1, 2):
        x.click(client.display, client.window(), ready["x"], ready["y"])
        probes = [r.value for r in game.wait_for_reports("probe", count=count, timeout=25)]
    assert_still_on_the_page(game, ready)
    launches = user.launches()
    assert len(launches) == 2
    # Both launchers are still asleep: the client did not wait for either to finish.
    assert all(_alive(entry["pid"]) for entry in launches)
    for probe in probes:
        assert probe["state"] == "rejected", probe
        assert probe["ms"] < 10000, f"a bridge call took {probe['ms']:.0f} ms after a launch"
    assert client.running()


@dataclass(frozen=True)
class Child:
    pid: int
    state: str
    command: str


def child_processes(pid):
    children = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
            command = (entry / "cmdline").read_bytes().replace(b"\0", b" ").decode(
                errors="replace").strip()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        if int(fields[1]) == pid:
            name = stat[stat.index("(") + 1:stat.rindex(")")]
            children.append(Child(int(entry.name), fields[0], command or f"[{name}]"))
    return children


def _state(pid):
    try:
        stat = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    return stat[stat.rindex(")") + 2:].split()[0]


def _alive(pid):
    state = _state(pid)
    return state is not None and state != "Z"


def _end_launchers(user):
    for entry in user.launches():
        if _alive(entry["pid"]):
            try:
                os.kill(entry["pid"], signal.SIGKILL)
            except ProcessLookupError:
                pass
    return []
