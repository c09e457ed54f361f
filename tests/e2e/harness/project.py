"""Facts of the build that the tests compare with, read from the one place that states them."""

import re
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]


def version():
    """The CMake project's version: what the descriptor, the launch page and the package say."""
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"^project\([^)]*\bVERSION\s+([0-9][0-9A-Za-z.+-]*)", text, re.M)
    assert found, "no project(... VERSION ...) in CMakeLists.txt"
    return found.group(1)
