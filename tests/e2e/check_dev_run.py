"""Checks `./dev run` as a newcomer meets it on a machine without a display: it says it uses a
stand-in game server, runs the client under Xvfb, saves a screenshot, and exits 0 once the
stand-in page's "Quitter" button is clicked. Nothing is killed by hand.

    /usr/bin/python3 tests/e2e/check_dev_run.py"""

import os
import re
import subprocess
import sys
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
QUIT_BUTTON = (124, 52)  # the centre of the stand-in page's "Quitter" button, in the window
TIMEOUT = 240


def fail(message, output):
    print(f"check_dev_run: FAILED: {message}\n--- ./dev run said:\n{output}", file=sys.stderr)
    sys.exit(1)


def main():
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    run = subprocess.Popen([str(ROOT / "dev"), "run"], cwd=ROOT, env=env, text=True,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    lines = []
    reader = threading.Thread(target=lambda: lines.extend(run.stdout), daemon=True)
    reader.start()

    def said(pattern):
        for line in list(lines):
            match = re.search(pattern, line)
            if match:
                return match
        return None

    deadline = time.monotonic() + TIMEOUT
    while not (said(r"screenshot: (\S+)") and said(r"display: (:\d+)")):
        if run.poll() is not None or time.monotonic() > deadline:
            run.kill()
            fail("no screenshot and display reported", "".join(lines))
        time.sleep(0.2)

    output = "".join(lines)
    if not said(r"stand-in game server") or not said(r"\./dev run --real"):
        run.kill()
        fail("it did not say that it uses a stand-in game server and how to reach the real one",
             output)
    shot = Path(said(r"screenshot: (\S+)").group(1))
    if not shot.exists() or shot.read_bytes()[:8] != b"\x89PNG\r\n\x1a\n":
        run.kill()
        fail(f"the screenshot {shot} is not a PNG file", output)

    display = said(r"display: (:\d+)").group(1)
    subprocess.run(["xdotool", "mousemove", str(QUIT_BUTTON[0]), str(QUIT_BUTTON[1]), "click", "1"],
                   env={**env, "DISPLAY": display}, check=True)
    try:
        status = run.wait(timeout=60)
    except subprocess.TimeoutExpired:
        run.kill()
        fail("the client did not end after Quitter was clicked", "".join(lines))
    reader.join(timeout=5)
    output = "".join(lines)
    if status != 0 or not said(r"the client exited with status 0"):
        fail(f"./dev run exited with {status}", output)
    if Path(f"/tmp/.X11-unix/X{display[1:]}").exists():
        fail(f"the Xvfb of display {display} was left running", output)
    print(f"check_dev_run: ok (screenshot {shot})")


if __name__ == "__main__":
    main()
