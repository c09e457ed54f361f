"""The signals a session ends a program with (SIGTERM at logout, SIGHUP when its terminal goes,
SIGINT for Ctrl+C) end the client as closing its window does: exit status 0, every process of
its tree gone within a second even while the page spins in an endless loop, and the game's
stores (its cookie, its local storage) there at the next launch."""

import os
import signal
import time
from pathlib import Path

import pytest

from harness.game_server import Gate
from harness.procs import descendants, live_processes, wait_until

PAGES = Path(__file__).parent / "pages"
# Left to the page before it starts spinning: the engine writes local storage lazily.
SETTLE = 2.0
# After storing, waits for the test to open /go, then spins for good.
SPIN = ("<script>e2eReport('spin:ready', true).then(function () { return fetch('/go'); })"
        ".then(function () { for (;;) {} });</script>")


@pytest.mark.parametrize("signum", [signal.SIGTERM, signal.SIGHUP, signal.SIGINT],
                         ids=["SIGTERM", "SIGHUP", "SIGINT"])
def test_a_session_signal_ends_everything_under_an_endless_loop_and_keeps_the_stores(
        signum, game, display, launch, user):
    go = Gate()
    spinning = (PAGES / "persist.html").read_text().replace("</body>", SPIN + "</body>")
    game.route("/launcher.php", body=spinning)
    game.route("/go", gate=go)
    client = launch(display, user=user)
    client.window()
    stored = game.wait_for_report("persist:after")
    assert stored["stored"] and stored["cookie"] == stored["stored"], stored
    game.wait_for_report("spin:ready")
    time.sleep(SETTLE)
    go.open()
    game.wait_for_requests("/go")
    time.sleep(1.0)  # the page is in its loop by now
    tree = descendants(client.pid) | {client.pid}
    assert len(tree) > 2, "no engine processes to watch"

    os.kill(client.pid, signum)
    sent_at = time.monotonic()

    def gone():
        alive = {pid for pid, _, _ in live_processes()}
        return not (tree & alive)
    wait_until(gone, timeout=15, interval=0.02, what="the client's processes to end")
    took = time.monotonic() - sent_at
    print(f"{signal.Signals(signum).name}: every process of the client's tree gone {took:.2f} s"
          " after the signal")
    assert client.wait() == 0
    assert took <= 1.0, f"processes of the client outlived the signal by {took:.2f} s"

    game.reset()
    game.route("/launcher.php", page="persist.html")
    again = launch(display, user=user)
    before = game.wait_for_report("persist:before")
    assert before == {"cookie": stored["cookie"], "stored": stored["stored"]}, before
    again.close_window()
    assert again.wait() == 0
