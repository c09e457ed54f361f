"""Everything the client's processes put in the web data directory is its owner's alone (files
0600, folders 0700) under the usual file-creation mask of 022: the client's own files, and those
the engine's network and web processes make (its HSTS store, local storage, IndexedDB, the Cache
API, service workers, the HTTP cache), whoever creates them."""

import os
import stat
import time

from harness import display as x
from harness.client import APP_ID
from harness.procs import group_members, wait_until

OTHER_SITE = "https://other.orvane.test/landing.html?via=link"
# Left to the engine, which writes some of its stores lazily, before the window is closed.
SETTLE = 3.0


def modes_open_to_others(folder):
    """Every path below folder (folder included) whose mode gives anything to group or others."""
    found = []
    for path in [folder, *folder.rglob("*")]:
        try:
            status = path.lstat()
        except FileNotFoundError:  # a journal gone between the listing and the look
            continue
        mode = stat.S_IMODE(status.st_mode)
        if not stat.S_ISLNK(status.st_mode) and mode & 0o077:
            found.append(f"{path.relative_to(folder.parent)} {oct(mode)}")
    return found


def test_every_store_in_the_data_directory_is_private(game, display, launch, user):
    game.route("/launcher.php", page="every_store.html",
               headers=[("Cache-Control", "max-age=3600"),
                        ("Strict-Transport-Security", "max-age=31536000")])
    previous = os.umask(0o022)  # the client inherits it
    try:
        client = launch(display, user=user)
    finally:
        os.umask(previous)
    stores = game.wait_for_report("stores")
    game.wait_for_report("stores:done")
    time.sleep(SETTLE)
    client.close_window()
    assert client.wait() == 0
    # The engine's processes close their stores as they end, a moment after the client.
    wait_until(lambda: not group_members(client.pid), what="the engine's processes to end")

    assert all(outcome["state"] == "fulfilled" for outcome in stores.values()), stores
    data = user.default_web_data_dir
    made = sorted(str(p.relative_to(data)) for p in data.rglob("*"))
    # The engine's own stores are among what was checked: the HSTS store named in the report,
    # and the storage the page wrote into.
    assert "hsts-storage.sqlite" in made, made
    assert any("IndexedDB" in name or "indexeddb" in name.lower() for name in made), made
    assert any("CacheStorage" in name for name in made), made
    assert modes_open_to_others(data) == [], made
    print(f"{len(made)} paths in the data directory: {made}")
    # The folders above it are the player's, made with the player's mask.
    assert stat.S_IMODE(user.data_home.stat().st_mode) == 0o755
    assert (data.parent.name, data.name) == (user.data_home.name, APP_ID)


def test_a_program_started_for_the_player_gets_the_players_mask(game, display, launch, user):
    """What the client starts on the player's behalf (the desktop's handler for a link to
    another site) works under the player's mask, not the client's private one: whatever it
    saves is the player's as usual."""
    game.route("/launcher.php", page="nav.html")
    game.route_case({"settle": 2500, "action": "ready", "href": OTHER_SITE})
    previous = os.umask(0o022)  # the client inherits it
    try:
        client = launch(display, user=user)
    finally:
        os.umask(previous)
    ready = game.wait_for_report("ready")
    x.click(display.name, client.window(), ready["x"], ready["y"], 2, ())
    launches = wait_until(user.launches, what="the desktop's handler to be started")
    assert [entry["args"] for entry in launches] == [[OTHER_SITE]]
    assert oct(launches[0]["umask"]) == oct(0o022)
    client.close_window()
    assert client.wait() == 0
