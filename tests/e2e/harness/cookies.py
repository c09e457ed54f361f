"""Reading the client's cookie store as the web engine keeps it."""

import sqlite3

STORE_NAME = "cookies.sqlite"


def stored_cookies(data_directory):
    """Name and value of every cookie in the store of a web data directory."""
    store = data_directory / STORE_NAME
    assert store.is_file(), (
        f"no cookie store; the data folder holds {sorted(p.name for p in data_directory.iterdir())}")
    db = sqlite3.connect(f"file:{store}?mode=ro", uri=True)
    try:
        return dict(db.execute("SELECT name, value FROM moz_cookies"))
    finally:
        db.close()
