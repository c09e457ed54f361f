"""The client's own lines on standard error keep their bytes in any locale: under LC_ALL=POSIX a
line naming a path with an accent names the path as it is, so that it can be found."""

import pytest

from harness.client import APP_ID
from harness.cookies import STORE_NAME


@pytest.mark.parametrize("locale", [{"LC_ALL": "POSIX"}, {"LANG": "C", "LC_ALL": None}],
                         ids=["LC_ALL=POSIX", "LANG=C"])
def test_a_line_naming_a_path_with_an_accent_keeps_it_in_a_7_bit_locale(locale, game, display,
                                                                         launch, user):
    data_home = user.root / "données de jeu"
    data = data_home / APP_ID
    data.mkdir(parents=True, mode=0o700)
    (data / STORE_NAME).write_bytes(b"not a store at all" * 64)
    client = launch(display, user=user, env={"XDG_DATA_HOME": str(data_home), **locale})
    game.wait_for_report("marks:top")
    client.close_window()
    assert client.wait() == 0
    raw = client.stderr_path.read_bytes()
    damaged = [line for line in raw.splitlines() if b"is damaged" in line]
    assert len(damaged) == 1, raw
    named = str(data / STORE_NAME).encode()
    assert named in damaged[0], f"the line does not name {named!r} as it is: {damaged[0]!r}"
    assert b"?" not in damaged[0], damaged[0]
