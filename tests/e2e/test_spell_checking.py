"""Text fields are spell-checked in the player's languages, from the locale, and in French when
none fits (the C locale). The English words chosen are no French words, and the French ones no
English words, in Debian's hunspell-fr and hunspell-en-us. The engine marks a word it does not know with a red wavy line, which
the test finds in the window's pixels; a word of the chosen language gets none."""

import time

import pytest

from harness import display as x
from harness.picture import Box, Picture

# A field over the whole window, black on white, large, focused at once.
FIELD = ("<!doctype html><meta charset='utf-8'><script src='/report.js'></script>"
         "<style>html, body { margin: 0; background: #fff; }"
         " textarea { position: fixed; inset: 0; width: 100%; height: 100%; border: 0;"
         " outline: 0; resize: none; color: #000; background: #fff; font: 40px sans-serif;"
         " caret-color: transparent; }</style>"
         "<textarea id='field' spellcheck='true' autofocus></textarea>"
         "<script>var f = document.getElementById('field'); f.focus();"
         " e2eReport('field:ready', document.activeElement === f);</script>")
FRENCH = "bonjour les amis de la maison "
ENGLISH = "hello my friends from the garden "


def reddish(colour):
    r, g, b = colour
    return r > 150 and g < 110 and b < 110 and r - max(g, b) > 80


# LANGUAGE names the player's languages before the locale does (the locale itself stays C.UTF-8,
# the one the machine is sure to have).
@pytest.mark.parametrize("languages, text, marked", [
    (None, FRENCH, False),
    (None, ENGLISH, True),
    ("en_US", ENGLISH, False),
    ("en_US", FRENCH, True),
], ids=["C-french", "C-english", "en_US-english", "en_US-french"])
def test_a_text_field_is_spell_checked_in_the_players_language(languages, text, marked, game,
                                                               display, make_openbox, launch,
                                                               tmp_path):
    make_openbox(display)  # typing goes to the active window, which takes a window manager
    game.route("/launcher.php", body=FIELD)
    client = launch(display, env={"LC_ALL": None, "LANGUAGE": languages})
    window = client.window()
    assert game.wait_for_report("field:ready") is True
    x.type_text(client.display, window, text)
    time.sleep(1.5)  # the engine checks a word once it is ended, on a later turn
    shot = Picture(x.screenshot(client.display, window, tmp_path / "field.png"))
    red = shot.matching(Box(0, 0, shot.width, shot.height), reddish)
    if marked:
        assert len(red) > 20, f"no word is marked: {shot.path}"
    else:
        assert len(red) <= 3, f"{len(red)} red points: words marked in {shot.path}"
    client.close_window()
    assert client.wait() == 0
