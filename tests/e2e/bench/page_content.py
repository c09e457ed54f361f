"""The heavy parts of the benchmark's game page, made the same way on every run from a fixed seed:
about 200 KB of script, a style sheet and an image, as a game's lobby would load them. They are
served from memory; pages/launcher.php is the page that loads them.

The script is mostly code the engine must parse and compile (a few hundred small functions and
string tables); a fraction of it runs at start-up and fills the lobby's tables, as a game's
bundle does before its first paint."""

import random
import struct
import zlib

SEED = 20261215
SCRIPT_BYTES = 200 * 1024
STYLE_RULES = 240
IMAGE_SIZE = (640, 360)

WORDS = ("alliance", "armée", "assemblée", "bataille", "blason", "canton", "citadelle",
         "commune", "conseil", "décret", "député", "domaine", "drapeau", "empire", "flotte",
         "forêt", "frontière", "garnison", "guilde", "île", "impôt", "légion", "marché", "mine",
         "nation", "port", "préfecture", "province", "récolte", "région", "route", "sénat",
         "traité", "tribun", "vallée", "village", "ville", "voie")


def _name(rng, prefix):
    return f"{prefix}{rng.choice(WORDS).replace('é', 'e').replace('î', 'i').title()}{rng.randrange(10**6)}"


def _function(rng, index):
    """One function of the bundle: string handling, arithmetic and a table, as game code has."""
    name = f"m{index}"
    table = ", ".join(f'"{rng.choice(WORDS)} {rng.randrange(1000)}"' for _ in range(rng.randint(4, 12)))
    constants = [rng.randrange(1, 1 << 16) for _ in range(4)]
    return (
        f"  function {name}(input, turn) {{\n"
        f"    const names = [{table}];\n"
        f"    let hash = {constants[0]} ^ turn;\n"
        f"    for (let i = 0; i < input.length; i++) {{\n"
        f"      hash = (Math.imul(hash, 31) + input.charCodeAt(i) + {constants[1]}) | 0;\n"
        f"    }}\n"
        f"    const pick = names[(hash >>> 0) % names.length];\n"
        f"    if ((hash & {constants[2]}) === {constants[3] & constants[2]}) {{\n"
        f"      return {{ id: {index}, name: pick.toUpperCase(), score: hash & 0xffff }};\n"
        f"    }}\n"
        f"    return {{ id: {index}, name: pick, score: (hash >>> 8) & 0xffff }};\n"
        f"  }}\n"
        f"  modules.{_name(rng, 'mod')} = {name};\n"
        f"  handlers.push({name});\n")


def script():
    """The game's bundle: defines its modules, then fills the lobby and reports a checksum in
    window.gameChecksum, which the page's load beacon carries."""
    rng = random.Random(SEED)
    head = ('"use strict";\n'
            "// Generated for the benchmark of tests/e2e/bench: the shape of a game's bundle.\n"
            "(function () {\n"
            "  const modules = Object.create(null);\n"
            "  const handlers = [];\n")
    tail = (
        "  function fill(tableId, rows, offset) {\n"
        "    const body = document.getElementById(tableId);\n"
        "    if (!body) return 0;\n"
        "    let sum = 0;\n"
        "    const fragment = document.createDocumentFragment();\n"
        "    for (let r = 0; r < rows; r++) {\n"
        "      const entry = handlers[(r * 7 + offset) % handlers.length]('joueur' + r, r);\n"
        "      sum = (sum + entry.score) | 0;\n"
        "      const row = document.createElement('tr');\n"
        "      for (const text of [String(r + 1), entry.name, String(entry.score), '#' + entry.id]) {\n"
        "        const cell = document.createElement('td');\n"
        "        cell.textContent = text;\n"
        "        row.appendChild(cell);\n"
        "      }\n"
        "      fragment.appendChild(row);\n"
        "    }\n"
        "    body.appendChild(fragment);\n"
        "    return sum;\n"
        "  }\n"
        "  let checksum = 0;\n"
        "  for (let round = 0; round < 20; round++) {\n"
        "    for (const handler of handlers) checksum = (checksum + handler('tour', round).score) | 0;\n"
        "  }\n"
        "  checksum = (checksum + fill('ranking', 120, 3) + fill('cities', 60, 11)) | 0;\n"
        "  window.gameModules = Object.keys(modules).length;\n"
        "  window.gameChecksum = checksum;\n"
        "})();\n")
    parts = [head]
    size = len(head) + len(tail)
    index = 0
    while size < SCRIPT_BYTES:
        part = _function(rng, index)
        parts.append(part)
        size += len(part.encode())
        index += 1
    parts.append(tail)
    return "".join(parts).encode()


def style():
    rng = random.Random(SEED + 1)
    rules = ["body { margin: 0; font: 15px/1.45 sans-serif; background: #f4f1ea; color: #1d2330; }",
             "header { display: flex; align-items: center; gap: 24px; padding: 16px 32px;"
             " background: #04294d; color: #fff; }",
             "header img { width: 160px; height: 90px; border-radius: 8px; }",
             "main { display: grid; grid-template-columns: 2fr 1fr; gap: 24px; padding: 24px 32px; }",
             "table { width: 100%; border-collapse: collapse; background: #fff; }",
             "td, th { padding: 4px 8px; border-bottom: 1px solid #e3ddd0; text-align: left; }",
             "nav a { color: #9cc9ff; margin-right: 16px; text-decoration: none; }"]
    for i in range(STYLE_RULES):
        colour = f"#{rng.randrange(1 << 24):06x}"
        rules.append(
            f".{_name(rng, 'c')}-{i}, .tile-{i} > span:hover {{ color: {colour};"
            f" margin: {rng.randrange(12)}px {rng.randrange(12)}px;"
            f" border-radius: {rng.randrange(9)}px; transition: opacity .{rng.randrange(1, 9)}s; }}")
    return ("\n".join(rules) + "\n").encode()


def image(size=IMAGE_SIZE, seed=SEED + 2, block=8):
    """A PNG banner: a gradient under blocks of noise, so that it weighs what a picture does
    rather than compressing to nothing. Smaller blocks weigh more."""
    rng = random.Random(seed)
    width, height = size
    noise = [[rng.randrange(40) for _ in range(width // block + 1)]
             for _ in range(height // block + 1)]
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # filter: none
        for x in range(width):
            n = noise[y // block][x // block]
            rows += bytes(((x * 255 // width + n) & 0xFF, (y * 255 // height + n) & 0xFF,
                           (100 + n * 3) & 0xFF))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def generate():
    """{path: (body, content type)} of what the game page loads besides itself."""
    return {
        "/game.js": (script(), "text/javascript; charset=utf-8"),
        "/game.css": (style(), "text/css; charset=utf-8"),
        "/banner.png": (image(), "image/png"),
    }


if __name__ == "__main__":
    for path, (body, kind) in generate().items():
        print(f"{path}: {len(body)} bytes, {kind}")
