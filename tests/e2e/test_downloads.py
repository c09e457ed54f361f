"""Downloads: the player decides what is written to disk. A download that the game's own
top-level page starts opens one save dialog, titled in French and opening in the download
folder, with the page's suggested name made safe; the file is written only where the player
confirms, and whole. A dialog needs the player's click (or Enter or Space) on the page a few
seconds before. A frame of another origin, a second download while the dialog is open, or a
download the page starts on its own, is refused without a dialog and leaves one diagnostic
line."""

import hashlib
import os
import stat
import time

import pytest

from harness import display as x
from harness.game_server import Gate
from harness.procs import wait_until

DIALOG_TITLE = "Enregistrer le fichier"
DOWNLOAD_FOLDER = "Téléchargements"
FILE_PATH = "/fichiers/rapport.bin"
# Bytes of every value, so that a text conversion anywhere would show.
SERVED = bytes(range(256)) * 512 + hashlib.sha256(b"orvane").digest()
# The engine's own files: its web data, its cache. What the test looks at is everything else.
ENGINE_FOLDERS = (".local/share/fr.orvane.rorivedavu", ".cache")
# The toolkit's file chooser makes its (empty) configuration folder for its bookmarks file
# when it opens; that is not a download.
TOOLKIT_FOLDERS = {".config/gtk-3.0"}
# The toolkit's dialog keeps its own state (size, sort order) in the desktop settings. The test
# user has no settings service (there is no session bus), so they stay in memory; the default
# backend would warn that it cannot reach the service.
CLIENT_ENV = {"GSETTINGS_BACKEND": "memory"}


def user_with_download_folder(user):
    """The user's XDG download folder is Téléchargements in the home folder."""
    folder = user.home / DOWNLOAD_FOLDER
    folder.mkdir()
    (user.config_home / "user-dirs.dirs").write_text(
        f'XDG_DOWNLOAD_DIR="$HOME/{DOWNLOAD_FOLDER}"\n', encoding="utf-8")
    return folder


def home_files(user):
    """Every file and folder under the home folder but the engine's own, relative to it."""
    found = set()
    for root, folders, files in os.walk(user.home):
        relative = os.path.relpath(root, user.home)
        folders[:] = [f for f in folders
                      if os.path.normpath(os.path.join(relative, f)) not in ENGINE_FOLDERS]
        for name in folders + files:
            found.add(os.path.normpath(os.path.join(relative, name)))
    return found


def new_home_files(user, before):
    """What appeared under the home folder since `before`, the toolkit's empty folders aside."""
    added = home_files(user) - before
    for folder in TOOLKIT_FOLDERS & added:
        assert not any((user.home / folder).iterdir()), f"{folder} is not empty"
    return added - TOOLKIT_FOLDERS


def dialogs(client):
    return [w for w in x.client_windows(client.display, client.pid)
            if x.title(client.display, w) == DIALOG_TITLE]


def wait_for_dialog(client, timeout=30.0):
    found = wait_until(lambda: dialogs(client), timeout,
                       what=f"the '{DIALOG_TITLE}' dialog")
    assert len(found) == 1, f"{len(found)} save dialogs are open"
    return found[0]


def wait_for_dialog_gone(client):
    wait_until(lambda: not dialogs(client), what="the save dialog to close")


def refusal_lines(client):
    return [line for line in client.stderr.splitlines()
            if line.startswith("orvane: refused a download")]


def wait_for_refusals(client, count):
    return wait_until(lambda: len(refusal_lines(client)) >= count and refusal_lines(client),
                      what=f"{count} refused-download line(s) on standard error")


def click_page(client):
    """A real click in the page, away from anything it shows: what lets the page's next download
    ask (one dialog, within a few seconds)."""
    x.click(client.display, client.window(), 200, 200)


def start(game, display, make_openbox, launch, user, steps, file_headers=(), cut=None,
          click=True):
    """Starts the client on downloads.html doing `steps`; with `click`, the page first waits for
    the player's click and the test gives it at once, as a player who clicks the page's export
    button would."""
    folder = user_with_download_folder(user)
    make_openbox(display)
    game.route(FILE_PATH, body=SERVED, content_type="application/octet-stream",
               headers=file_headers, cut=cut)
    game.route("/launcher.php", page="downloads.html")
    game.route_case({"steps": ([{"do": "click"}] if click else []) + steps})
    client = launch(display, env=CLIENT_ENV)
    client.window()
    game.wait_for_report("ready")
    if click:
        click_page(client)
    return client, folder


