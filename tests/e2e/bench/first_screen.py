"""A game's first screen, for the network, returning-player, idle and polling profiles: the page
pages/first_screen.html (served as /launcher.php), its configuration script and 20 sub-resources
of a real game's sizes (style sheets, scripts, pictures, a font; 1.7 MiB), nine of them from a
second host name, the game's static host. Made the same way on every run from fixed seeds; served from memory.

Sub-resources may be kept a day (Cache-Control: max-age), as a game's versioned files are; the
page itself and /static/config.js, which tells the page what to do, are never kept. The page
sets a cookie on its first visit (PLAYER_COOKIE) and keeps ~64 KB of state in
localStorage, so that a second start finds cookies, an HTTP cache and storage from the first."""

import json
import random
from pathlib import Path

import page_content

GAME = "game.orvane.test"
STATIC = "other.orvane.test"
CACHEABLE = "public, max-age=86400"
JS = "text/javascript; charset=utf-8"
CSS = "text/css; charset=utf-8"
CROSS_ORIGIN = (("Access-Control-Allow-Origin", f"https://{GAME}"),)
PLAYER_COOKIE = ("Set-Cookie", "joueur=citoyen-4821; Max-Age=31536000; Path=/; Secure; HttpOnly;"
                 " SameSite=Lax")
