"""The login survives kills of the whole process tree at any moment, and a player who comes from
a release that kept cookies in a text file stays logged in."""

import random
import time

from harness.cookies import stored_cookies

LOGIN = ("Set-Cookie",
         "orvane_login=jeton-de-session; Max-Age=31536000; Path=/; Secure; SameSite=Lax")
KILLS = 20


def test_the_login_survives_kills_of_the_whole_process_tree(game, display, launch, user):
    rng = random.Random(1313)
    game.route("/launcher.php", page="cookie_churn.html", headers=[LOGIN])
    first = launch(display, user=user)
    assert game.wait_for_report("churn:found") == {"login": "jeton-de-session"}
    game.wait_for_report("churn:running")
    first.close_window()
    assert first.wait() == 0

    data = user.default_web_data_dir
    for kill in range(1, KILLS + 1):
        game.reset()
        game.route("/launcher.php", page="cookie_churn.html")
        client = launch(display, user=user)
        found = game.wait_for_report("churn:found")
        assert found == {"login": "jeton-de-session"}, f"logged out after kill {kill - 1}"
        sent = game.requests("/launcher.php")[0].headers.get("Cookie", "")
        assert "orvane_login=jeton-de-session" in sent, f"logged out after kill {kill - 1}"
        game.wait_for_report("churn:running")
        time.sleep(rng.uniform(0.0, 1.5))
        client.kill()
        assert stored_cookies(data).get("orvane_login") == "jeton-de-session", f"kill {kill}"


# A text cookie file as the engine wrote it for earlier releases: one line a cookie, fields
# separated by tabs (domain, sub-domains, path, secure, expiry, name, value, same-site).
TEXT_COOKIES = (
    "# HTTP Cookie File\n"
    "# http://www.netscape.com/newsref/std/cookie_spec.html\n"
    "# This is a generated file!  Do not edit.\n"
    "# To delete cookies, use the Cookie Manager.\n\n"
    "game.orvane.test\tFALSE\t/\tTRUE\t{future}\torvane_page\tancien-jeton\tLax\n"
    "#HttpOnly_game.orvane.test\tFALSE\t/\tTRUE\t{future}\torvane_server\tjeton-serveur\tLax\n"
    "game.orvane.test\tFALSE\t/\tTRUE\t{past}\torvane_expired\tperime\tLax\n"
)


def test_cookies_of_the_text_file_are_imported_once(game, display, launch, user):
    data = user.default_web_data_dir
    data.mkdir(parents=True)
    now = int(time.time())
    text = TEXT_COOKIES.format(future=now + 86400 * 30, past=now - 60).encode()
    (data / "cookies").write_bytes(text)

    game.route("/launcher.php", page="persist.html")
    client = launch(display, user=user)
    before = game.wait_for_report("persist:before")
    assert before["cookie"] == "ancien-jeton"
    sent = game.requests("/launcher.php")[0].headers.get("Cookie", "")
    assert "orvane_server=jeton-serveur" in sent  # HttpOnly: the server sees it, the page not
    assert "orvane_expired" not in sent
    assert stored_cookies(data) == {"orvane_page": "ancien-jeton", "orvane_server": "jeton-serveur"}
    # The page now replaces the imported value; a second import would bring the old one back.
    game.wait_for_report("persist:after")
    client.close_window()
    assert client.wait() == 0

    game.reset()
    game.route("/launcher.php", page="cookie_set.html")
    again = launch(display, user=user)
    assert game.wait_for_report("set:done") == "nouveau-jeton"
    again.close_window()
    assert again.wait() == 0

    game.reset()
    game.route("/launcher.php", page="persist.html")
    third = launch(display, user=user)
    assert game.wait_for_report("persist:before")["cookie"] == "nouveau-jeton"
    third.close_window()
    assert third.wait() == 0
    assert (data / "cookies").read_bytes() == text, "the text file was changed"
