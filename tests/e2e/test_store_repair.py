"""The cookie store is never silently lost: a damaged store is set aside and replaced, a text
cookie file that cannot be imported stays for the next start, and the files holding the login are
the player's alone."""

import os
import random
import sqlite3
import stat
import subprocess
import time
from dataclasses import dataclass
from typing import Callable

import pytest

from harness.cookies import STORE_NAME, stored_cookies

SETTLE = 2.0  # left to the engine to write before the window closes, as a user would


def _valid_store(path, count=3000):
    """A store as the engine keeps it, of many pages."""
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, name TEXT, value TEXT, host TEXT,"
               " path TEXT, expiry INTEGER, lastAccessed INTEGER, isSecure INTEGER,"
               " isHttpOnly INTEGER, sameSite INTEGER)")
    future = int(time.time()) + 86400 * 30
    db.executemany("INSERT INTO moz_cookies VALUES (NULL, ?, ?, 'game.orvane.test', '/', ?, NULL,"
                   " 1, 0, 1)", [(f"ancien_{i}", "x" * 60, future) for i in range(count)])
    db.commit()
    db.close()


def _random_bytes(path):
    path.write_bytes(random.Random(1313).randbytes(4096))


def _empty(path):
    path.write_bytes(b"")


def _truncated_to_half_its_pages(path):
    _valid_store(path)
    pages = path.stat().st_size // 4096
    os.truncate(path, pages // 2 * 4096)


@dataclass(frozen=True)
class Damage:
    name: str
    make: Callable


DAMAGES = [Damage("random bytes", _random_bytes), Damage("zero bytes", _empty),
           Damage("truncated to half its pages", _truncated_to_half_its_pages)]


@pytest.mark.parametrize("damage", DAMAGES, ids=[d.name for d in DAMAGES])
def test_a_damaged_store_is_set_aside_and_a_new_login_is_kept(damage, game, display, launch,
                                                               user):
    data = user.default_web_data_dir
    data.mkdir(parents=True, mode=0o700)
    damage.make(data / STORE_NAME)
    damaged = (data / STORE_NAME).read_bytes()

    game.route("/launcher.php", page="cookie_set.html")
    client = launch(display, user=user)
    assert game.wait_for_report("set:done") == "nouveau-jeton"
    time.sleep(SETTLE)
    client.close_window()
    assert client.wait() == 0
    assert stored_cookies(data) == {"orvane_page": "nouveau-jeton"}
    aside = sorted(data.glob(STORE_NAME + ".damaged-*"))
    assert len(aside) == 1 and aside[0].read_bytes() == damaged, sorted(data.iterdir())
    said = [line for line in client.stderr.splitlines() if "damaged" in line]
    assert len(said) == 1, client.stderr

    game.reset()
    game.route("/launcher.php", page="persist.html")
    again = launch(display, user=user)
    assert game.wait_for_report("persist:before")["cookie"] == "nouveau-jeton"
    again.close_window()
    assert again.wait() == 0
    assert "damaged" not in again.stderr
    assert len(list(data.glob(STORE_NAME + ".damaged-*"))) == 1


def _text_cookie_file(count):
    future = int(time.time()) + 86400 * 30
    lines = ["# HTTP Cookie File"]
    # Under a path of their own, so the game address's requests do not carry them all.
    lines += [f"game.orvane.test\tFALSE\t/archive\tTRUE\t{future}\tancien_{i}\t{'v' * 100}{i}\tLax"
              for i in range(count)]
    lines.append(f"game.orvane.test\tFALSE\t/\tTRUE\t{future}\torvane_page\tancien-jeton\tLax")
    return ("\n".join(lines) + "\n").encode()


def _fill(folder):
    """Takes every free byte of the filesystem of `folder`."""
    filler = folder / "filler"
    fd = os.open(filler, os.O_WRONLY | os.O_CREAT, 0o600)
    try:
        for size in (65536, 4096, 1):
            try:
                while True:
                    os.write(fd, b"\0" * size)
            except OSError:
                pass
    finally:
        os.close(fd)
    return filler


def test_an_import_on_a_full_disk_is_done_again_once_there_is_room(game, display, launch, user,
                                                                   tmp_path):
    data = user.default_web_data_dir
    data.mkdir(parents=True, mode=0o700)
    # The run has its own mount namespace: the small filesystem is seen by this test alone.
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=2m,mode=0700", "tmpfs", str(data)],
                   check=True)
    try:
        text = _text_cookie_file(count=800)
        (data / "cookies").write_bytes(text)
        filler = _fill(data)

        game.route("/launcher.php", page="persist.html")
        client = launch(display, user=user)
        # Not ours: the engine's own HSTS store cannot be written either, and says so.
        client.tolerate(r"libsoup-WARNING \*\*: .*Failed to execute query: database or disk is full")
        game.wait_for_report("persist:after")
        client.close_window()
        assert client.wait() == 0
        assert not (data / STORE_NAME).exists(), sorted(p.name for p in data.iterdir())
        assert (data / "cookies").read_bytes() == text
        said = [line for line in client.stderr.splitlines() if "cookie" in line]
        assert len(said) == 1, client.stderr

        filler.unlink()
        game.reset()
        game.route("/launcher.php", page="persist.html")
        again = launch(display, user=user)
        assert game.wait_for_report("persist:before")["cookie"] == "ancien-jeton"
        again.close_window()
        assert again.wait() == 0
        stored = stored_cookies(data)
        assert stored["orvane_page"] == "ancien-jeton"
        assert sum(name.startswith("ancien_") for name in stored) == 800
        assert not any("import" in p.name for p in data.iterdir()), sorted(data.iterdir())
    finally:
        subprocess.run(["umount", "--lazy", str(data)], check=False)


