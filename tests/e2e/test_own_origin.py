"""The client's own origin seen from the game page: the launch page for every path but the
emblem's, typed by the path, readable by the game's origin only, and the same answer whatever the
method and body."""

import re
from html.parser import HTMLParser
from pathlib import Path

import pytest

from harness import project

EMBLEM = (Path(__file__).resolve().parents[2] / "dist" / "icon.svg").read_text(encoding="utf-8")
GAME_ORIGIN = "https://game.orvane.test"
NONCE = re.compile(r'<style nonce="([^"]*)"')
PLACEHOLDERS = ("__ORVANE_SCRIPT_NONCE__", "__ORVANE_STYLE_NONCE__")


@pytest.fixture
def assets(game, display, launch):
    """Every answer the game page got from the own origin, by name (see own_origin.html)."""
    game.route("/launcher.php", page="own_origin.html")
    client = launch(display)
    game.wait_for_report("assets-done")
    answers = {}
    for report in game.reports():
        if report.key.startswith("asset:"):
            outcome = report.value
            name = report.key[len("asset:"):]
            assert outcome["state"] == "fulfilled", f"{name}: {outcome}"
            answers[name] = outcome["value"]
    yield answers
    assert client.running()
    client.close_window()
    assert client.wait() == 0


def launch_page(answer, name):
    """Checks an answer is the launch page and gives its body with the nonce taken out."""
    assert answer["status"] == 200, name
    assert answer["type"] == "cors", name
    assert answer["headers"].get("content-type") == "text/html", name
    body = answer["body"]
    assert body.lstrip().lower().startswith("<!doctype html"), f"{name}: {body[:100]!r}"
    for placeholder in PLACEHOLDERS:
        assert placeholder not in body, f"{name}: the body still holds {placeholder}"
    nonces = NONCE.findall(body)
    assert len(nonces) == 1 and re.fullmatch(r"[1-9][0-9]*|0", nonces[0]), \
        f"{name}: style nonces {nonces}"
    return NONCE.sub('<style nonce=""', body)


def emblem(answer, name, content_type="image/svg+xml"):
    assert answer["status"] == 200, name
    assert answer["headers"].get("content-type") == content_type, name
    assert answer["body"] == EMBLEM, f"{name}: not the stored emblem: {answer['body'][:100]!r}"


def test_the_launch_page_is_served_at_the_root_and_for_unknown_paths(assets):
    page = launch_page(assets["root"], "root")
    # An address that does not start with the own origin's text is answered as the root.
    for name in ("root without a slash", "root again", "lobby", "index with a query",
                 "index with a fragment", "another host"):
        assert launch_page(assets[name], name) == page, f"{name}: another body than the root's"


def test_the_launch_page_shows_the_version_of_this_build(assets):
    body = assets["root"]["body"]
    assert f'<span class="version">CLIENT {project.version()}</span>' in body, \
        f"no version label of this build in {body[-2000:]!r}"
    assert "__ORVANE_" not in body


def test_every_launch_page_answer_has_its_own_nonce(assets):
    first = NONCE.search(assets["root"]["body"]).group(1)
    again = NONCE.search(assets["root again"]["body"]).group(1)
    assert first != again


def test_the_emblem_is_served_byte_for_byte(assets):
    for name in ("emblem", "emblem with a slash", "emblem encoded"):
        emblem(assets[name], name)


def test_a_missing_svg_path_gets_the_launch_page_typed_as_svg(assets):
    answer = assets["missing svg"]
    assert answer["status"] == 200
    assert answer["headers"].get("content-type") == "image/svg+xml"
    assert NONCE.sub('<style nonce=""', answer["body"]) == \
        launch_page(assets["root"], "root")


def test_only_the_game_origin_may_read_the_answers(assets, game):
    """The game page read every answer above (a CORS read: the own origin named the game's); a
    frame of the game host's other origin may not read the same."""
    for name, answer in assets.items():
        allowed = answer["headers"].get("access-control-allow-origin")
        assert allowed in (None, GAME_ORIGIN), f"{name}: Access-Control-Allow-Origin {allowed!r}"
    frame = game.wait_for_report("asset-frame")
    assert frame["state"] == "rejected", f"a frame of another origin read the emblem: {frame}"


