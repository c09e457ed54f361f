"""The client marks the game's top-level pages as native, from their first script on, and leaves
every frame inside them unmarked."""

import time

from harness.client import GAME_ADDRESS

UNMARKED = ("undefined", "undefined", None)  # typeof the flag, typeof the dataset key, attribute


def test_the_game_address_is_loaded_and_marked_native_at_its_first_script(game, display, launch):
    launch(display)

    top = game.wait_for_report("marks:top")
    assert top["url"] == GAME_ADDRESS
    assert top["top"] is True
    assert (top["nativeType"], top["native"]) == ("boolean", True)
    assert (top["clientType"], top["client"]) == ("string", "native")
    assert top["attribute"] == "native"

    first = game.requests("/launcher.php")[0]
    assert (first.method, first.host, first.port, first.target) == \
        ("GET", "game.orvane.test", 443, "/launcher.php?client=native")


def marks(report):
    return report["nativeType"], report["clientType"], report["attribute"]


def test_no_frame_carries_the_marks(game, display, user, launch):
    launch(display)
    load = game.wait_for_report("load")
    # The top page keeps its marks after its frames have loaded.
    assert (load["marks"]["native"], load["marks"]["client"]) == (True, "native")

    # What the top page saw inside each frame it may look into, once everything had loaded.
    seen = game.wait_for_report("frames")
    assert "inaccessible" in seen["cross-origin"]
    for name in ("same-origin", "srcdoc", "blank", "created"):
        assert marks(seen[name]) == UNMARKED, f"{name} frame, seen from the page: {seen[name]}"
    for key in ("marks:blank-initial", "marks:created"):
        assert marks(game.wait_for_report(key)) == UNMARKED, key

    # What the documents that loaded in frames saw of themselves. The same-origin frame and the
    # frame of the game host on another port (another origin, still the game's site) must load.
    same = game.wait_for_reports("marks:same-origin")[0]
    assert same.value["url"] == "https://game.orvane.test/frame.html?name=same-origin"
    assert marks(same.value) == UNMARKED
    cross = game.wait_for_reports("marks:cross-origin")[0]
    assert (cross.host, cross.port) == ("game.orvane.test", 8443)
    assert cross.value["top"] is False
    assert marks(cross.value) == UNMARKED

    # A frame of another site and a srcdoc frame are refused by the navigation policy: neither
    # document runs. Nobody clicked, and a frame's load is no top-level redirect: the other site
    # is not handed to the desktop either.
    time.sleep(1.0)  # reports sent while the page loaded are all in by now
    assert not game.reports("marks:cross-site"), "the other site's frame loaded"
    assert not game.reports("marks:srcdoc"), "the srcdoc frame's document ran"
    assert marks(seen["cross-site"]) == UNMARKED, f"cross-site frame: {seen['cross-site']}"
    assert not user.launches(), user.launches()


def test_the_marks_are_set_again_after_a_navigation_and_a_reload(game, display, launch):
    game.route("/launcher.php", page="marks_steps.html")
    client = launch(display)
    steps = [r.value for r in game.wait_for_reports("marks:step", count=3)]
    assert [(s["step"], s["url"]) for s in steps] == [
        (0, GAME_ADDRESS), (1, "https://game.orvane.test/marks_steps.html?ailleurs"),
        (2, "https://game.orvane.test/marks_steps.html?ailleurs")]
    for seen in steps:
        assert (seen["nativeType"], seen["native"], seen["clientType"], seen["attribute"]) == \
            ("boolean", True, "string", "native"), seen
    client.close_window()
    assert client.wait() == 0