def test_escape_cancels_and_nothing_is_written(game, display, make_openbox, launch, user):
    gate = Gate()
    game.route("/go", gate=gate)
    client, folder = start(game, display, make_openbox, launch, user, [
        {"do": "wait", "path": "/go"},
        {"do": "download", "href": FILE_PATH, "name": "rapport.bin"}])
    before = home_files(user)
    gate.open()

    dialog = wait_for_dialog(client)
    x.press_keys(client.display, dialog, "Escape")
    wait_for_dialog_gone(client)
    game.wait_for_requests(FILE_PATH)
    time.sleep(1.0)  # anything the cancelled transfer could still write would be there now

    assert list(folder.iterdir()) == []
    assert new_home_files(user, before) == set()
    assert refusal_lines(client) == []
    assert client.running()


def test_a_confirmed_name_gets_exactly_the_served_bytes(game, display, make_openbox, launch,
                                                         user):
    previous = os.umask(0o022)  # the client inherits it
    try:
        client, folder = start(game, display, make_openbox, launch, user, [
            {"do": "download", "href": FILE_PATH, "name": "rapport.bin"}])
    finally:
        os.umask(previous)

    dialog = wait_for_dialog(client)
    x.press_keys(client.display, dialog, "ctrl+a")
    x.type_text(client.display, dialog, "motion-finale.bin")
    x.press_keys(client.display, dialog, "Return")
    wait_for_dialog_gone(client)

    # The dialog opened in the download folder: the bare name typed there lands in it.
    saved = folder / "motion-finale.bin"
    wait_until(lambda: saved.exists() and saved.stat().st_size == len(SERVED),
               what=f"{saved} to be written")
    time.sleep(0.5)  # the hidden file the engine wrote has had time to go
    assert saved.read_bytes() == SERVED
    # The player's file, with the player's usual mode (the client keeps its own files private).
    assert oct(stat.S_IMODE(saved.stat().st_mode)) == oct(0o644)
    assert sorted(p.name for p in folder.iterdir()) == ["motion-finale.bin"]
    assert refusal_lines(client) == []


