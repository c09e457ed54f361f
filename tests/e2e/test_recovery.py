"""The player gets the game back when the engine fails: a web process that ends is replaced by a
reload of the game (a crash loop is not chased: the built-in French page stands in after three
reloads a minute), closing the window ends every process of the client's tree even under a page
in an endless loop, and a game server that cannot be reached gets the built-in page with its
retry button and tries by itself; an untrusted certificate stays the engine's hard stop.

The built-in page cannot report to the test server, so the tests read its state from the
window's pixels (as test_launch_page.py does) and its texts through the accessibility bus, and
watch what reaches the server. The engine's accessibility tree holds the page's heading, its
mark and its button, but not the status line's message, so the message is not read."""

import os
import signal
import subprocess
import time
from pathlib import Path

import pytest

from harness import display as x
from harness.accessibility import AccessibilityBus
from harness.game_server import Gate
from harness.procs import WaitTimeout, descendants, live_processes, wait_until
from test_launch_page import erring, look_at, wait_for_look

CRASH_LINE = "the web process crashed or was killed"
# What the built-in page's error state shows as text: its heading, the red mark and the button.
PAGE_TEXTS = ("Orvane Curulix", "La politique se joue à plusieurs.", "!", "Réessayer")


def launch_readable(launch, display, session_bus, resources, tmp_path):
    """The client with the accessibility bus up, so that its page's texts can be read."""
    reader = resources.add(AccessibilityBus(session_bus, tmp_path))
    client = launch(display, bus=session_bus, env={"NO_AT_BRIDGE": None})
    return client, reader


def check_page_texts(reader, display):
    texts = reader.wait_for_text(display.name, "Réessayer")
    for text in PAGE_TEXTS:
        assert text in texts, f"{text!r} is not on the page: {texts}"


def web_processes(client):
    found = []
    for pid in descendants(client.pid):
        try:
            if b"WebKitWebProcess" in Path(f"/proc/{pid}/cmdline").read_bytes():
                found.append(pid)
        except OSError:
            pass
    return found


def kill_web_processes(client):
    """SIGKILL to every web process of the client, as the out-of-memory killer would."""
    pids = wait_until(lambda: web_processes(client), timeout=10, what="a web process")
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    return pids


def test_a_killed_web_process_gives_the_game_back_with_its_login(game, display, launch):
    game.route("/launcher.php", page="persist.html")
    client = launch(display)
    first = game.wait_for_report("persist:after")
    assert first["cookie"], first
    game.wait_for_report("persist:before")
    kill_web_processes(client)
    killed_at = time.monotonic()
    again = game.wait_for_reports("persist:before", count=2, timeout=5)[1]
    assert again.at - killed_at <= 5
    assert again.value["cookie"] == first["cookie"], again.value
    assert f"orvane_page={first['cookie']}" in again.cookie
    assert client.running()
    assert client.stderr.count(CRASH_LINE) == 1, client.stderr
    client.close_window()
    assert client.wait() == 0


def test_a_crash_loop_is_not_chased_and_the_crash_page_loads_the_game_again(
        game, display, launch, session_bus, resources, tmp_path):
    game.route("/launcher.php", page="persist.html")
    client, reader = launch_readable(launch, display, session_bus, resources, tmp_path)
    window = client.window()
    # Every load of the game is killed as soon as the page reports: the first load and three
    # reloads, then the crash page.
    for count in range(1, 5):
        game.wait_for_reports("persist:before", count=count, timeout=15)
        kill_web_processes(client)
    look = wait_for_look(display, window, tmp_path / "crash.png", erring, "the crash page")
    check_page_texts(reader, display)
    time.sleep(3.0)  # a fifth load would have come by now
    loads = game.requests("/launcher.php")
    assert len(loads) == 4, [r.target for r in loads]
    assert client.stderr.count(CRASH_LINE) == 4, client.stderr
    assert "reloading the game" in client.stderr
    assert "not reloaded again" in client.stderr

    button = look.button()
    x.click(display.name, window, button.centre[0], button.centre[1])
    game.wait_for_reports("persist:before", count=5, timeout=10)
    assert client.running()
    client.close_window()
    assert client.wait() == 0