@dataclass(frozen=True)
class Folder:
    name: str
    existing_mode: int | None  # None: the client makes the folder


FOLDERS = [Folder("made by the client", None), Folder("left open by an earlier run", 0o755)]


@pytest.mark.parametrize("folder", FOLDERS, ids=[f.name for f in FOLDERS])
def test_the_login_is_the_players_alone(folder, game, display, launch, user):
    data = user.default_web_data_dir
    if folder.existing_mode is not None:
        data.mkdir(parents=True)
        data.chmod(folder.existing_mode)
        (data / "kept").write_text("kept")
    game.route("/launcher.php", page="persist.html")
    previous = os.umask(0o022)  # the client inherits it
    try:
        client = launch(display, user=user)
    finally:
        os.umask(previous)
    game.wait_for_report("persist:after")
    time.sleep(SETTLE)
    client.close_window()
    assert client.wait() == 0

    def mode(path):
        return oct(stat.S_IMODE(path.stat().st_mode))

    assert mode(data) == oct(0o700)
    assert mode(data / STORE_NAME) == oct(0o600)
    assert stored_cookies(data)["orvane_page"]
    if folder.existing_mode is not None:
        assert (data / "kept").read_text() == "kept"


def _journal_of_a_killed_writer(folder):
    """The rollback journal a writer killed in a transaction leaves beside its store."""
    live = folder / "live.sqlite"
    _valid_store(live, count=500)
    db = sqlite3.connect(live, isolation_level=None)
    db.execute("PRAGMA cache_size = 2")
    db.execute("BEGIN")
    db.execute("UPDATE moz_cookies SET value = 'changed'")
    journal = (folder / "live.sqlite-journal").read_bytes()
    db.execute("ROLLBACK")
    db.close()
    live.unlink()
    return journal


def _stale_journal(data):
    # The store was removed by hand (or lost); its journal stayed.
    (data / (STORE_NAME + "-journal")).write_bytes(_journal_of_a_killed_writer(data))


def _blocked_import(data):
    # An earlier import's half-built store, and a directory where its journal would go.
    (data / (STORE_NAME + ".import")).write_bytes(b"SQLite format 3\0" + b"\0" * 100)
    (data / (STORE_NAME + ".import-journal")).mkdir()
    (data / (STORE_NAME + ".import-journal") / "in-the-way").write_bytes(b"")
    (data / (STORE_NAME + ".import-abcdef")).write_bytes(b"half")


@dataclass(frozen=True)
class Leftover:
    name: str
    make: Callable


LEFTOVERS = [Leftover("a journal without its store", _stale_journal),
             Leftover("an earlier import's files", _blocked_import)]


@pytest.mark.parametrize("leftover", LEFTOVERS, ids=[x.name for x in LEFTOVERS])
def test_what_an_earlier_run_left_never_spoils_the_import(leftover, game, display, launch, user):
    data = user.default_web_data_dir
    data.mkdir(parents=True, mode=0o700)
    (data / "cookies").write_bytes(_text_cookie_file(count=300))
    leftover.make(data)

    game.route("/launcher.php", page="persist.html")
    client = launch(display, user=user)
    assert game.wait_for_report("persist:before")["cookie"] == "ancien-jeton"
    client.close_window()
    assert client.wait() == 0

    stored = stored_cookies(data)
    assert sum(name.startswith("ancien_") for name in stored) == 300
    assert set(stored.values()) >= {"ancien-jeton"}
    assert not any(value == "changed" for value in stored.values())
    db = sqlite3.connect(f"file:{data / STORE_NAME}?mode=ro", uri=True)
    try:
        assert db.execute("PRAGMA integrity_check").fetchall() == [("ok",)]
    finally:
        db.close()
    assert not any(".import" in p.name for p in data.iterdir()), sorted(data.iterdir())
