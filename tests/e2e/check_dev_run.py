"""Checks `./dev run` as a newcomer meets it on a machine without a display: it says it uses a
stand-in game server, runs the client under Xvfb, saves a screenshot, says how to click the
stand-in page's "Quitter" button from outside its namespaces, and exits 0 once that is done,
leaving no X server behind. Nothing is killed by hand.

    /usr/bin/python3 tests/e2e/check_dev_run.py"""

import os
import re
import shlex
import subprocess
import sys
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
TIMEOUT = 240
CLICKS = 3  # tries of the click command while the client has not ended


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
    while not (said(r"screenshot: (\S+)") and said(r"is clicked: (.+)$")):
        if run.poll() is not None or time.monotonic() > deadline:
            run.kill()
            fail("no screenshot and no way to click \"Quitter\" reported", "".join(lines))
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
    xvfb = said(r"Xvfb process (\d+)")
    if not xvfb:
        run.kill()
        fail("it did not say which X server it started", output)

    # The click ends the client, and ./dev run then ends its X server: the click tool may lose
    # its connection before it has closed it, and exit with an error. What counts is the
    # outcome, ./dev run ending with the client's status; the click is tried again only while
    # the client has not ended.
    click = shlex.split(said(r"is clicked: (.+)$").group(1))
    status = None
    for _ in range(CLICKS):
        try:
            subprocess.run(click, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=30)
        except subprocess.TimeoutExpired:
            pass
        try:
            status = run.wait(timeout=20)
            break
        except subprocess.TimeoutExpired:
            continue
    if status is None:
        run.kill()
        fail(f"the client did not end after {CLICKS} clicks on Quitter", "".join(lines))
    reader.join(timeout=5)
    output = "".join(lines)
    if status != 0 or not said(r"the client exited with status 0"):
        fail(f"./dev run exited with {status}", output)
    stat = Path(f"/proc/{xvfb.group(1)}/stat")
    if stat.exists() and "(Xvfb)" in stat.read_text():
        fail(f"the Xvfb process {xvfb.group(1)} was left running", output)
    print(f"check_dev_run: ok (screenshot {shot})")


if __name__ == "__main__":
    main()
