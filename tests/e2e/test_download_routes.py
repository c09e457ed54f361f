"""Downloads by every route the engine has: only the game's own top-level page may put up a save
dialog, and only for a file from the game's own origin. A frame's load answered with a file (its
first load, a load of its history, an embedded object's) and a download redirected off the
game's origin are refused without a dialog, write nothing and leave one diagnostic line; the
engine names the embedding page as the Referer of some of these loads, so the Referer does not
say who asked."""

import time

import pytest

from harness import display as x
from harness.game_server import Gate
from harness.procs import wait_until
from test_downloads import (FILE_PATH, SERVED, click_page, dialogs, home_files, new_home_files,
                            refusal_lines, start, wait_for_dialog, wait_for_dialog_gone,
                            wait_for_refusals)

GAME = "https://game.orvane.test"
OTHER_PORT = "https://game.orvane.test:8443"
ATTACHMENT = [("Content-Disposition", 'attachment; filename="cadre.bin"')]
OTHER_ORIGIN = ": a document of another origin started it"
OFF_SITE = ": the file does not come from the game's origin"


def route_frame_pages(game):
    # A frame page that is answered as a page on its first load and as a file on the next:
    # what a server of another origin may do when the frame goes back to it.
    game.route("/cadre.html", page="download_frame.html", once=True)
    game.route("/cadre.html", body=SERVED, content_type="application/octet-stream",
               headers=ATTACHMENT)
    game.route("/cadre_suivant.html", page="download_frame.html")
    game.route("/vers-8443", status=302, headers=[("Location", OTHER_PORT + FILE_PATH)])


def assert_refused_quietly(client, user, folder, before, ending):
    wait_for_refusals(client, 1)
    time.sleep(1.0)  # a dialog or a file would have appeared by now
    lines = refusal_lines(client)
    assert len(lines) == 1 and lines[0].endswith(ending), lines
    assert dialogs(client) == []
    assert len(x.client_windows(client.display, client.pid)) == 1
    assert list(folder.iterdir()) == []
    assert new_home_files(user, before) == set()


BACK = f"{OTHER_PORT}/cadre.html?how=self&href={OTHER_PORT}/cadre_suivant.html%3Fhow%3Dback"


@pytest.mark.parametrize("step", [
    {"do": "frame", "src": OTHER_PORT + FILE_PATH},
    {"do": "frame", "src": GAME + "/vers-8443"},
    {"do": "frame", "src": GAME + FILE_PATH},
    {"do": "frame", "src": BACK},
    {"do": "object", "data": OTHER_PORT + FILE_PATH},
], ids=["first-load-on-another-port", "first-load-redirected-to-another-port",
        "first-load-of-the-game-origin", "history-back-to-the-first-entry",
        "object-on-another-port"])
def test_a_frame_load_answered_with_a_file_never_asks(game, display, make_openbox, launch, user,
                                                      step):
    gate = Gate()
    game.route("/go", gate=gate)
    route_frame_pages(game)
    client, folder = start(game, display, make_openbox, launch, user,
                           [{"do": "wait", "path": "/go"}, step], file_headers=ATTACHMENT)
    before = home_files(user)
    gate.open()

    assert_refused_quietly(client, user, folder, before, OTHER_ORIGIN)
    assert client.running()


@pytest.mark.parametrize("step, target, ending", [
    ({"do": "download", "href": "/redirige", "name": "r.bin"}, OTHER_PORT + FILE_PATH, OFF_SITE),
    ({"do": "go", "href": "/redirige"}, OTHER_PORT + FILE_PATH, OFF_SITE),
    ({"do": "download", "href": "/redirige", "name": "r.bin"}, "https://other.orvane.test/x.bin",
     None),
], ids=["link-to-another-port", "page-load-to-another-port", "link-to-another-site"])
def test_a_download_redirected_off_the_game_origin_is_refused(game, display, make_openbox, launch,
                                                              user, step, target, ending):
    gate = Gate()
    game.route("/go", gate=gate)
    game.route("/redirige", status=302, headers=[("Location", target)])
    client, folder = start(game, display, make_openbox, launch, user,
                           [{"do": "wait", "path": "/go"}, step], file_headers=ATTACHMENT)
    before = home_files(user)
    gate.open()

    game.wait_for_requests("/redirige")
    if ending is None:
        # Another site is not the game's: the engine does not follow the redirect in the view.
        time.sleep(3.0)
        assert refusal_lines(client) == []
        assert dialogs(client) == []
        assert list(folder.iterdir()) == []
        assert new_home_files(user, before) == set()
    else:
        assert_refused_quietly(client, user, folder, before, ending)


def test_the_game_page_still_saves_its_file_after_a_refused_frame(game, display, make_openbox,
                                                                   launch, user):
    gate = Gate()
    game.route("/go", gate=gate)
    client, folder = start(game, display, make_openbox, launch, user, [
        {"do": "frame", "src": OTHER_PORT + FILE_PATH},
        {"do": "click"},
        {"do": "wait", "path": "/go"},
        {"do": "go", "href": FILE_PATH}], file_headers=ATTACHMENT, click=False)
    wait_for_refusals(client, 1)
    click_page(client)
    game.wait_for_requests("/go")
    gate.open()

    # The top-level page's own load answered with a file asks, and the file is written whole.
    dialog = wait_for_dialog(client)
    x.press_keys(client.display, dialog, "Return")
    wait_for_dialog_gone(client)
    saved = folder / "cadre.bin"
    wait_until(lambda: saved.exists() and saved.stat().st_size == len(SERVED),
               what=f"{saved} to be written")
    assert saved.read_bytes() == SERVED
    assert len(refusal_lines(client)) == 1


def test_refused_downloads_write_a_few_lines_however_many_there_are(game, display, make_openbox,
                                                                     launch, user):
    count = 40
    gate = Gate()
    game.route("/go", gate=gate)
    steps = [{"do": "wait", "path": "/go"}]
    steps += [{"do": "object", "data": f"{OTHER_PORT}{FILE_PATH}?{n}"} for n in range(count)]
    client, folder = start(game, display, make_openbox, launch, user, steps,
                           file_headers=ATTACHMENT)
    gate.open()

    game.wait_for_requests(FILE_PATH, count)
    wait_for_refusals(client, 5)
    time.sleep(2.0)  # every refusal has been made by now
    # The first few get a line each; the rest are counted, and told in one line a minute later.
    assert len(refusal_lines(client)) == 5, refusal_lines(client)
    assert len(client.stderr.encode()) < 4096, client.stderr[:3000]
    assert dialogs(client) == []
    assert list(folder.iterdir()) == []
