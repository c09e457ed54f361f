"""Fixtures of the end-to-end tests. Run them through tests/e2e/run, which provides the private
namespace, the test certificates and the hosts file that these fixtures rely on.

Everything a test starts is registered with `resources` and ended at teardown in reverse order,
by process id: clients first (while their display and bus still exist), then window managers,
portals, buses and X servers. A client's teardown also fails the test if it wrote to standard
output, printed a GLib/GTK warning or a sanitizer report, or left helper processes behind."""

import os
import signal
import socket
from pathlib import Path

import pytest

from harness.client import Client, UserDirs, client_env
from harness.display import Openbox, Xvfb
from harness.game_server import GameServer
from harness.session_bus import FakeNotifications, FakePortal, SessionBus
from harness.wayland import Sway, missing_tools

HERE = Path(__file__).parent
PAGES = HERE / "pages"
TEST_HOSTS = ("game.orvane.test", "other.orvane.test")
# A test's own steps (setup and teardown have their own bounded waits) may take no longer.
TEST_TIME_LIMIT = 180


class TestTimeLimit(Exception):
    pass


def pytest_addoption(parser):
    parser.addoption("--phase", choices=("all", "together", "alone"), default="all",
                     help="together: leave out the tests marked alone; alone: only those "
                          "(tests/e2e/run runs the first in parallel workers, then the second)")


def pytest_collection_modifyitems(config, items):
    phase = config.getoption("--phase")
    machine = os.environ.get("ORVANE_E2E_NETWORK") == "machine"
    kept, dropped = [], []
    for item in items:
        alone = item.get_closest_marker("alone") is not None
        needs_machine = item.get_closest_marker("machine_network") is not None
        if machine:
            # A run on the machine's network would bind its ports: it runs these and no other.
            keep = needs_machine
        else:
            keep = phase == "all" or (phase == "alone") == alone
            if keep and needs_machine:
                item.add_marker(pytest.mark.skip(
                    reason="needs the machine's network (Debian's archive): "
                           "tests/e2e/run --machine-network runs it, as ./dev test does"))
        (kept if keep else dropped).append(item)
    if dropped:
        config.hook.pytest_deselected(items=dropped)
        items[:] = kept


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_call(item):
    def expire(_signum, _frame):
        raise TestTimeLimit(f"the test ran for more than {TEST_TIME_LIMIT} s")

    previous = signal.signal(signal.SIGALRM, expire)
    signal.alarm(TEST_TIME_LIMIT)
    try:
        yield
    finally:
        signal.alarm(0)
        signal.signal(signal.SIGALRM, previous)


# Session-wide: the executable, the certificates and the game server on port 443.

@pytest.fixture(scope="session")
def client_executable():
    path = os.environ.get("ORVANE_CLIENT", "")
    if not path or not os.access(path, os.X_OK):
        pytest.exit(f"the client executable is missing: {path!r} (set ORVANE_CLIENT)", 2)
    return path


@pytest.fixture(scope="session")
def launch_page_viewer(client_executable):
    """The test-only program that opens a window on the own origin's launch page; it is built
    next to the client, under tests/e2e/viewer of the same build folder."""
    default = Path(client_executable).resolve().parents[1] / "tests/e2e/viewer/launch_page_viewer"
    path = os.environ.get("ORVANE_LAUNCH_PAGE_VIEWER") or str(default)
    if not os.access(path, os.X_OK):
        pytest.skip(f"the launch page viewer is missing: {path} (set ORVANE_LAUNCH_PAGE_VIEWER)")
    return path


@pytest.fixture(scope="session")
def certs():
    folder = os.environ.get("ORVANE_E2E_CERTS")
    if not folder:
        pytest.exit("run the end-to-end tests through tests/e2e/run", 2)
    for host in TEST_HOSTS:
        if socket.gethostbyname(host) != "127.0.0.1":
            pytest.exit(f"{host} does not resolve to 127.0.0.1; use tests/e2e/run", 2)
    return Path(folder)