# Reports, waits for the test to open /go, then (on the page's exit) asks the client to end and
# spins in an endless loop; the exit request leaves before the loop starts.
SPIN = ("<!doctype html><meta charset='utf-8'><script src='/report.js'></script><script>"
        "e2eReport('ready', true).then(function () { return fetch('/go'); })"
        ".then(function () { %s for (;;) {} });</script>")


@pytest.mark.parametrize("how, page, status", [
    ("the window closed", SPIN % "", 0),
    ("the page's exit", SPIN % "window.__ORVANE__.process.exit(5);", 5),
], ids=["close", "exit"])
def test_an_endless_loop_outlives_no_ending_of_the_client(how, page, status, game, display,
                                                          launch):
    go = Gate()
    game.route("/launcher.php", body=page)
    game.route("/go", gate=go)
    client = launch(display)
    window = client.window()
    game.wait_for_report("ready")
    tree = descendants(client.pid) | {client.pid}
    assert web_processes(client)
    go.open()
    if how == "the window closed":
        game.wait_for_requests("/go")
        time.sleep(1.0)  # the page is in its loop by now
        x.close(display.name, window)
    assert client.wait() == status
    ended_at = time.monotonic()

    def gone():
        alive = {pid for pid, _, _ in live_processes()}
        return not (tree & alive)
    wait_until(gone, timeout=15, interval=0.05, what="the client's processes to end")
    assert time.monotonic() - ended_at <= 2.0, f"processes of the client outlived {how}"


def test_an_unreachable_game_gets_the_retry_page_and_comes_back_by_itself(
        game, display, launch, session_bus, resources, tmp_path):
    game.go_down()
    client, reader = launch_readable(launch, display, session_bus, resources, tmp_path)
    launched = time.monotonic()
    window = client.window()
    wait_for_look(display, window, tmp_path / "unreachable.png", erring, "the retry page")
    check_page_texts(reader, display)
    assert "the game could not be reached" in client.stderr
    assert not game.requests()
    game.come_up()
    # The waits between tries double from 2 s, so the next try is never further away than the
    # time spent failing so far (and never more than a minute).
    failing = time.monotonic() - launched
    game.wait_for_report("marks:top", timeout=min(failing, 60) + 5)
    client.close_window()
    assert client.wait() == 0


def test_the_game_cannot_go_back_to_the_retry_page(game, display, launch, tmp_path):
    """Each showing of the built-in page leaves an entry in the view's history; a game page that
    goes back to one, or to the oldest, stays where it is."""
    game.go_down()
    client = launch(display)
    window = client.window()
    wait_for_look(display, window, tmp_path / "unreachable.png", erring, "the retry page")
    game.route("/launcher.php", page="history_back.html")
    game.come_up()
    shown = game.wait_for_report("back:shown", timeout=70)
    assert shown["length"] > 1, shown
    game.wait_for_report("back:stayed", timeout=30)
    assert len(game.wait_for_reports("back:shown")) == 1
    look = look_at(display, window, tmp_path / "after-back.png")
    assert not (look.painted and erring(look)), look
    client.close_window()
    assert client.wait() == 0


def test_a_server_that_drops_the_connection_gets_the_retry_page_and_tries_again(
        game, display, launch, tmp_path):
    game.route("/launcher.php", drop=True)
    client = launch(display)
    window = client.window()
    first = game.wait_for_requests("/launcher.php")
    wait_for_look(display, window, tmp_path / "dropped.png", erring, "the retry page")
    # The first wait between tries is 2 s, the next 4 s.
    game.wait_for_requests("/launcher.php", count=len(first) + 1, timeout=10)
    assert client.running()
    client.close_window()
    assert client.wait() == 0


