#!/usr/bin/env python3
"""Draws the packaging icons in icons/ from the emblem dist/icon.svg.

    tools/make_icons.py [SVG] [ICONS_DIR]

The PNGs are rendered with rsvg-convert; icon.ico and icon.icns hold PNG images of several
sizes, which both formats accept. The results are committed; run this again after changing the
emblem."""

import struct
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def render(svg, size, out):
    subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o", str(out), str(svg)],
                   check=True)
    return out.read_bytes()


def ico(images):
    """ICONDIR, one ICONDIRENTRY per image, then the PNG data."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, data = b"", b""
    for size, png in images:
        side = 0 if size >= 256 else size  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(png), offset + len(data))
        data += png
    return header + entries + data


def icns(images):
    """'icns' header, then one element per PNG image under its size's type code."""
    types = {32: b"ic11", 64: b"ic12", 128: b"ic07", 256: b"ic08", 512: b"ic09"}
    body = b"".join(types[size] + struct.pack(">I", 8 + len(png)) + png for size, png in images)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def main():
    svg = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "dist" / "icon.svg"
    icons = Path(sys.argv[2]) if len(sys.argv) > 2 else ROOT / "icons"
    icons.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        pngs = {size: render(svg, size, Path(tmp) / f"{size}.png")
                for size in (16, 32, 48, 64, 128, 256, 512)}
    (icons / "32x32.png").write_bytes(pngs[32])
    (icons / "128x128.png").write_bytes(pngs[128])
    (icons / "128x128@2x.png").write_bytes(pngs[256])
    (icons / "icon.ico").write_bytes(ico([(s, pngs[s]) for s in (16, 32, 48, 64, 128, 256)]))
    (icons / "icon.icns").write_bytes(icns([(s, pngs[s]) for s in (32, 64, 128, 256, 512)]))


if __name__ == "__main__":
    main()
