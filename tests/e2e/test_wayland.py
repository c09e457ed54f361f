"""The client under Wayland (headless sway): an xdg toplevel with the application's app_id and
fixed title, its own header bar with the minimize, maximize and close buttons, the game page
loaded and marked, and the two ways it ends. The client's standard error is held to the same
gate as under X11 (the `launch` fixture's end-of-run checks); the compositor's own warnings go to
its log (sway.log in the test's folder), never to the client's standard error."""

from harness.client import APP_ID, GAME_ADDRESS, WINDOW_TITLE
from harness.picture import Box, Picture

# Adwaita's header bar is 46 px high at scale 1; its buttons sit in the last 150 px or so.
HEADER_BAR_HEIGHT = 46
BUTTON_STRIP = 160


def differs_from(background, threshold=60):
    def test(colour):
        return sum(abs(a - b) for a, b in zip(colour, background)) > threshold
    return test


def glyph_runs(picture, box, test):
    """The columns of box that hold a pixel passing test, grouped into runs of touching columns:
    one run per icon or word drawn on a plain bar."""
    columns = sorted({x for x, _ in picture.matching(box, test)})
    runs = []
    for x in columns:
        if runs and x - runs[-1][1] <= 2:
            runs[-1][1] = x
        else:
            runs.append([x, x])
    return [tuple(run) for run in runs]


def test_the_window_has_the_app_id_title_and_header_bar_buttons(game, sway, launch, tmp_path):
    client = launch(None, env=sway.client_env())
    window = sway.wait_for_window(client)
    assert window["shell"] == "xdg_shell"
    assert window["app_id"] == APP_ID
    assert window["name"] == WINDOW_TITLE
    game.wait_for_report("marks:top")

    rect = window["rect"]
    shot = Picture(sway.screenshot(tmp_path / "window.png", rect))
    assert (shot.width, shot.height) == (rect["width"], rect["height"])
    # The header bar: one background colour across the top, with the title in the middle and
    # the three buttons at the right end, drawn by the client itself (sway draws no border).
    background = shot[(shot.width // 3, 4)]
    bar = Box(0, 6, shot.width, HEADER_BAR_HEIGHT - 6)
    marks = differs_from(background)
    right = glyph_runs(shot, Box(shot.width - BUTTON_STRIP, bar.top, shot.width - 4, bar.bottom),
                       marks)
    assert len(right) == 3, f"header bar buttons at the right end: {right} (see {shot.path})"
    title = glyph_runs(shot, Box(shot.width // 3, bar.top, shot.width * 2 // 3, bar.bottom), marks)
    assert title, f"no title in the middle of the header bar (see {shot.path})"

    sway.close(client.pid)
    assert client.wait() == 0


def test_the_game_page_is_marked_and_exit_ends_with_the_pages_code(game, sway, launch):
    game.route("/launcher.php", page="invoke.html")
    game.route_case({"calls": [], "exit": [3]})
    client = launch(None, env=sway.client_env())
    sway.wait_for_window(client)
    ready = game.wait_for_report("ready")
    assert ready["url"] == GAME_ADDRESS
    assert ready["bridge"] == "object"
    marks = ready["marks"]
    assert (marks["nativeType"], marks["native"], marks["attribute"]) == ("boolean", True, "native")
    assert client.wait() == 3


def test_closing_the_window_through_the_compositor_ends_with_0(game, sway, launch):
    client = launch(None, env=sway.client_env())
    sway.wait_for_window(client)
    game.wait_for_report("load")
    sway.close(client.pid)
    assert client.wait() == 0
    assert not sway.client_windows(client.pid)