def test_the_retry_button_loads_the_game_at_once(game, display, launch, tmp_path):
    game.go_down()
    launched = time.monotonic()
    client = launch(display)
    window = client.window()
    wait_for_look(display, window, tmp_path / "unreachable.png", erring, "the retry page")
    shown = time.monotonic()
    # The first failure came between the launch and the page's showing; the client tries again
    # by itself 2, 6, 14, 30 and 62 s after it (waits doubling from 2 s). The click comes just
    # past the second try or a later one, with at least 6 s to go before the next, however slow
    # a loaded machine was to show the page.
    tries = [2, 6, 14, 30, 62, 122]
    past = next(after for after, before in zip(tries[1:], tries[2:])
                if shown + after + 1 + 6 < launched + before)
    time.sleep(shown + past + 1 - time.monotonic())
    game.come_up()
    button = look_at(display, window, tmp_path / "before-click.png").button()
    assert button is not None
    x.click(display.name, window, button.centre[0], button.centre[1])
    game.wait_for_reports("marks:top", timeout=10)
    # The page's probe (a fetch: it accepts anything) came first, then the game's load (a
    # navigation: it asks for HTML); a try of the client's own would bring the load alone.
    asked = [r.headers.get("Accept", "") for r in game.requests("/launcher.php")]
    assert asked and asked[0] == "*/*" and "text/html" in asked[-1], asked
    client.close_window()
    assert client.wait() == 0


@pytest.fixture
def network_lost():
    """The namespace's network without its default route, which is how GLib's network monitor
    tells that there is no network; network_lost.come_back() adds it again, as does the end of
    the test. Every run and worker has a network namespace of its own: the machine's routes are
    never touched."""
    def route(*argv):
        return subprocess.run(["ip", "route", *argv, "default", "dev", "lo"],
                              capture_output=True, text=True)

    class Network:
        @staticmethod
        def come_back():
            result = route("add")
            assert result.returncode == 0, result.stderr

    assert route("del").returncode == 0, "the namespace had no default route"
    yield Network()
    route("replace")


@pytest.mark.alone
def test_the_network_coming_back_loads_the_game_at_once(game, display, launch, network_lost,
                                                        tmp_path):
    game.go_down()
    client = launch(display)
    window = client.window()
    wait_for_look(display, window, tmp_path / "unreachable.png", erring, "the retry page")
    # Past the tries at 2 and 4 s, the next one by itself is 8 s after the last.
    time.sleep(7.0)
    game.come_up()
    network_lost.come_back()
    back_at = time.monotonic()
    report = game.wait_for_reports("marks:top", timeout=10)[0]
    assert report.at - back_at < 5.0
    client.close_window()
    assert client.wait() == 0


def test_an_untrusted_certificate_stays_a_hard_stop(game, display, launch, tmp_path):
    key, cert = tmp_path / "untrusted.key", tmp_path / "untrusted.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                    "-subj", "/CN=game.orvane.test", "-addext",
                    "subjectAltName=DNS:game.orvane.test", "-keyout", key, "-out", cert],
                   check=True, capture_output=True)
    game.come_up(cert, key)
    client = launch(display)
    window = client.window()
    wait_until(game.handshake_failures, timeout=15, what="the client's TLS handshake")
    # Longer than the first two waits between tries of an unreachable game.
    time.sleep(8.0)
    tried = len(game.handshake_failures())
    assert not game.requests(), "a request reached the server past the certificate"
    look = look_at(display, window, tmp_path / "certificate.png")
    assert look.card is None or not erring(look), "the retry page stands in for a bad certificate"
    time.sleep(4.0)
    assert len(game.handshake_failures()) == tried, "the client tried the certificate again"
    assert not game.requests()
    assert "could not be reached" not in client.stderr
    client.close_window()
    assert client.wait() == 0
