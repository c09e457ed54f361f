"""The web data directory: where it is, and that the game's login survives a restart."""

import os
import stat
import time
from dataclasses import dataclass

import pytest

from harness.client import APP_ID
from harness.cookies import stored_cookies

# Left to the page before closing, as a user would: the engine writes local storage lazily.
SETTLE = 2.0


def run_once(game, display, launch, user, env=None):
    """One run of the client on the persistence page; returns what the page saw before it set
    its values and what it set."""
    client = launch(display, user=user, env=env)
    before = game.wait_for_report("persist:before")
    after = game.wait_for_report("persist:after")
    time.sleep(SETTLE)
    client.close_window()
    assert client.wait() == 0
    return before, after


def test_cookies_and_local_storage_survive_a_restart(game, display, launch, user):
    game.route("/launcher.php", page="persist.html", headers=[
        ("Set-Cookie", "orvane_server=jeton-serveur; Max-Age=31536000; Path=/; Secure; HttpOnly")])
    before, after = run_once(game, display, launch, user)
    assert before == {"cookie": None, "stored": None}
    token = after["stored"]
    assert token and after["cookie"] == token

    stored = stored_cookies(user.default_web_data_dir)
    assert stored["orvane_page"] == token and stored["orvane_server"] == "jeton-serveur"
    assert not (user.default_web_data_dir / "cookies").exists(), "a text cookie file was written"

    game.reset()
    game.route("/launcher.php", page="persist.html")
    before, after = run_once(game, display, launch, user)
    assert before == {"cookie": token, "stored": token}
    sent = game.requests("/launcher.php")[0].headers.get("Cookie", "")
    assert f"orvane_page={token}" in sent
    assert "orvane_server=jeton-serveur" in sent


@dataclass(frozen=True)
class DataHome:
    name: str
    value: str | None  # XDG_DATA_HOME: None unset, "{root}" stands for the test's folder
    expected: str  # where the web data folder must be, below the test's folder


DATA_HOMES = [
    DataHome("unset: ~/.local/share", None, "user/home/.local/share"),
    DataHome("absolute: used as it is", "{root}/elsewhere/data", "user/elsewhere/data"),
    DataHome("relative: ignored for ~/.local/share", "relative/data", "user/home/.local/share"),
]


@pytest.mark.parametrize("case", DATA_HOMES, ids=[c.name for c in DATA_HOMES])
def test_where_the_web_data_directory_is(case, game, display, launch, user, tmp_path):
    game.route("/launcher.php", page="persist.html")
    value = case.value.format(root=user.root) if case.value else None
    run_once(game, display, launch, user, env={"XDG_DATA_HOME": value})

    expected = tmp_path / case.expected / APP_ID
    assert (expected / "cookies.sqlite").is_file(), f"data folders found: {_listing(user)}"
    assert _listing(user) == [expected], "the client made more than one data folder"
    assert not (user.cwd / "relative").exists()


def _listing(user):
    """Every folder named after the application below the test's user folder."""
    return sorted(path for path in user.root.rglob(APP_ID) if path.is_dir())


def test_the_data_directory_is_private_and_holds_the_cache(game, display, launch, user):
    """Created 0700 (it holds the login) with its missing parents as 0777 less the file-creation
    mask; the engine's cache lives inside it, not in the user's cache folder."""
    game.route("/launcher.php", page="persist.html", headers=[("Cache-Control", "max-age=3600")])
    previous = os.umask(0o027)  # the client inherits it
    try:
        client = launch(display, user=user)
    finally:
        os.umask(previous)
    game.wait_for_report("persist:after")
    time.sleep(SETTLE)
    client.close_window()
    assert client.wait() == 0

    data = user.default_web_data_dir
    for folder in (user.home / ".local", user.data_home):
        assert stat.S_IMODE(folder.stat().st_mode) == 0o750, f"{folder}: {oct(folder.stat().st_mode)}"
    assert stat.S_IMODE(data.stat().st_mode) == 0o700, oct(data.stat().st_mode)
    # The page was cacheable: the engine stored it, in a cache folder of the data folder.
    cached = [p for p in data.rglob("*")
              if p.is_file() and any("cache" in part.lower() for part in p.relative_to(data).parts)
              and b"<title>Persistance</title>" in p.read_bytes()]
    assert cached, f"the page is not cached inside the data folder: {sorted(data.rglob('*'))}"
    assert not any(APP_ID in p.name or "webkit" in p.name.lower()
                   for p in user.cache_home.rglob("*")), sorted(user.cache_home.rglob("*"))
