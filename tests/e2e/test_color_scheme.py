"""The page's prefers-color-scheme follows the desktop settings portal; without a bus or a
portal the client starts as usual and says nothing."""

from harness.client import Client

DARK, LIGHT = 1, 2  # the portal's color-scheme values
SETTING = ["org.freedesktop.appearance", "color-scheme"]


def scheme_reports(game, count, where=None):
    reports = game.wait_for_reports("scheme", count, where=where)
    return sorted((r.value for r in reports), key=lambda v: v["seq"])


def wait_for_scheme(game, dark):
    """The first report after start-up that shows the given scheme."""
    return game.wait_for_report("scheme", where=lambda r: r.value["seq"] > 0
                                and r.value["dark"] is dark)


def test_the_page_follows_the_portal_from_dark_to_light(game, display, launch, session_bus,
                                                        make_portal):
    game.route("/launcher.php", page="scheme.html")
    portal = make_portal(DARK)
    launch(display, bus=session_bus)

    first = scheme_reports(game, 1)[0]
    assert (first["seq"], first["dark"]) == (0, True), "the page did not start dark"
    asked = [args for method, args in portal.calls() if method in ("Read", "ReadOne")]
    assert SETTING in asked, f"the portal was asked only {portal.calls()}"

    game.wait_for_report("load")
    portal.set_color_scheme(LIGHT)
    wait_for_scheme(game, dark=False)
    portal.set_color_scheme(DARK)
    wait_for_scheme(game, dark=True)


def test_the_page_follows_the_portal_from_light_to_dark(game, display, launch, session_bus,
                                                        make_portal):
    game.route("/launcher.php", page="scheme.html")
    portal = make_portal(LIGHT)
    launch(display, bus=session_bus)

    first = scheme_reports(game, 1)[0]
    assert (first["seq"], first["dark"]) == (0, False)
    game.wait_for_report("load")
    portal.set_color_scheme(DARK)
    wait_for_scheme(game, dark=True)


def assert_starts_quietly(game, client: Client):
    load = game.wait_for_report("load")
    assert load == {"dark": False}
    client.window()
    client.close_window()
    assert client.wait() == 0
    assert client.stdout == ""
    assert client.stderr == ""


def test_without_a_session_bus_the_client_starts_normally_and_prints_nothing(game, display,
                                                                             launch):
    game.route("/launcher.php", page="scheme.html")
    assert_starts_quietly(game, launch(display))


def test_without_a_portal_on_the_bus_the_client_starts_normally_and_prints_nothing(
        game, display, launch, session_bus):
    game.route("/launcher.php", page="scheme.html")
    assert_starts_quietly(game, launch(display, bus=session_bus))