# A font that the engine's own dependencies install (fonts-dejavu-core, through fontconfig).
FONTS = ("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
         "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
         "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
POLL_ENTRIES = 40


def _script(seed, size, name):
    """size bytes of a library: functions the engine must parse and compile, which register
    themselves and run a little at start."""
    rng = random.Random(seed)
    parts = ['"use strict";\n', f"// {name}: generated for the benchmark of tests/e2e/bench.\n",
             "(function () {\n  const modules = Object.create(null);\n  const handlers = [];\n"]
    total = sum(len(p) for p in parts)
    index = 0
    while total < size:
        part = page_content._function(rng, index)
        parts.append(part)
        total += len(part.encode())
        index += 1
    parts.append(f"  let sum = 0;\n  for (const h of handlers.slice(0, 40)) sum = (sum + h('{name}', 1).score) | 0;\n"
                 f"  window.benchLibraries = (window.benchLibraries || 0) + 1;\n"
                 f"  window.benchLibrarySum = ((window.benchLibrarySum || 0) + sum) | 0;\n"
                 "})();\n")
    return "".join(parts).encode()


def _strings(seed, size):
    rng = random.Random(seed)
    entries, total = [], 0
    while total < size:
        key = page_content._name(rng, "t")
        text = " ".join(rng.choice(page_content.WORDS) for _ in range(rng.randint(3, 14)))
        entry = f"  {json.dumps(key)}: {json.dumps(text, ensure_ascii=False)},\n"
        entries.append(entry)
        total += len(entry.encode())
    return ("window.benchStrings = {\n" + "".join(entries) + '  "fin": "fin"\n};\n').encode()


def _style(seed, rules, prefix):
    rng = random.Random(seed)
    lines = []
    for i in range(rules):
        colour = f"#{rng.randrange(1 << 24):06x}"
        lines.append(
            f".{prefix}-{page_content._name(rng, 'c')}-{i}, .{prefix}-{i} > span:hover"
            f" {{ color: {colour}; margin: {rng.randrange(12)}px {rng.randrange(12)}px;"
            f" padding: {rng.randrange(8)}px; border-radius: {rng.randrange(9)}px;"
            f" transition: opacity .{rng.randrange(1, 9)}s; }}")
    return ("\n".join(lines) + "\n").encode()


def _font():
    for path in FONTS:
        if Path(path).is_file():
            return Path(path).read_bytes()
    raise FileNotFoundError(f"none of the fonts {FONTS} is installed")


def _theme():
    rules = [
        "@font-face { font-family: 'Orvane Titre'; font-weight: bold;"
        f" src: url('https://{STATIC}/fonts/titre.ttf') format('truetype'); }}",
        "h1, h2 { font-family: 'Orvane Titre', serif; letter-spacing: .02em; }",
        ".emblems { display: flex; gap: 12px; flex-wrap: wrap; }",
        ".emblems img { width: 64px; height: 64px; border-radius: 50%; }",
        ".units img { width: 48px; height: 48px; }",
        ".map { width: 100%; max-width: 800px; height: auto; }",
        "#turn-clock { font-variant-numeric: tabular-nums; }",
        "#feed li { padding: 2px 0; border-bottom: 1px dotted #c8c0b0; }",
    ]
    return ("\n".join(rules) + "\n").encode() + _style(31, 50, "theme")


def resources():
    """[(host or None, path, body, content type, extra headers)] of the page's sub-resources;
    None: the game host."""
    png = "image/png"
    items = [
        (None, "/static/app.css", page_content.style() + _style(11, 240, "app"), CSS, ()),
        (None, "/static/lobby.css", _style(12, 110, "lobby"), CSS, ()),
        (None, "/static/vendor.js", _script(13, 320 * 1024, "vendor"), JS, ()),
        (None, "/static/i18n.js", _strings(14, 40 * 1024), JS, ()),
        (None, "/static/game.js", page_content.script(), JS, ()),
        (None, "/static/img/banner.png", page_content.image(), png, ()),
        (None, "/static/img/map.png", page_content.image((800, 450), 21, 6), png, ()),
    ]
    for number in range(4):
        items.append((None, f"/static/img/unit-{number}.png",
                      page_content.image((96, 96), 40 + number, 16), png, ()))
    items += [
        (STATIC, "/css/theme.css", _theme(), CSS, ()),
        (STATIC, "/fonts/titre.ttf", _font(), "font/ttf", CROSS_ORIGIN),
        (STATIC, "/js/analytics.js", _script(15, 30 * 1024, "analytics"), JS, ()),
    ]
    for number in range(6):
        items.append((STATIC, f"/img/emblem-{number}.png",
                      page_content.image((128, 128), 60 + number, 16), png, ()))
    return items


def config(mode, poll_every_s=2.0):
    """/static/config.js: what the page does once loaded. mode: load (nothing), idle (nothing,
    and the page stays open), timer (a clock that ticks every second), poll (asks /poll every
    poll_every_s seconds and shows the answer)."""
    value = {"mode": mode, "pollEveryMs": int(poll_every_s * 1000)}
    return f"window.gameConfig = {json.dumps(value)};\n".encode()


def poll_answer():
    """What /poll answers: the game's latest events, ~4 KB of JSON."""
    rng = random.Random(77)
    events = [{"id": i, "who": page_content._name(rng, "joueur"),
               "what": " ".join(rng.choice(page_content.WORDS) for _ in range(8)),
               "points": rng.randrange(10000)} for i in range(POLL_ENTRIES)]
    return json.dumps({"turn": 1842, "events": events}, ensure_ascii=False).encode()


def serve(server, mode, poll_every_s=2.0, cacheable=True):
    """Routes the first screen at the game address, for the profile's mode."""
    server.reset()
    server.route("/launcher.php", page="first_screen.html", headers=(PLAYER_COOKIE,))
    server.route("/static/config.js", body=config(mode, poll_every_s), content_type=JS)
    server.route("/poll", body=poll_answer(), content_type="application/json")
    cache = (("Cache-Control", CACHEABLE if cacheable else "no-store"),)
    for host, path, body, kind, headers in resources():
        server.route(path, host=host or GAME, body=body, content_type=kind,
                     headers=headers + cache)


def describe():
    items = resources()
    total = sum(len(body) for _, _, body, _, _ in items)
    static = sum(1 for host, *_ in items if host)
    return (f"first screen: HTML + {len(items)} sub-resources ({total // 1024} KiB, {static} from"
            f" {STATIC}), kept a day by the cache")


if __name__ == "__main__":
    for host, path, body, kind, _ in resources():
        print(f"{host or GAME}{path}: {len(body)} bytes, {kind}")
    print(describe())
