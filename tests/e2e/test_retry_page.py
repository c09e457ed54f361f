"""The retry page says, in French, that the client tries again by itself; the crash page, whose
client waits for the button, does not."""

from test_launch_page import erring, wait_for_look
from test_recovery import check_page_texts, kill_web_processes, launch_readable

TRIES_BY_ITSELF = "Le client réessaie de lui-même, régulièrement."


def test_the_retry_page_says_that_the_client_tries_again_by_itself(
        game, display, launch, session_bus, resources, tmp_path):
    game.go_down()
    client, reader = launch_readable(launch, display, session_bus, resources, tmp_path)
    window = client.window()
    wait_for_look(display, window, tmp_path / "unreachable.png", erring, "the retry page")
    check_page_texts(reader, display)
    reader.wait_for_text(display.name, TRIES_BY_ITSELF)
    client.close_window()
    assert client.wait() == 0


def test_the_crash_page_does_not_say_so(game, display, launch, session_bus, resources, tmp_path):
    game.route("/launcher.php", page="persist.html")
    client, reader = launch_readable(launch, display, session_bus, resources, tmp_path)
    window = client.window()
    for count in range(1, 5):
        game.wait_for_reports("persist:before", count=count, timeout=15)
        kill_web_processes(client)
    wait_for_look(display, window, tmp_path / "crash.png", erring, "the crash page")
    texts = reader.wait_for_text(display.name, "Réessayer")
    assert not any(TRIES_BY_ITSELF in text for text in texts), texts
    client.close_window()
    assert client.wait() == 0
