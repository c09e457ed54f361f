"""The bad-input battery: whatever a game page throws at the bridge and the own origin, the
client keeps running, still answers a normal call, has not grown its memory by more than
10 MB, and the exit command still ends it with the status the page asks for.

Each scenario runs three times in one client. The first round also pays for what the engine
sets up once (caches, pools, first-use allocations); growth is measured from the first round to
the last, where a leak would add up and set-up would not. Buffers in flight come and go, so each
reading is the lowest of several taken over a few seconds."""

from harness.memory import SANITIZED, held_kb, settled_kb

MEMORY_GROWTH_LIMIT_KB = 10 * 1024
SETTLE = 4.0


def run_battery(game, display, launch, case, timeout=240):
    game.route("/launcher.php", page="battery.html")
    game.route_case(case)
    client = launch(display)
    game.wait_for_report("battery:ready")
    memory = []
    for round_ in ("attack:1", "attack:2", "attack:3"):
        game.route("/command", body=round_, content_type="text/plain")
        done = game.wait_for_report("battery:done", timeout=timeout,
                                    where=lambda r, name=round_: r.value.get("round") == name)
        assert "error" not in done, done
        assert client.running()
        # The bridge still answers: a refused call comes back with its refusal.
        assert done["normal"] == "Command plugin:process|restart not allowed by ACL", done
        memory.append(settled_kb(held_kb, client.pid, SETTLE))
    assert SANITIZED or memory[-1] - memory[0] <= MEMORY_GROWTH_LIMIT_KB, \
        f"memory grew from {memory[0]} to {memory[-1]} kB over the later rounds ({memory})"
    game.route("/command", body="exit:5", content_type="text/plain")
    assert client.wait() == 5
    return done["result"], client


def test_bodies_of_0_bytes_1_mib_and_64_mib(game, display, launch):
    """Bodies up to a mebibyte are judged by the access policy; a longer one is refused unread."""
    result, _ = run_battery(game, display, launch, "bodies")
    assert [r.get("rejected") for r in result] == \
        ["Command plugin:event|emit not allowed by ACL"] * 2 + \
        ["the request is larger than 1048576 bytes"]


def test_ten_thousand_refused_calls_over_the_scheme(game, display, launch):
    refused, _ = run_battery(game, display, launch, "burst")
    assert refused == 10000


def test_malformed_messages_and_a_burst_over_the_message_handler(game, display, launch):
    refused, client = run_battery(game, display, launch, "messages")
    assert refused == 10000


def test_invoke_key_guesses_are_never_answered(game, display, launch):
    answered, client = run_battery(game, display, launch, "guesses")
    assert answered == 0
    # 6,000 guesses: the first few get a line each, the rest are only counted (a summary line
    # a minute at most), so standard error cannot be flooded.
    dropped = [line for line in client.stderr.splitlines() if "wrong invoke key" in line]
    assert 1 <= len(dropped) <= 5, dropped
    assert len(client.stderr.encode()) < 4096, client.stderr[:3000]


def test_decoding_failures_reachable_from_a_page(game, display, launch):
    results, _ = run_battery(game, display, launch, "decoding")
    assert results == [
        {"status": 405, "text": "only POST and OPTIONS are allowed"},
        {"status": 405, "text": "only POST and OPTIONS are allowed"},
        {"status": 500, "text": "unknown content type"},
        {"status": 500, "text": "missing Orvane-Invoke-Key header"},
        {"status": 500, "text": "missing Orvane-Callback header"},
        {"status": 500, "text": "Orvane-Callback header value must be a numeric string"},
        {"status": 500, "text": "Orvane-Error header value must be a numeric string"},
        {"status": 500, "text": "Orvane-Error header value must be a numeric string"},
    ]


def test_a_sandboxed_frame_sends_origin_null(game, display, launch):
    result, _ = run_battery(game, display, launch, "sandboxed")
    assert result == {"status": 500, "text": "Origin header is not a valid URL"}


def test_ten_thousand_own_origin_paths_of_random_bytes(game, display, launch):
    statuses, _ = run_battery(game, display, launch, "assets", timeout=600)
    assert statuses == {"200": 10000}
