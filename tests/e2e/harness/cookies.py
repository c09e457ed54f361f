"""Reading the client's cookie store as the web engine keeps it."""

import os
import shutil
import sqlite3
import tempfile
from pathlib import Path

from .procs import DEFAULT_TIMEOUT, wait_until

STORE_NAME = "cookies.sqlite"


def holders(folder):
    """Process ids that hold a file of folder open."""
    folder = str(Path(folder).resolve()) + "/"
    found = set()
    for fd_dir in Path("/proc").glob("[0-9]*/fd"):
        try:
            links = [os.readlink(fd) for fd in fd_dir.iterdir()]
        except OSError:  # ended meanwhile, or not ours to read
            continue
        if any(link.startswith(folder) for link in links):
            found.add(int(fd_dir.parent.name))
    return found


def wait_until_closed(folder, timeout=DEFAULT_TIMEOUT):
    """Waits until no process holds a file of folder open. The engine's processes close the
    stores after the client itself has ended (a write-ahead log is folded in and removed then),
    so a test reads them once they are closed, not once the client's exit status is in."""
    wait_until(lambda: not holders(folder), timeout, interval=0.05,
               what=f"every process to close the files of {folder}")


def stored_cookies(data_directory):
    """Name and value of every cookie in the store of a web data directory, as the client's next
    start will find them. A client killed in a write leaves a hot journal beside the store, which
    only a connection that may write can roll back; so the store and its journal are read from a
    copy, and the client's own files stay untouched."""
    store = data_directory / STORE_NAME
    assert store.is_file(), (
        f"no cookie store; the data folder holds {sorted(p.name for p in data_directory.iterdir())}")
    with tempfile.TemporaryDirectory() as folder:
        copy_database(store, Path(folder))
        db = sqlite3.connect(Path(folder) / STORE_NAME)
        try:
            return dict(db.execute("SELECT name, value FROM moz_cookies"))
        finally:
            db.close()


def copy_database(database, folder, tries=5):
    """Copies an SQLite database with its journal or log into folder. A log or journal that goes
    away while it is copied was folded into the database meanwhile, so the copy starts again."""
    for _ in range(tries):
        for stale in folder.iterdir():
            stale.unlink()
        try:
            for path in database.parent.glob(database.name + "*"):
                shutil.copy2(path, folder / path.name)
            return
        except FileNotFoundError:
            continue
    raise AssertionError(f"{database} kept changing while it was copied ({tries} tries)")
