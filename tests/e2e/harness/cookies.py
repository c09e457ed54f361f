"""Reading the client's cookie store as the web engine keeps it."""

import shutil
import sqlite3
import tempfile
from pathlib import Path

STORE_NAME = "cookies.sqlite"


def stored_cookies(data_directory):
    """Name and value of every cookie in the store of a web data directory, as the client's next
    start will find them. A client killed in a write leaves a hot journal beside the store, which
    only a connection that may write can roll back; so the store and its journal are read from a
    copy, and the client's own files stay untouched."""
    store = data_directory / STORE_NAME
    assert store.is_file(), (
        f"no cookie store; the data folder holds {sorted(p.name for p in data_directory.iterdir())}")
    with tempfile.TemporaryDirectory() as folder:
        for path in data_directory.glob(STORE_NAME + "*"):
            shutil.copy2(path, Path(folder) / path.name)
        db = sqlite3.connect(Path(folder) / STORE_NAME)
        try:
            return dict(db.execute("SELECT name, value FROM moz_cookies"))
        finally:
            db.close()
