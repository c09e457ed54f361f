"""The engine's web-process sandbox, seen from a player's session (a normal user, not root):
every web process of the client runs under a seccomp filter, in a mount namespace of its own
that shows none of the player's home, and the game still loads and its bridge still answers. A
machine where the sandbox cannot start (no user namespaces) still shows the game, and says so
in one French line."""

import os
from pathlib import Path

import pytest

from harness.client import Client, client_env
from harness.procs import descendants
from harness.wayland import _unlisted_id

REFUSED = "Command plugin:process|restart not allowed by ACL"
SECRET = "-----BEGIN OPENSSH PRIVATE KEY-----\nla clef du joueur\n"
WEB_PROCESS = "WebKitWebProces"  # the command name, cut to 15 characters
SANDBOX_LINE = "orvane: le bac à sable des pages web ne peut pas démarrer sur cette machine"
NO_NAMESPACES = (" (le système ne permet pas d'espaces de noms utilisateur) ; le jeu s'ouvre"
                 " sans lui")


def as_player(uid, *, user_namespaces=True):
    """The command that runs a program as a player with user id uid: a user namespace where
    the run's own user is uid (what the run owns, the player owns). Without user namespaces, the
    player may create none of its own, as on a kernel that forbids them."""
    player = ["unshare", "--user", f"--map-user={uid}", f"--map-group={uid}", "--"]
    if user_namespaces:
        return player
    # The player's namespace is the last one its parent may make.
    return ["unshare", "--user", "--map-root-user", "--", "sh", "-c",
            'echo 1 >/proc/sys/user/max_user_namespaces && exec "$@"', "sh", *player]


@pytest.fixture
def launch_as_player(resources, client_executable, user, tmp_path):
    count = 0

    def start(display, *, bus=None, user_namespaces=True):
        nonlocal count
        count += 1
        # The engine's sandbox is the player's, as on any desktop: the harness's switch is off.
        env = client_env(user, display.name, bus.address if bus else None,
                         {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS": None})
        command = as_player(_unlisted_id(), user_namespaces=user_namespaces)
        client = Client(command[0], [*command[1:], client_executable], env, user.cwd, tmp_path,
                        display.name, f"player{count}")
        return resources.add(client, client.finish)

    return start


def web_processes(client):
    found = []
    for pid in descendants(client.pid):
        try:
            if Path(f"/proc/{pid}/comm").read_text().strip() == WEB_PROCESS:
                found.append(pid)
        except OSError:
            pass
    return found


def status_field(pid, name):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(name + ":"):
            return line.split(":", 1)[1].strip()
    return None


def player_files(user):
    """Files of the player's that no web process may see: a key in the home, a document, and
    the login the engine keeps in the data directory (a folder of which the engine does give its
    web processes, for media keys)."""
    ssh = user.home / ".ssh"
    ssh.mkdir(mode=0o700, exist_ok=True)
    (ssh / "id_ed25519").write_text(SECRET)
    documents = user.home / "Documents"
    documents.mkdir(exist_ok=True)
    (documents / "notes.txt").write_text("mes notes\n")
    return [ssh / "id_ed25519", documents / "notes.txt",
            user.default_web_data_dir / "cookies.sqlite"]


def seen_by(pid, path):
    return (Path(f"/proc/{pid}/root") / str(path).lstrip("/")).exists()


def loads_and_answers(game):
    loaded = game.wait_for_report("sandbox:loaded", timeout=60)
    assert loaded["marks"]["native"] is True, loaded
    assert loaded["call"] == {"state": "rejected", "reason": REFUSED, "reasonType": "string"}


def test_every_web_process_is_confined(game, display, launch_as_player, user, session_bus):
    secrets = player_files(user)
    game.route("/launcher.php", page="sandbox.html")
    client = launch_as_player(display, bus=session_bus)
    # The sandboxed web process asks for the accessibility bus, which a desktop session has and
    # the test's private bus does not.
    client.tolerate(r"WebKitWebProcess:\d+\): WARNING \*\*: .*Can't connect to a11y bus")
    loads_and_answers(game)
    client.window()
    assert all(path.exists() for path in secrets)  # the login is stored by now

    processes = web_processes(client)
    assert processes, f"no web process among {sorted(descendants(client.pid))}"
    own_mounts = os.readlink(f"/proc/{client.pid}/ns/mnt")
    for pid in processes:
        assert status_field(pid, "Seccomp") == "2", f"web process {pid} has no seccomp filter"
        assert os.readlink(f"/proc/{pid}/ns/mnt") != own_mounts, \
            f"web process {pid} shares the client's mount namespace"
        seen = [str(path) for path in secrets if seen_by(pid, path)]
        assert not seen, f"web process {pid} sees {seen}"
    assert SANDBOX_LINE not in client.stderr
    client.close_window()
    assert client.wait() == 0


def test_without_user_namespaces_the_game_still_shows(game, display, launch_as_player, user,
                                                      session_bus):
    """The sandbox cannot start: the client says so in one French line and opens the game
    (unconfined, as the engine runs without its sandbox), rather than dying with it."""
    game.route("/launcher.php", page="sandbox.html")
    client = launch_as_player(display, bus=session_bus, user_namespaces=False)
    loads_and_answers(game)
    client.window()
    lines = [line for line in client.stderr.splitlines() if SANDBOX_LINE in line]
    assert lines == [SANDBOX_LINE + NO_NAMESPACES], client.stderr
    client.close_window()
    assert client.wait() == 0
