"""The client marks the game's top-level pages as native, from their first script on, and leaves
every frame inside them unmarked."""

from harness.client import GAME_ADDRESS


def test_the_game_address_is_loaded_and_marked_native_at_its_first_script(game, display, launch):
    launch(display)

    top = game.wait_for_report("marks:top")
    assert top["url"] == GAME_ADDRESS
    assert top["top"] is True
    assert (top["nativeType"], top["native"]) == ("boolean", True)
    assert (top["clientType"], top["client"]) == ("string", "native")
    assert top["attribute"] == "native"

    first = game.requests("/launcher.php")[0]
    assert (first.method, first.host, first.target) == \
        ("GET", "game.orvane.test", "/launcher.php?client=native")


# Named rows: the report key of each frame, and the address its document has.
FRAMES = [
    ("same-origin frame", "marks:same", "https://game.orvane.test/frame.html?name=same"),
    ("cross-origin frame", "marks:cross", "https://other.orvane.test/frame.html?name=cross"),
    ("srcdoc frame", "marks:srcdoc", "about:srcdoc"),
    ("about:blank frame, at once", "marks:blank-initial", "about:blank"),
    ("about:blank frame, after load", "marks:blank", "about:blank"),
    ("frame made by script", "marks:created", "about:blank"),
]


def test_no_frame_carries_the_marks(game, display, launch):
    launch(display)
    game.wait_for_report("load")

    marked = []
    for name, key, url in FRAMES:
        frame = game.wait_for_report(key)
        assert frame["url"] == url, name
        assert frame["top"] is False, name
        if (frame["nativeType"], frame["clientType"], frame["attribute"]) != \
                ("undefined", "undefined", None):
            marked.append(f"{name}: {frame}")
    assert not marked, "frames carrying a mark:\n" + "\n".join(marked)

    cross = game.reports("marks:cross")[0]
    assert cross.host == "other.orvane.test"
    # The top page keeps its marks after its frames have loaded.
    load = game.wait_for_report("load")
    assert (load["marks"]["native"], load["marks"]["client"]) == (True, "native")
