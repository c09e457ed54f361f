"""A finished save says so: a desktop notification through the application, naming the file,
whose click (or button) opens the file's folder with the desktop's default handler, and only a
folder the client saved into. With no notification server on the bus it is skipped without a
word."""

import time

import pytest
from gi.repository import Gio, GLib

from harness import display as x
from harness.procs import wait_until
from test_downloads import (CLIENT_ENV, FILE_PATH, SERVED, click_page, user_with_download_folder,
                            wait_for_dialog, wait_for_dialog_gone)

SAVED_NAME = "motion-finale.bin"
APPLICATION_PATH = "/fr/orvane/rorivedavu"


def save(game, display, make_openbox, launch, user, session_bus, name=SAVED_NAME):
    """Starts the client on a private bus, lets the page download a file and saves it under
    SAVED_NAME in the download folder; returns the client and the saved file."""
    folder = user_with_download_folder(user)
    make_openbox(display)
    game.route(FILE_PATH, body=SERVED, content_type="application/octet-stream")
    game.route("/launcher.php", page="downloads.html")
    # The page's download follows the player's click, as an export button's does.
    game.route_case({"steps": [{"do": "click"},
                               {"do": "download", "href": FILE_PATH, "name": "rapport.bin"}]})
    client = launch(display, env=CLIENT_ENV, bus=session_bus)
    client.window()
    game.wait_for_report("ready")
    click_page(client)
    dialog = wait_for_dialog(client)
    x.press_keys(client.display, dialog, "ctrl+a")
    x.type_text(client.display, dialog, name)
    x.press_keys(client.display, dialog, "Return")
    wait_for_dialog_gone(client)
    saved = folder / name
    wait_until(lambda: saved.exists() and saved.stat().st_size == len(SERVED),
               what=f"{saved} to be written")
    return client, saved


def folder_opened(user, folder):
    uri = Gio.File.new_for_path(str(folder)).get_uri()
    return [launch for launch in user.launches() if uri in launch.get("args", [])]


@pytest.mark.parametrize("clicked", ["notification", "button"])
def test_a_saved_file_is_announced_and_its_folder_opens(game, display, make_openbox, launch,
                                                        user, session_bus, notification_server,
                                                        clicked):
    client, saved = save(game, display, make_openbox, launch, user, session_bus)
    notice = notification_server.wait_for_notification()
    assert notice["summary"] == "Fichier enregistré", notice
    assert notice["body"] == SAVED_NAME, notice
    # Keys and labels in pairs: the click on the notification, and the button.
    keys = dict(zip(notice["actions"][::2], notice["actions"][1::2]))
    assert "default" in keys, notice
    assert "Ouvrir le dossier" in keys.values(), notice
    assert not folder_opened(user, saved.parent)

    # A click takes the notification away: one click each time.
    button = next(key for key, label in keys.items() if label == "Ouvrir le dossier")
    notification_server.invoke(notice["id"], "default" if clicked == "notification" else button)
    wait_until(lambda: folder_opened(user, saved.parent), what="the folder to be opened")
    assert len(notification_server.notifications()) == 1
    client.close_window()
    assert client.wait() == 0


def test_a_name_that_looks_like_markup_is_shown_as_it_is(game, display, make_openbox, launch,
                                                         user, session_bus, notification_server):
    """Servers read the body as markup: the name goes escaped."""
    save(game, display, make_openbox, launch, user, session_bus, name="<b>a&b<i>.bin")
    notice = notification_server.wait_for_notification()
    assert notice["body"] == "&lt;b&gt;a&amp;b&lt;i&gt;.bin", notice


def test_the_open_folder_action_opens_only_a_folder_saved_into(game, display, make_openbox,
                                                              launch, user, session_bus,
                                                              notification_server):
    """The application's actions are on the session bus, where any program may ask for one."""
    client, saved = save(game, display, make_openbox, launch, user, session_bus)
    notification_server.wait_for_notification()
    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
             | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    bus = Gio.DBusConnection.new_for_address_sync(session_bus.address, flags, None, None)
    try:
        for folder in ["/etc", str(user.home), str(saved.parent) + "/.."]:
            bus.call_sync("fr.orvane.rorivedavu", APPLICATION_PATH, "org.gtk.Actions", "Activate",
                          GLib.Variant("(sava{sv})",
                                       ("open-download-folder", [GLib.Variant("s", folder)], {})),
                          None, Gio.DBusCallFlags.NONE, 10000, None)
        time.sleep(1.0)
        assert user.launches() == [], "a folder the client did not save into was opened"
    finally:
        bus.close_sync(None)
    client.close_window()
    assert client.wait() == 0


def test_without_a_notification_server_nothing_is_said(game, display, make_openbox, launch, user,
                                                       session_bus):
    client, saved = save(game, display, make_openbox, launch, user, session_bus)
    time.sleep(1.5)  # what GLib would warn of, it would have by now
    assert client.running()
    assert client.stderr == "", client.stderr
    client.close_window()
    assert client.wait() == 0
