"""Failures before the window exists: one report on standard error and status 101."""

SETUP_FAILURE = "Failed to setup app: error encountered during setup hook: "


def test_without_a_display_the_client_reports_and_exits_101(game, launch):
    client = launch(None)
    assert client.wait() == 101
    assert "Failed to initialize gtk backend!" in client.stderr
    assert client.stdout == ""
    assert not game.requests()


def test_an_uncreatable_data_directory_is_a_setup_failure(game, display, user, launch):
    blocker = user.root / "not-a-folder"
    blocker.write_text("a regular file where the data home's parent should be\n")
    client = launch(display, env={"XDG_DATA_HOME": str(blocker / "share")})
    assert client.wait() == 101
    assert SETUP_FAILURE in client.stderr
    assert client.stdout == ""
    assert not game.requests("/launcher.php")


def test_arguments_do_not_change_a_startup_failure(game, launch):
    client = launch(None, args=["--display=:0", "--help"])
    assert client.wait() == 101
    assert "Failed to initialize gtk backend!" in client.stderr
    assert client.stdout == ""
