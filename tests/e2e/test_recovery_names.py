"""A game host whose name lookup never answers (a captive or broken network's resolver) gets the
French retry page once the engine gives the lookup up, never the engine's own error text, and
the game comes back by itself once names resolve again.

The test's network namespace (every run and worker has one of its own) gets a name server of the test's (harness/dns.py) on
127.0.0.53, and for the test's length a resolv.conf naming it and a hosts file without the game
host, bind-mounted over the run's. GLib's resolver asks getaddrinfo with AI_ADDRCONFIG: the run
gives loopback a second IPv4 address, so the query does leave (for A records only: there is no
IPv6 address but ::1)."""

import subprocess
import time

import pytest

from harness import display as x
from harness.dns import NameServer
from harness.procs import WaitTimeout
from test_launch_page import erring, look_at
from test_recovery import PAGE_TEXTS, launch_readable
from test_retry_page import TRIES_BY_ITSELF

GAME_HOST = "game.orvane.test"
# What a page in the window may show as text: the built-in page's and the game page's (which
# shows nothing), and the window's own title.
WINDOW_TITLE = "Orvane Curulix : Rizedadodo Française"
APPLICATION_NAME = "fr.orvane.rorivedavu"  # the accessible application's name
# The game page's own (pages/launcher.php and its frames): a reading of the window's texts that
# began just before the game came back may end once its page shows.
GAME_PAGE_TEXTS = ("Orvane Curulix : page de lancement de test", "Page de lancement de test",
                   "cadre", "srcdoc")


@pytest.fixture
def names(tmp_path):
    """The stand-in name server, silent at first; the game host resolves through it alone."""
    hosts = tmp_path / "hosts"
    hosts.write_text("127.0.0.1 localhost\n::1 localhost\n127.0.0.1 other.orvane.test\n")
    resolv = tmp_path / "resolv.conf"
    resolv.write_text("nameserver 127.0.0.53\n")
    server = NameServer("127.0.0.53", {GAME_HOST: "127.0.0.1"}, silent=True)
    mounted = []
    try:
        for source, target in ((hosts, "/etc/hosts"), (resolv, "/etc/resolv.conf")):
            subprocess.run(["mount", "--bind", source, target], check=True)
            mounted.append(target)
        yield server
    finally:
        for target in reversed(mounted):
            subprocess.run(["umount", target], check=True)
        server.stop()


def foreign_texts(texts):
    """The texts on the window that are neither the built-in page's, the game page's nor its
    title."""
    known = {t.casefold() for t in (*PAGE_TEXTS, *GAME_PAGE_TEXTS, WINDOW_TITLE, APPLICATION_NAME,
                                    TRIES_BY_ITSELF, "Simulation politique multijoueur")}
    return sorted(t for t in texts if t.casefold() not in known and not t.startswith("CLIENT "))


def test_a_name_lookup_that_hangs_gets_the_retry_page_and_the_game_back(
        names, game, display, launch, session_bus, resources, tmp_path):
    client, reader = launch_readable(launch, display, session_bus, resources, tmp_path)
    launched = time.monotonic()
    window = client.window()
    seen = set()

    def watch_until(condition, timeout, what):
        """Polls condition(), reading the window's texts until it holds; they are all kept."""
        deadline = time.monotonic() + timeout
        while True:
            result = condition()
            if result:
                return result
            seen.update(reader.texts(display.name))
            if time.monotonic() > deadline:
                raise WaitTimeout(f"timed out after {timeout:g} s waiting for {what};"
                                  f" texts seen: {foreign_texts(seen)}")
            time.sleep(0.3)

    def retry_page():
        look = look_at(display, window, tmp_path / "retry.png")
        return look.painted and erring(look)
    # The engine gives a lookup up after some 10 to 20 s (glibc asks again after 5 s).
    watch_until(retry_page, 40, "the retry page")
    shown_after = time.monotonic() - launched
    assert names.queries(GAME_HOST), "the name lookup never reached the stand-in server"
    assert not game.requests(), "a request reached the server with no name to find it by"
    assert "the game could not be reached" in client.stderr
    watch_until(lambda: "Réessayer" in seen, 20, "the button's text")

    names.answer_again()
    back_at = time.monotonic()
    # The next try is at most the time spent failing so far away (waits double from 2 s), and a
    # lookup under way is answered at its next resend, 5 s later at most.
    failing = back_at - launched
    # The texts are watched until the game is asked for: its own page's are no error of any kind.
    watch_until(lambda: game.requests("/launcher.php"), min(failing, 60) + 5 + 10,
                "the game's load")
    game.wait_for_report("marks:top", timeout=10)
    print(f"retry page after {shown_after:.1f} s; game back {time.monotonic() - back_at:.1f} s"
          " after names resolved")
    foreign = foreign_texts(seen)
    assert not foreign, f"the window showed text that is not the built-in page's: {foreign}"
    client.close_window()
    assert client.wait() == 0
