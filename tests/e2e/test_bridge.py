"""The page bridge seen from game pages: the answers and refusals of the page API over both
transports, malformed bridge-scheme requests, requests with a wrong invoke key, and frames, which
get no bridge at all and cannot bring the client down."""

import re

import pytest

from harness.memory import SANITIZED, settled_kb, status_kb

OTHER_SITE = "https://other.orvane.test/landing.html?via=open-url"
EXIT_ARGS = "invalid args `code` for command `exit`: "
CHANNEL_ID = "Orvane-Channel-Id"
WRONG_KEY_LINE = "wrong invoke key"
# The characters of a Z85-encoded key.
Z85 = re.escape("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                ".-:+=^!/*?&<>()[]{}@%$#")


def refused(command):
    return f"Command {command} not allowed by ACL"


# (name, call made by the page, expected reason; a reason ending in ": " is a prefix, the rest
# being the JSON decoder's own words; a pair is (scheme route, message route)).
CALLS = [
    ("relaunch", {"api": "relaunch"}, refused("plugin:process|restart")),
    ("exit without arguments", {"api": "invoke", "args": ["plugin:process|exit"]},
     EXIT_ARGS + "command exit missing required key code"),
    ("exit with an empty object", {"api": "invoke", "args": ["plugin:process|exit", {}]},
     EXIT_ARGS + "command exit missing required key code"),
    ("exit with a string code",
     {"api": "invoke", "args": ["plugin:process|exit", {"code": "sept"}]}, EXIT_ARGS),
    ("exit with a fractional code",
     {"api": "invoke", "args": ["plugin:process|exit", {"code": 1.5}]}, EXIT_ARGS),
    ("exit with a code beyond 32 bits",
     {"api": "invoke", "args": ["plugin:process|exit", {"code": 2147483648}]}, EXIT_ARGS),
    ("exit with a raw body", {"api": "invoke", "args": ["plugin:process|exit", [1, 2, 3]]},
     (EXIT_ARGS + "command exit expected a value for key code but the IPC call used a bytes"
      " payload", EXIT_ARGS)),
    ("openUrl", {"api": "openUrl", "args": [OTHER_SITE]}, refused("plugin:opener|open_url")),
    ("openPath", {"api": "openPath", "args": ["/etc/hosts"]}, refused("plugin:opener|open_path")),
    ("group without a command", {"api": "invoke", "args": ["plugin:process", {"code": 1}]},
     refused("plugin:process")),
    ("exit with one piece more",
     {"api": "invoke", "args": ["plugin:process|exit|now", {"code": 1}]},
     refused("plugin:process|exit|now")),
    ("application command", {"api": "invoke", "args": ["bonjour", {}]}, refused("bonjour")),
    ("event listening",
     {"api": "invoke", "args": ["plugin:event|listen", {"event": "partie", "handler": 1}]},
     refused("plugin:event|listen")),
    ("channel data without an id",
     {"api": "invoke", "args": ["plugin:__orvane_channel__|fetch"]}, "missing channel id header"),
    ("channel data of an unknown id",
     {"api": "invoke", "args": ["plugin:__orvane_channel__|fetch", {},
                                {"headers": {CHANNEL_ID: "5"}}]}, "data not found"),
]

ROUTES = {
    # The page's own content security policy decides whether it may fetch the bridge scheme.
    "scheme route": None,
    "message route (the page forbids ipc:)": "connect-src 'self'",
}


@pytest.mark.parametrize("policy", ROUTES.values(), ids=ROUTES.keys())
def test_page_api_answers_over_each_route_then_exit(policy, game, display, launch, user):
    headers = [("Content-Security-Policy", policy)] if policy else []
    game.route("/launcher.php", page="invoke.html", headers=headers)
    game.route_case({"calls": [{"name": name, **call} for name, call, _ in CALLS],
                     "fragment": "partie", "exit": [9]})
    client = launch(display)
    ready = game.wait_for_report("ready")
    assert ready["url"] == "https://game.orvane.test/launcher.php?client=native#partie"

    message_route = policy is not None
    for name, _, expected in CALLS:
        outcome = game.wait_for_report(f"call:{name}")
        if isinstance(expected, tuple):
            expected = expected[message_route]
        assert outcome["state"] == "rejected", f"{name}: {outcome}"
        assert outcome["reasonType"] == "string", f"{name}: {outcome}"
        if expected.endswith(": "):
            assert outcome["reason"].startswith(expected) and outcome["reason"] != expected, \
                f"{name}: {outcome['reason']!r}"
        else:
            assert outcome["reason"] == expected, name

    done = game.wait_for_report("calls-done")
    blocked = [v for v in done["violations"] if v["blocked"].startswith("ipc")]
    warnings = [r.value["text"] for r in game.reports("console")
                if r.value["level"] == "warn" and "ipc" in r.value["text"]]
    if message_route:
        # Only the first call tried the scheme; every later one went straight to the message
        # handler.
        assert len(blocked) == 1, done["violations"]
        assert len(warnings) == 1, warnings
    else:
        assert blocked == [] and warnings == [], (done["violations"], warnings)

    assert client.wait() == 9
    assert not user.launches()
    assert WRONG_KEY_LINE not in client.stderr


BOGUS_KEY = "0000000000000000000A"
BASE = {"Content-Type": "application/json", "Orvane-Callback": "1", "Orvane-Error": "2",
        "Orvane-Invoke-Key": BOGUS_KEY}


def without(name, **changes):
    headers = {k: v for k, v in BASE.items() if k != name}
    headers.update({k.replace("_", "-"): v for k, v in changes.items()})
    return headers


# (name, request, status, text). Every request carries a key other than the client's, so that
# none of them could run anything even if it were decoded to the end.
MALFORMED = [
    ("GET", {"method": "GET"}, 405, "only POST and OPTIONS are allowed"),
    ("PUT", {"method": "PUT", "headers": BASE, "body": "{}"}, 405,
     "only POST and OPTIONS are allowed"),
    ("DELETE", {"method": "DELETE"}, 405, "only POST and OPTIONS are allowed"),
    ("no invoke key", {"headers": without("Orvane-Invoke-Key"), "body": "{}"}, 500,
     "missing Orvane-Invoke-Key header"),
    ("invoke key not ASCII", {"headers": {**BASE, "Orvane-Invoke-Key": "cl\u00e9"},
                              "body": "{}"}, 500,
     "Orvane-Invoke-Key header value must be a string"),
    ("not a media type", {"headers": {**BASE, "Content-Type": "texte"}, "body": "{}"}, 500,
     "unknown content type"),
    ("no callback", {"headers": without("Orvane-Callback"), "body": "{}"}, 500,
     "missing Orvane-Callback header"),
    ("callback not a number", {"headers": {**BASE, "Orvane-Callback": "un"}, "body": "{}"}, 500,
     "Orvane-Callback header value must be a numeric string"),
    ("callback beyond 32 bits", {"headers": {**BASE, "Orvane-Callback": "4294967296"},
                                 "body": "{}"}, 500,
     "Orvane-Callback header value must be a numeric string"),
    ("callback not ASCII", {"headers": {**BASE, "Orvane-Callback": "\u00e9"}, "body": "{}"}, 500,
     "Orvane-Callback header value must be a string"),
    ("no error id", {"headers": without("Orvane-Error"), "body": "{}"}, 500,
     "missing Orvane-Error header"),
    ("negative error id", {"headers": {**BASE, "Orvane-Error": "-2"}, "body": "{}"}, 500,
     "Orvane-Error header value must be a numeric string"),
]


def test_malformed_bridge_scheme_requests_are_answered_with_their_failure(game, display,
                                                                         launch):
    game.route("/launcher.php", page="ipc.html")
    game.route_case({"requests": [{"name": name, "path": "/plugin%3Aprocess%7Cexit", **request}
                                  for name, request, _, _ in MALFORMED]
                    + [{"name": "OPTIONS", "method": "OPTIONS"}]})
    client = launch(display)
    game.wait_for_report("done")
    for name, _, status, text in MALFORMED:
        outcome = game.wait_for_report(f"request:{name}")
        assert outcome["state"] == "fulfilled", f"{name}: {outcome}"
        answer = outcome["value"]
        assert (answer["status"], answer["text"]) == (status, text), name
        assert answer["contentType"] == "text/plain", name
        assert answer["result"] is None, name
    options = game.wait_for_report("request:OPTIONS")
    assert options["state"] == "fulfilled", options
    assert (options["value"]["status"], options["value"]["text"]) == (200, "")

    assert client.running()
    assert WRONG_KEY_LINE not in client.stderr
    client.close_window()
    assert client.wait() == 0


def wrong_key_lines(client):
    return [line for line in client.stderr.splitlines() if WRONG_KEY_LINE in line]


def test_a_wrong_invoke_key_is_never_answered_and_noted_once_on_stderr(game, display, launch):
    exit_message = {"cmd": "plugin:process|exit", "payload": {"code": 3}, "options": {},
                    "__ORVANE_INVOKE_KEY__": BOGUS_KEY}
    game.route("/launcher.php", page="ipc.html")
    game.route_case({
        "captureKey": True,
        "requests": [{"name": "exit", "path": "/plugin%3Aprocess%7Cexit", "headers": BASE,
                      "body": '{"code": 3}', "wait": 5000}],
        "messages": [{"name": "exit", "message": exit_message, "wait": 5000}],
        "pause": 3000,  # time for the test to count the first request's lines alone
    })
    client = launch(display)
    # The page's own scripts cannot see the key go by (see the test above for both routes).
    assert game.wait_for_report("key")["key"] is None
    # The scheme request gets no answer: the client lets the engine end it as a failed load at
    # once (holding it would hold it for the page's life), one line on standard error.
    outcome = game.wait_for_report("request:exit", timeout=20)
    assert outcome["state"] == "rejected" and outcome["reason"].startswith("TypeError"), outcome
    assert len(wrong_key_lines(client)) == 1, client.stderr
    # The same through the message handler, then without any key at all.
    assert game.wait_for_report("message:exit", timeout=20) == {"state": "pending"}
    assert len(wrong_key_lines(client)) == 2, client.stderr

    assert client.running(), "a request with a wrong invoke key ended the client"
    # No answer reached the page in any other form either.
    errors = [r.value for r in game.reports("console") if r.value["level"] == "error"]
    assert not errors, errors
    for line in wrong_key_lines(client):
        # The diagnostic shows nothing of a key's shape: a run of exactly 20 Z85 characters.
        tokens = re.findall(rf"(?<![{Z85}])[{Z85}]{{20}}(?![{Z85}])", line)
        assert set(tokens) <= {BOGUS_KEY}, f"the diagnostic shows something like a key: {line!r}"
    client.close_window()
    assert client.wait() == 0


@pytest.mark.parametrize("reopen", [False, True],
                         ids=["scripts run once", "document reopened after the traps are set"])
@pytest.mark.parametrize("policy", ROUTES.values(), ids=ROUTES.keys())
def test_page_scripts_that_redefine_built_ins_never_catch_the_invoke_key(policy, reopen, game,
                                                                          display, launch):
    """Accessors on Object.prototype, instanceof hooks and wrapped globals and Reflect methods,
    all in place while the page API makes two calls: none of them sees the invoke key, and the
    calls still work. Reopened, the page replaces its document with document.open, write and
    close after setting its traps, which has the engine evaluate the client's document-start
    scripts again in the same realm: they must not take effect a second time."""
    headers = [("Content-Security-Policy", policy)] if policy else []
    game.route("/launcher.php", page="ipc.html", headers=headers)
    game.route_case({"captureKey": True, "reopen": reopen})
    client = launch(display)
    report = game.wait_for_report("key", timeout=30)
    for number, caught in enumerate(report["caught"], 1):
        assert caught is None, f"a page script caught the key in call {number}:\n{caught}"
    refusal = {"state": "rejected", "reason": refused("plugin:process|restart"),
               "reasonType": "string"}
    assert report["calls"] == [refusal, refusal], report["calls"]
    assert client.running()
    client.close_window()
    assert client.wait() == 0


TOO_DEEP = "the request's JSON nests deeper than 128 levels"


@pytest.mark.parametrize("policy", ROUTES.values(), ids=ROUTES.keys())
def test_bridge_json_nested_too_deep_is_refused_over_each_route(policy, game, display, launch):
    """A call of the page's own whose argument nests a thousand levels gets a clear refusal;
    one just inside the bound runs as usual."""
    headers = [("Content-Security-Policy", policy)] if policy else []
    game.route("/launcher.php", page="invoke.html", headers=headers)
    game.route_case({"calls": [
        {"name": "a thousand levels", "api": "deep", "args": ["plugin:process|exit", 1000]},
        {"name": "a hundred levels", "api": "deep", "args": ["plugin:process|exit", 100]},
    ]})
    client = launch(display)
    deep = game.wait_for_report("call:a thousand levels", timeout=30)
    assert deep == {"state": "rejected", "reason": TOO_DEEP, "reasonType": "string"}, deep
    shallow = game.wait_for_report("call:a hundred levels", timeout=30)
    assert shallow["state"] == "rejected" and shallow["reason"].startswith(EXIT_ARGS), shallow
    assert client.running()
    client.close_window()
    assert client.wait() == 0


TOO_LARGE = "the request is larger than 1048576 bytes"
MEBIBYTE = 1 << 20


@pytest.mark.parametrize("policy", ROUTES.values(), ids=ROUTES.keys())
def test_bridge_requests_beyond_a_mebibyte_are_refused_over_each_route(policy, game, display,
                                                                       launch):
    """A request body of a mebibyte reaches its command and one a byte longer gets a clear
    refusal. On the message route the call travels inside a larger message: both messages are
    beyond the bound, and both calls get the same refusal, read off the message's head without
    copying the rest."""
    headers = [("Content-Security-Policy", policy)] if policy else []
    game.route("/launcher.php", page="invoke.html", headers=headers)
    game.route_case({"calls": [
        {"name": "at the bound", "api": "large", "args": ["plugin:process|exit", MEBIBYTE - 24]},
        {"name": "a byte beyond", "api": "large", "args": ["plugin:process|exit", MEBIBYTE - 23]},
        {"name": "half", "api": "large", "args": ["plugin:process|exit", MEBIBYTE // 2]},
    ], "wait": 3000})
    client = launch(display)
    at_bound = game.wait_for_report("call:at the bound", timeout=30)
    beyond = game.wait_for_report("call:a byte beyond", timeout=30)
    half = game.wait_for_report("call:half", timeout=30)
    assert half["state"] == "rejected" and half["reason"].startswith(EXIT_ARGS), half
    if policy is None:
        assert at_bound["state"] == "rejected" and at_bound["reason"].startswith(EXIT_ARGS), \
            at_bound
        assert beyond == {"state": "rejected", "reason": TOO_LARGE, "reasonType": "string"}, beyond
    else:
        too_large = {"state": "rejected", "reason": TOO_LARGE, "reasonType": "string"}
        assert at_bound == beyond == too_large, (at_bound, beyond)
    assert client.running()
    client.close_window()
    assert client.wait() == 0


def test_bridge_message_nested_a_hundred_thousand_levels_with_a_wrong_key_is_dropped(
        game, display, launch):
    """Before anything copies or writes it out, a message's nesting is bounded: a wrong key's
    message of 100,000 nested arrays is dropped like any other, and the client keeps running."""
    deep = "[" * 100000 + "]" * 100000
    message = ('{"cmd":"plugin:process|exit","callback":1,"error":2,"payload":' + deep +
               ',"__ORVANE_INVOKE_KEY__":"' + BOGUS_KEY + '"}')
    game.route("/launcher.php", page="ipc.html")
    game.route_case({"messages": [{"name": "deep", "message": message, "wait": 3000}]})
    client = launch(display)
    assert game.wait_for_report("message:deep", timeout=30) == {"state": "pending"}
    assert client.running(), f"the client ended; standard error:\n{client.stderr[-3000:]}"
    assert len(wrong_key_lines(client)) == 1, client.stderr
    client.close_window()
    assert client.wait() == 0


def test_bridge_diagnostic_lines_are_one_bounded_line_of_the_clients_making(game, display,
                                                                             launch):
    """A wrong-key request whose command name holds a line break and a terminal escape, and one
    whose name is a mebibyte long: each gives one line, escaped and cut."""
    forged = "/x%0Aorvane%3A%20forged%20line%1B%5B31m"
    game.route("/launcher.php", page="ipc.html")
    game.route_case({"requests": [
        {"name": "forged", "path": forged, "headers": BASE, "body": "{}", "wait": 2000},
        {"name": "long", "path": "/" + "a" * (1 << 20), "headers": BASE, "body": "{}",
         "wait": 2000},
    ]})
    client = launch(display)
    game.wait_for_report("done", timeout=60)
    stderr = client.stderr
    assert "\x1b" not in stderr and "\r" not in stderr
    assert not [line for line in stderr.splitlines() if line.startswith("orvane: forged")], stderr
    lines = wrong_key_lines(client)
    assert len(lines) == 2, stderr[-3000:]
    assert "x\\norvane: forged line\\x1B[31m" in lines[0], lines[0]
    assert len(lines[1]) < 300 and "aaaa[...cut]" in lines[1], lines[1][:400]
    assert len(stderr) < 10000, f"{len(stderr)} bytes of standard error"
    client.close_window()
    assert client.wait() == 0


def test_bridge_messages_that_do_not_decode_are_never_answered(game, display, launch):
    """Text that is no bridge message, and a message without an invoke key, carry no key: each is
    dropped unanswered before anything parses it, with a line on standard error and nothing in
    the page (any frame could post them; only the key's holder is told that a message does not
    decode)."""
    no_key = {"cmd": "plugin:process|exit", "payload": {"code": 3}, "options": {}}
    game.route("/launcher.php", page="ipc.html")
    game.route_case({"messages": [{"name": "not json", "message": "ceci n'est pas du JSON",
                                   "wait": 3000},
                                  {"name": "no key", "message": no_key, "wait": 3000}]})
    client = launch(display)
    game.wait_for_report("done")
    assert game.wait_for_report("message:not json") == {"state": "pending"}
    assert game.wait_for_report("message:no key") == {"state": "pending"}
    assert len(wrong_key_lines(client)) == 2, client.stderr
    errors = [r.value for r in game.reports("console") if r.value["level"] == "error"]
    assert not errors, errors
    assert client.running(), "a message without an invoke key ended the client"
    client.close_window()
    assert client.wait() == 0


GLOBALS = ("bridge", "internals", "native", "shell", "eventInternals", "ipc", "listeners")


def test_frames_get_no_bridge(game, display, launch):
    """Frames get none of the client's scripts: no bridge object, no internals, no window.ipc,
    no marks. What every frame does reach is the engine's own message handler
    (webkit.messageHandlers.ipc) and the ipc scheme, both without the invoke key, which only the
    top page's transport holds: what a frame sends there is dropped unanswered (the flood and
    blob tests below show it costs the client little)."""
    game.route("/launcher.php", page="frames_globals.html")
    client = launch(display)
    top = game.wait_for_report("globals:top")
    assert top["bridge"] == "object" and top["internals"] == "object"
    assert top["native"] == "boolean" and top["ipc"] == "object"
    assert top["handler"] == "object"

    for name in ("same-origin", "cross-origin"):
        seen = game.wait_for_report(f"globals:{name}")
        assert seen["top"] is False
        for key in GLOBALS:
            assert seen[key] == "undefined", f"{name} frame has {key}: {seen}"
        assert seen["attribute"] is None, f"{name} frame: {seen}"
        assert seen["handler"] == "object", f"{name} frame: {seen}"
    looked = game.wait_for_report("globals:looked-into")
    for name, seen in looked.items():
        for key in GLOBALS:
            assert seen[key] == "undefined", f"{name} frame, seen from the page, has {key}"
    client.close_window()
    assert client.wait() == 0


def test_a_cross_origin_frame_posting_blobs_and_forms_leaves_the_client_running(game, display,
                                                                                launch):
    """A frame of another origin sends bodies of every kind to both of the client's schemes and
    a bridge message with an exit command; the client survives, and only the page's own exit
    ends it, with the page's code."""
    game.route("/launcher.php", page="blob_top.html")
    client = launch(display)
    sent = game.wait_for_reports("sent", where=lambda r: r.port == 8443, timeout=60)[0].value
    assert len(sent) >= 8, sent
    # The frame got no bridge of its own: nothing it sent to the bridge scheme could run.
    for name, outcome in sent.items():
        if name.startswith("ipc") and outcome["state"] == "fulfilled":
            assert outcome["value"]["result"] != "ok", f"{name}: {outcome}"
    assert client.running(), f"the client ended; standard error:\n{client.stderr[-3000:]}"
    assert game.wait_for_report("frame-done")["sent"] is True
    assert client.wait() == 4


@pytest.mark.alone
def test_a_frame_flooding_the_message_handler_costs_the_client_little(game, display, launch):
    """A frame of another origin posts 100,000 messages with a wrong key, then one of 256 MiB:
    standard error gets a few lines, the client's memory comes back to within 100 MiB of where
    it was, and once the client has worked through the flood, the page's own calls over the
    message handler are answered at once again."""
    game.route("/launcher.php", page="flood_top.html",
               headers=[("Content-Security-Policy", "connect-src 'self'")])
    client = launch(display)
    game.wait_for_report("ready", timeout=30)
    before = settled_kb(status_kb, client.pid, 2.5)
    assert game.wait_for_report("flooded", timeout=180) == {"sent": True}
    flood = game.wait_for_reports("flood", where=lambda r: r.port == 8443, timeout=30)[0].value
    refusal = {"state": "rejected", "reason": refused("plugin:process|restart"),
               "reasonType": "string"}
    drained = game.wait_for_report("drained", timeout=180)
    assert drained["outcome"] == refusal, drained
    calls = game.wait_for_report("calls", timeout=60)
    assert all(call["outcome"] == refusal for call in calls), \
        [(round(call["ms"]), call["outcome"]["state"]) for call in calls]
    times = sorted(call["ms"] for call in calls)
    # The median: one slow turn of a loaded machine does not count, a busy main thread would.
    assert times[len(times) // 2] < 100, f"answer times after the flood (ms): {times}"
    after = settled_kb(status_kb, client.pid)
    peak = status_kb(client.pid, "VmHWM")
    assert SANITIZED or after - before <= 100 * 1024, \
        f"memory went from {before} to {after} kB (peak {peak} kB); the flood: {flood}"
    stderr = client.stderr
    assert len(stderr.encode()) < 4096, f"{len(stderr)} bytes of standard error:\n{stderr[:3000]}"
    assert 1 <= len(wrong_key_lines(client)) <= 5, stderr
    assert client.running()
    client.close_window()
    assert client.wait() == 0
    print(f"flood {flood}, drained in {drained['ms']:.0f} ms; memory {before} -> {after} kB, peak {peak} kB; answers (ms) {times}")
