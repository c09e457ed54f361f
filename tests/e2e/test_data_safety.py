"""A client killed outright while the game writes its cookies and local storage starts again on
a readable web data directory that still holds what was written a few seconds earlier."""

import time

# What the engine has had this long to write must survive a SIGKILL.
DURABLE_AFTER = 3.0


def test_a_killed_client_keeps_what_was_written_before(game, display, launch, user):
    game.route("/launcher.php", page="write_loop.html")
    client = launch(display, user=user)
    assert game.wait_for_report("loop:found").get("stored") is None
    game.wait_for_reports("loop:wrote", count=20, timeout=60)  # about 5 s of writing
    time.sleep(3.0)

    # The last value the page had written DURABLE_AFTER seconds before the kill.
    kill_at = time.monotonic()
    written = [r for r in game.reports("loop:wrote") if r.at <= kill_at - DURABLE_AFTER]
    assert written, "the page wrote nothing early enough"
    durable = written[-1].value
    client.kill()

    game.reset()
    game.route("/launcher.php", page="write_loop.html")
    again = launch(display, user=user)
    found = game.wait_for_report("loop:found")
    assert found["cookie"] is not None and found["cookie"] >= durable, found
    assert found["stored"] is not None and found["stored"] >= durable, found
    game.wait_for_reports("loop:wrote", count=2)  # the restarted client writes on normally
    again.close_window()
    assert again.wait() == 0
