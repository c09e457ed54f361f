"""Failures before the window exists: one report on standard error and status 101."""

from pathlib import Path

import pytest

from harness.client import APP_ID

SETUP_FAILURE = "Failed to setup app: error encountered during setup hook: "
NO_DISPLAY = "Failed to initialize gtk backend!"


def unused_x_display():
    """A display name no X server answers to."""
    for number in range(500, 600):
        if not Path(f"/tmp/.X11-unix/X{number}").exists() and \
                not Path(f"/tmp/.X{number}-lock").exists():
            return f":{number}"
    raise AssertionError("no unused X display number between 500 and 599")


def report_lines(client):
    return client.stderr.splitlines()


# Named rows: the display variables of a run with no display to reach (made when the row runs),
# and the error that follows the fixed words and ": " in the one report.
NO_DISPLAY_CASES = [
    ("nothing set", dict, lambda env: "no display is set (neither WAYLAND_DISPLAY nor DISPLAY)"),
    ("DISPLAY names no X server", lambda: {"DISPLAY": unused_x_display()},
     lambda env: f"cannot open display {env['DISPLAY']}"),
    ("WAYLAND_DISPLAY names no compositor", lambda: {"WAYLAND_DISPLAY": "wayland-none"},
     lambda env: "cannot open display wayland-none"),
]


@pytest.mark.parametrize("variables, error", [c[1:] for c in NO_DISPLAY_CASES],
                         ids=[c[0] for c in NO_DISPLAY_CASES])
def test_without_a_display_the_client_reports_and_exits_101(variables, error, game, launch):
    env = variables()
    client = launch(None, env=env)
    assert client.wait() == 101
    assert report_lines(client) == [f"{NO_DISPLAY}: {error(env)}"]
    assert client.stdout == ""
    assert not game.requests()


def test_an_uncreatable_data_directory_is_a_setup_failure(game, display, user, launch):
    blocker = user.root / "not-a-folder"
    blocker.write_text("a regular file where the data home's parent should be\n")
    client = launch(display, env={"XDG_DATA_HOME": str(blocker / "share")})
    assert client.wait() == 101
    folder = blocker / "share" / APP_ID
    assert report_lines(client) == [
        f"{SETUP_FAILURE}failed to create the web data directory {folder}: Not a directory"]
    assert client.stdout == ""
    assert not game.requests("/launcher.php")


def test_arguments_do_not_change_a_startup_failure(game, launch):
    client = launch(None, args=["--display=:0", "--help"])
    assert client.wait() == 101
    assert report_lines(client) == [
        f"{NO_DISPLAY}: no display is set (neither WAYLAND_DISPLAY nor DISPLAY)"]
    assert client.stdout == ""
