"""What the client holds for a request it refuses: nothing that stays. A frame of another origin
floods the bridge scheme with requests that carry a wrong invoke key; the client answers none of
them, lets the engine drop each one at once (the frame's fetch fails as a network error, so a
page's bridge call falls back to the message handler, which drops it too: its promise stays
pending), and its whole process tree comes back to within 100 MiB of where it was."""

import pytest

from harness.memory import SANITIZED, settled_kb, tree_held_kb

WRONG_KEY_LINE = "wrong invoke key"
GROWTH_LIMIT_KB = 100 * 1024
NETWORK_ERROR = "TypeError"

FLOODS = [
    # The route as players would meet it: many small requests.
    pytest.param({"count": 50000, "bodyBytes": 0, "batch": 500}, id="50,000 small requests"),
    # Fewer requests, each with a body of its own of a mebibyte, which the client never reads.
    pytest.param({"count": 400, "bodyBytes": 1024 * 1024, "batch": 20},
                 id="400 requests of 1 MiB"),
]


@pytest.mark.parametrize("flood", FLOODS)
def test_a_frame_flooding_the_scheme_with_a_wrong_key_leaves_nothing_held(game, display, launch,
                                                                          flood):
    game.route("/launcher.php", page="scheme_flood_top.html")
    game.route_case({"flood": flood})
    client = launch(display)
    game.wait_for_report("ready", timeout=30)
    before = settled_kb(tree_held_kb, client.pid, 2.5)
    assert game.wait_for_report("flooded", timeout=300) == {"sent": True}
    seen = game.wait_for_reports("flood", where=lambda r: r.port == 8443, timeout=30)[0].value
    # The page's own calls are still answered.
    calls = game.wait_for_report("calls", timeout=120)
    after = settled_kb(tree_held_kb, client.pid)
    assert SANITIZED or after - before <= GROWTH_LIMIT_KB, \
        f"the process tree went from {before} to {after} kB; the frame saw {seen}"
    assert all(call["outcome"]["state"] == "rejected" for call in calls), calls
    # What the frame sees: every request fails as a network error, none is answered.
    assert seen["fulfilled"] == 0, seen
    assert seen["rejected"] == flood["count"], seen
    assert seen["reason"].startswith(NETWORK_ERROR), seen
    stderr = client.stderr
    assert 1 <= sum(WRONG_KEY_LINE in line for line in stderr.splitlines()) <= 5, stderr
    assert len(stderr.encode()) < 4096, stderr[:3000]
    assert client.running()
    client.close_window()
    assert client.wait() == 0
    print(f"tree {before} -> {after} kB; the frame saw {seen}")