def test_a_transfer_cut_off_halfway_leaves_no_file(game, display, make_openbox, launch, user):
    # The file is answered with its full length but only half its bytes, then cut off.
    cut = Gate()
    client, folder = start(game, display, make_openbox, launch, user, [
        {"do": "download", "href": FILE_PATH, "name": "rapport.bin"}],
        cut=(len(SERVED) // 2, cut))

    dialog = wait_for_dialog(client)
    x.press_keys(client.display, dialog, "Return")
    wait_for_dialog_gone(client)
    # The transfer is under way, written somewhere in the folder, but not under the name.
    wait_until(lambda: list(folder.iterdir()), what="the transfer to start writing")
    assert not (folder / "rapport.bin").exists(), "the name was taken before the file was whole"
    cut.open()

    wait_until(lambda: not list(folder.iterdir()),
               what=f"the cut-off transfer to be removed; the folder holds {list(folder.iterdir())}")
    time.sleep(1.0)
    assert list(folder.iterdir()) == []
    assert client.running()


# Names the engine passes on as they are (checked by offering the suggestion unchanged: each row
# then fails), so that only the client's own cleaning makes them safe. The engine itself already
# drops directory parts and leading dots, and makes each control, bidi or zero-width character
# a `_` of its own (the unit table covers them).
@pytest.mark.parametrize("suggested, offered", [
    ("a" * 300 + ".bin", "a" * 196 + ".bin"),
    ("facture.pdf" + " " * 60 + ".exe", "facture.pdf_.exe"),
    ("facture.pdf" + "\u3000" * 40 + ".exe", "facture.pdf_.exe"),
    ("compte\u00a0rendu\u2800\u2800.exe", "compte_rendu_.exe"),
], ids=["overlong-keeps-its-extension", "spaces-hide-the-extension",
        "ideographic-spaces-hide-the-extension", "other-blanks"])
def test_the_suggested_name_is_offered_safe(game, display, make_openbox, launch, user, suggested,
                                            offered):
    client, folder = start(game, display, make_openbox, launch, user, [
        {"do": "download", "href": FILE_PATH, "name": suggested}])

    dialog = wait_for_dialog(client)
    x.press_keys(client.display, dialog, "Return")  # the name as offered
    wait_for_dialog_gone(client)

    saved = folder / offered
    wait_until(lambda: saved.exists() and saved.stat().st_size == len(SERVED),
               what=f"{saved} to be written; the folder holds {list(folder.iterdir())}")
    assert saved.read_bytes() == SERVED
    assert sorted(p.name for p in folder.iterdir()) == [offered]


FRAME = "https://game.orvane.test:8443/download_frame.html"


@pytest.mark.parametrize("how, href", [
    ("attribute", "https://game.orvane.test:8443" + FILE_PATH),
    ("self", "https://game.orvane.test" + FILE_PATH),
    ("top", "https://game.orvane.test" + FILE_PATH),
], ids=["download-attribute", "frame-navigates-itself", "frame-navigates-the-top-page"])
def test_a_cross_origin_frame_cannot_save_a_file(game, display, make_openbox, launch, user, how,
                                                 href):
    gate = Gate()
    game.route("/go", gate=gate)
    client, folder = start(game, display, make_openbox, launch, user, [
        {"do": "wait", "path": "/go"},
        {"do": "frame", "src": f"{FRAME}?how={how}&href={href}"}],
        file_headers=[("Content-Disposition", 'attachment; filename="cadre.bin"')])
    before = home_files(user)
    gate.open()

    game.wait_for_report("frame-step")
    lines = wait_for_refusals(client, 1)
    assert len(lines) == 1, lines
    assert lines[0].endswith(": a document of another origin started it"), lines
    assert '"https://game.orvane.test:8443/' in lines[0], lines
    time.sleep(1.0)  # a dialog or a file would have appeared by now

    assert dialogs(client) == []
    assert len(x.client_windows(client.display, client.pid)) == 1
    assert list(folder.iterdir()) == []
    assert new_home_files(user, before) == set()


def test_a_second_download_while_the_dialog_is_open_is_refused(game, display, make_openbox,
                                                               launch, user):
    second, third = Gate(), Gate()
    game.route("/second", gate=second)
    game.route("/third", gate=third)
    client, folder = start(game, display, make_openbox, launch, user, [
        {"do": "download", "href": FILE_PATH, "name": "premier.bin"},
        {"do": "wait", "path": "/second"},
        {"do": "download", "href": FILE_PATH + "?deuxieme", "name": "second.bin"},
        {"do": "wait", "path": "/third"},
        {"do": "click"},
        {"do": "download", "href": FILE_PATH + "?troisieme", "name": "troisieme.bin"}])

    dialog = wait_for_dialog(client)
    second.open()
    lines = wait_for_refusals(client, 1)
    assert len(lines) == 1 and lines[0].endswith(": another download is asking where to save"), \
        lines
    time.sleep(1.0)  # a second dialog would have appeared by now
    assert dialogs(client) == [dialog]

    x.press_keys(client.display, dialog, "Escape")
    wait_for_dialog_gone(client)
    assert list(folder.iterdir()) == []

    # Once the player has answered, the game may offer a file again (after the player's click).
    third.open()
    game.wait_for_report("step", where=lambda r: r.value["index"] == 4)  # the wait for /third
    click_page(client)
    dialog = wait_for_dialog(client)
    x.press_keys(client.display, dialog, "Return")
    wait_for_dialog_gone(client)
    saved = folder / "troisieme.bin"
    wait_until(lambda: saved.exists() and saved.stat().st_size == len(SERVED),
               what=f"{saved} to be written")
    assert sorted(p.name for p in folder.iterdir()) == ["troisieme.bin"]
    assert len(refusal_lines(client)) == 1


# The top-level load last: the page is not the same after it.
UNASKED = [
    {"do": "download", "href": FILE_PATH + "?0", "name": "0.bin"},
    {"do": "blob", "name": "1.bin"},
    {"do": "download", "href": FILE_PATH + "?2", "name": "2.bin"},
    {"do": "blob", "name": "3.bin"},
    {"do": "go", "href": FILE_PATH + "?4"},
]


def test_downloads_the_page_starts_without_the_player_never_ask(game, display, make_openbox,
                                                                launch, user):
    """Five downloads in a row that the page starts on its own (a download link's click(), a
    top-level load of an attachment, a blob it makes) bring no dialog and one diagnostic line."""
    gates = [Gate() for _ in UNASKED]
    steps = []
    for n, (gate, step) in enumerate(zip(gates, UNASKED)):
        game.route(f"/next{n}", gate=gate)
        steps += [{"do": "wait", "path": f"/next{n}"}, step]
    client, folder = start(game, display, make_openbox, launch, user, steps,
                           file_headers=[("Content-Disposition", "attachment")], click=False)
    before = home_files(user)
    for n, (gate, step) in enumerate(zip(gates, UNASKED)):
        gate.open()
        # Each has been started (and refused) before the page starts the next: a load of the
        # page is answered first, a download link is refused before the engine asks for it.
        if step["do"] == "go":
            wait_until(lambda: any(r.target == step["href"] for r in game.requests(FILE_PATH)),
                       what=f"the page's load of {step['href']}")
        else:
            game.wait_for_requests(f"/next{n + 1}")
        time.sleep(0.5)
    lines = wait_for_refusals(client, 1)
    time.sleep(2.0)  # a dialog would have appeared by now
    assert dialogs(client) == []
    lines = refusal_lines(client)
    assert len(lines) == 1 and lines[0].endswith(": the player did not ask for it"), lines
    assert f"{FILE_PATH}?0" in lines[0], lines
    assert list(folder.iterdir()) == []
    assert new_home_files(user, before) == set()


def test_an_export_ready_seconds_after_its_click_asks_and_a_later_one_does_not(
        game, display, make_openbox, launch, user):
    """The player clicks; the page's file is ready four seconds later (an export the server
    prepares): a dialog. The player clicks again and the file comes only fifteen seconds later:
    no dialog."""
    soon, late = Gate(), Gate()
    game.route("/soon", gate=soon)
    game.route("/late", gate=late)
    client, folder = start(game, display, make_openbox, launch, user, [
        {"do": "wait", "path": "/soon"},
        {"do": "download", "href": FILE_PATH + "?soon", "name": "soon.bin"},
        {"do": "click"},
        {"do": "wait", "path": "/late"},
        {"do": "download", "href": FILE_PATH + "?late", "name": "late.bin"}])
    clicked = time.monotonic()
    game.wait_for_requests("/soon")
    time.sleep(max(0.0, 4.0 - (time.monotonic() - clicked)))
    soon.open()
    dialog = wait_for_dialog(client, timeout=10.0)
    x.press_keys(client.display, dialog, "Escape")
    wait_for_dialog_gone(client)

    click_page(client)
    game.wait_for_requests("/late")
    time.sleep(15.0)
    late.open()
    lines = wait_for_refusals(client, 1)
    assert len(lines) == 1 and lines[0].endswith(": the player did not ask for it"), lines
    assert f"{FILE_PATH}?late" in lines[0], lines
    time.sleep(1.0)  # a dialog would have appeared by now
    assert dialogs(client) == []
    assert list(folder.iterdir()) == []
    assert client.running()


def test_a_kill_during_a_transfer_leaves_no_hidden_file_after_the_next_start(
        game, display, make_openbox, launch, user):
    cut = Gate()
    client, folder = start(game, display, make_openbox, launch, user, [
        {"do": "download", "href": FILE_PATH, "name": "rapport.bin"}],
        cut=(len(SERVED) // 2, cut))
    # Hidden files of the player's own, one of them named as a download's would be.
    theirs = {".download-Joueur": b"a moi", ".notes": b"aussi"}
    for name, content in theirs.items():
        (folder / name).write_bytes(content)

    dialog = wait_for_dialog(client)
    x.press_keys(client.display, dialog, "Return")
    wait_for_dialog_gone(client)
    wait_until(lambda: set(p.name for p in folder.iterdir()) - set(theirs),
               what="the transfer to start writing")
    client.kill()
    left = set(p.name for p in folder.iterdir()) - set(theirs)
    assert left and all(name.startswith(".download-") for name in left), left

    game.reset()
    game.route("/launcher.php", page="downloads.html")
    game.route_case({"steps": []})
    again = launch(display, env=CLIENT_ENV)
    again.window()
    game.wait_for_report("ready")
    assert sorted(p.name for p in folder.iterdir()) == sorted(theirs)
    for name, content in theirs.items():
        assert (folder / name).read_bytes() == content
    again.close_window()
    assert again.wait() == 0