@pytest.fixture(scope="session")
def game_server(certs):
    server = GameServer(PAGES, certs / "server.pem", certs / "server.key")
    server.start()
    yield server
    server.stop()


@pytest.fixture(autouse=True)
def game(game_server):
    """The game server, with this test's reports, requests and routes only."""
    game_server.reset()
    yield game_server
    game_server.reset()


# Per test: everything started is ended at teardown, newest first.

class Resources:
    def __init__(self):
        self._finishers = []

    def add(self, thing, finish=None):
        """Registers finish() (by default thing.stop()), which ends thing and may return a list
        of the problems it found."""
        self._finishers.append((thing, finish or thing.stop))
        return thing

    def close(self):
        problems = []
        while self._finishers:
            thing, finish = self._finishers.pop()
            try:
                problems.extend(finish() or [])
            except Exception as error:  # keep ending the rest
                problems.append(f"ending {thing!r} failed: {error!r}")
        return problems


@pytest.fixture
def resources():
    held = Resources()
    yield held
    problems = held.close()
    if problems:
        pytest.fail("\n".join(problems), pytrace=False)


@pytest.fixture
def make_display(resources, tmp_path):
    """make_display(width, height) starts an Xvfb with one screen of that size."""
    def make(width=1920, height=1080):
        return resources.add(Xvfb(width, height, tmp_path))
    return make


@pytest.fixture
def display(make_display):
    """A 1920 x 1080 virtual screen without a window manager."""
    return make_display()


@pytest.fixture
def make_openbox(resources, tmp_path):
    """make_openbox(display, top_margin) runs openbox on the display, keeping top_margin pixels
    at the top of the screen out of the work area."""
    def make(display, top_margin=0):
        return resources.add(Openbox(display.name, tmp_path, top_margin))
    return make


@pytest.fixture
def sway(resources, tmp_path):
    """A headless sway (Wayland) with one 1920 x 1080 output; launch a client on it with
    launch(None, env=sway.client_env())."""
    missing = missing_tools()
    if missing:
        pytest.skip(f"not installed: {', '.join(missing)} (./dev deps installs sway and grim)")
    return resources.add(Sway(tmp_path))


@pytest.fixture
def session_bus(resources, tmp_path):
    """A private session bus that activates no services."""
    return resources.add(SessionBus(tmp_path))


@pytest.fixture
def make_portal(resources, session_bus, tmp_path):
    """make_portal(color_scheme) puts the fake settings portal on the private bus."""
    def make(color_scheme):
        return resources.add(FakePortal(session_bus, tmp_path, color_scheme))
    return make


@pytest.fixture
def notification_server(resources, session_bus, tmp_path):
    """The stand-in notification server on the private bus."""
    return resources.add(FakeNotifications(session_bus, tmp_path))


@pytest.fixture
def user(tmp_path):
    """A fresh user: home, XDG folders, working folder, fake launcher programs."""
    return UserDirs(tmp_path / "user")


@pytest.fixture
def launch(resources, client_executable, user, tmp_path):
    """launch(display, *, user, args, bus, env) starts the client: display is an Xvfb or None,
    bus a SessionBus or None (no bus at all), env extra variables (None removes one)."""
    count = 0

    def start(display, *, user=user, args=(), bus=None, env=None):
        nonlocal count
        count += 1
        name = display.name if display else None
        environment = client_env(user, name, bus.address if bus else None, env)
        client = Client(client_executable, args, environment, user.cwd, tmp_path, name,
                        f"client{count}")
        return resources.add(client, client.finish)

    return start


@pytest.fixture
def launch_viewer(resources, launch_page_viewer, user, tmp_path):
    """launch_viewer(display, *, args) starts the launch page viewer as launch starts the client
    (a fresh user, the same end-of-run checks); args=["--stale-hash"] serves the page with a
    script hash that does not match its script."""
    count = 0

    def start(display, *, args=()):
        nonlocal count
        count += 1
        environment = client_env(user, display.name)
        viewer = Client(launch_page_viewer, args, environment, user.cwd, tmp_path, display.name,
                        f"viewer{count}")
        return resources.add(viewer, viewer.finish)

    return start
