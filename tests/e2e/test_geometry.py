"""Size and place of the window at creation, and its minimum size."""

from dataclasses import dataclass

import pytest

from harness import display as x


@dataclass(frozen=True)
class Case:
    name: str
    screen: tuple  # Xvfb screen size, physical pixels
    scale: int  # GDK_SCALE
    top_margin: int | None  # openbox's top margin, or None for no window manager
    size: tuple  # expected inner size, physical pixels
    position: tuple  # expected position of the window (its frame, under openbox), physical


CASES = [
    Case("1280x720 screen: shrunk to the work area", (1280, 720), 1, None, (1280, 720), (0, 0)),
    Case("1920x1080 screen: centred", (1920, 1080), 1, None, (1360, 860), (280, 110)),
    Case("scale 2 on 3840x2160: centred at (280, 110) logical", (3840, 2160), 2, None,
         (2720, 1720), (560, 220)),
    Case("work area 1920x1040 at (0, 40) under a window manager", (1920, 1080), 1, 40,
         (1360, 860), (280, 130)),
]


@pytest.mark.parametrize("case", CASES, ids=[c.name for c in CASES])
def test_window_geometry_at_creation(case, make_display, make_openbox, launch):
    screen = make_display(*case.screen)
    if case.top_margin is not None:
        make_openbox(screen, case.top_margin)
        assert x.work_area(screen.name) == (0, case.top_margin, case.screen[0],
                                            case.screen[1] - case.top_margin)
    client = launch(screen, env={"GDK_SCALE": str(case.scale)} if case.scale != 1 else None)
    window = client.window()

    inner = x.stable_geometry(screen.name, window)
    where = x.outer_position(screen.name, window)
    detail = f"inner {inner}, frame extents {x.frame_extents(screen.name, window)}"
    assert (inner.width, inner.height) == case.size, detail
    assert where == case.position, detail


def test_the_window_cannot_be_shrunk_below_360_by_640(make_display, make_openbox, launch):
    screen = make_display(1920, 1080)
    make_openbox(screen)
    client = launch(screen)
    window = client.window()
    x.stable_geometry(screen.name, window)
    assert x.minimum_size(screen.name, window) == (360, 640)

    x.request_size(screen.name, window, 200, 300)
    shrunk = x.stable_geometry(screen.name, window)
    assert (shrunk.width, shrunk.height) == (360, 640)

    # The window stays resizable above its minimum.
    x.request_size(screen.name, window, 800, 700)
    resized = x.stable_geometry(screen.name, window)
    assert (resized.width, resized.height) == (800, 700)