def test_other_methods_and_bodies_get_the_get_answer(assets):
    page = launch_page(assets["root"], "root")
    assert launch_page(assets["root by POST"], "root by POST") == page
    assert launch_page(assets["lobby by PUT"], "lobby by PUT") == page
    emblem(assets["emblem by POST"], "emblem by POST")


class _Elements(HTMLParser):
    """Each element of a page as (tag, attributes, its own text), in document order, and the
    text of its inline scripts."""

    VOID = {"meta", "img", "link", "br", "input"}

    def __init__(self, text):
        super().__init__()
        self.elements, self.scripts, self._open = [], [], []
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        element = [tag, dict(attrs), ""]
        self.elements.append(element)
        if tag not in self.VOID:
            self._open.append(element)

    def handle_endtag(self, tag):
        if self._open and self._open[-1][0] == tag:
            element = self._open.pop()
            if tag == "script":
                self.scripts.append(element[2])

    def handle_data(self, data):
        if self._open:
            self._open[-1][2] += data

    def find(self, tag, wanted):
        found = [e for e in self.elements if e[0] == tag and
                 all(e[1].get(name) == value for name, value in wanted.items())]
        assert len(found) == 1, f"{tag} {wanted}: {len(found)} found"
        return found[0]


def project_version():
    cmake = (Path(__file__).resolve().parents[2] / "CMakeLists.txt").read_text()
    return re.search(r"project\([^)]*\bVERSION\s+(\d+\.\d+\.\d+)", cmake).group(1)


# (element, what identifies it, its attributes that matter, its text)
LAUNCH_PAGE_TEXTS = [
    ("html", {}, {"lang": "fr"}, None),
    ("title", {}, {}, "Orvane Curulix : Rizedadodo Française"),
    ("meta", {"name": "theme-color"}, {"content": "#04294d"}, None),
    ("meta", {"name": "viewport"},
     {"content": "width=device-width, initial-scale=1, viewport-fit=cover"}, None),
    ("img", {"class": "emblem"}, {"src": "icon.svg", "alt": "", "aria-hidden": "true"}, None),
    ("p", {"class": "eyebrow"}, {}, "Simulation politique multijoueur"),
    ("h1", {}, {}, "Orvane Curulix"),
    ("p", {"class": "tagline"}, {}, "La politique se joue à plusieurs."),
    ("div", {"class": "status"}, {"role": "status", "aria-live": "polite"}, ""),
    ("span", {"class": "spinner"}, {}, ""),
    ("span", {"id": "message"}, {}, "Connexion à la Rizedadodo\u2026"),
    ("button", {"id": "retry"}, {"type": "button"}, "Réessayer"),
    ("span", {"class": "version"}, {}, f"CLIENT {project_version()}"),
]

# The status line's text in each state, as the page's script sets it; the last is the error
# state's when the client shows the page because the game stopped.
STATE_TEXTS = {
    "connecting": "Connexion à la Rizedadodo\u2026",
    "opening": "Ouverture de la salle de situation\u2026",
    "error": "Le serveur est momentanément inaccessible.",
    "stopped": "Le jeu s\u2019est arrêté de façon inattendue.",
}


def test_the_launch_page_texts_and_accessibility_attributes(assets):
    page = _Elements(launch_page(assets["root"], "root"))
    wrong = []
    for tag, identity, attributes, text in LAUNCH_PAGE_TEXTS:
        element = page.find(tag, identity)
        for name, value in attributes.items():
            if element[1].get(name) != value:
                wrong.append(f"{tag} {identity}: {name}={element[1].get(name)!r}, not {value!r}")
        if text is not None and element[2] != text:
            wrong.append(f"{tag} {identity}: text {element[2]!r}, not {text!r}")
    assert not wrong, "\n".join(wrong)
    # The status line is the page's only live region; each state's words are set there.
    assert [e for e in page.elements if "aria-live" in e[1]] == [page.find("div", {"class": "status"})]
    script = "".join(page.scripts)
    for state, text in STATE_TEXTS.items():
        assert script.count(f'"{text}"') == 1, state
    assert script.count("message.textContent = ") == 4
