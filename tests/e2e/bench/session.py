"""The long-session profile: the client and the reference program side by side, each on its own
display and profile, on the same game-like page (pages/session.html and session.js) for
ORVANE_BENCH_SESSION_MINUTES (30) minutes, then left open and idle. The page, in its top frame
and in a frame of another origin (the game host's second port), every 200 ms polls the server
and redraws, moves over a WebSocket, writes a cookie and localStorage, and makes bridge calls
(one refused, one answered); see session.js.

Read once a minute: the tree's memory (RSS, PSS, USS, anonymous) and each process's, the CPU time
of the tree and of each process, and the page's JavaScript heap as the engine's collector logs it
(JSC_logGC in the environment of both programs: no page API of this engine tells a page its
heap). After the session, the pages are told to stop (the poll answer says so) and the trees'
CPU time and wake-ups are read over ORVANE_BENCH_SESSION_IDLE_S (60) seconds.

Runs (ORVANE_BENCH_SESSION_RUNS, 3) alternate which program starts first."""

import contextlib
import json
import os
import re
import time
from pathlib import Path

import first_screen
import measure
from sessions import Session, load_average, memory_sample, now_utc, wait_report
from websocket import Echo, news

SETTLE = 10.0  # after both loads, before the first reading
PAUSE_SETTLE = 10.0  # after the pages stopped, before the idle reading
FRAME_ADDRESS = "https://game.orvane.test:8443/session.html"
GC_LOG = {"JSC_logGC": "1"}
MESSAGE_ROUTE_POLICY = "connect-src 'self' wss://game.orvane.test"
START = re.compile(r"\[GC<(0x[0-9a-f]+)>: START \S+ (\d+)kb => (\w+?)Collection")
END = re.compile(r"\[GC<(0x[0-9a-f]+)>: .*=> (\d+)kb, p=.*END\]")


def say(text=""):
    print(text, flush=True)


def settings():
    value = os.environ.get
    return {"minutes": float(value("ORVANE_BENCH_SESSION_MINUTES", "30")),
            "runs": int(value("ORVANE_BENCH_SESSION_RUNS", "3")),
            "idle_s": float(value("ORVANE_BENCH_SESSION_IDLE_S", "60")),
            "sample_s": float(value("ORVANE_BENCH_SESSION_SAMPLE_S", "60")),
            "gc_log": value("ORVANE_BENCH_SESSION_GC_LOG", "1") != "0",
            "tick_ms": int(value("ORVANE_BENCH_SESSION_TICK_MS", "200")),
            "every": parts(value("ORVANE_BENCH_SESSION_EVERY", "")),
            "route": value("ORVANE_BENCH_SESSION_ROUTE", "scheme")}


DEFAULT_EVERY = {"poll": 1, "board": 1, "socket": 1, "state": 1, "bridge": 1, "click": 5,
                 "hostile": 5, "echo": 0}


def parts(text):
    """How often (in ticks) the page does each part: the defaults, with what
    ORVANE_BENCH_SESSION_EVERY changes ("bridge=0,click=0": never; a probe of which part costs)."""
    every = dict(DEFAULT_EVERY)
    for item in filter(None, text.replace(" ", "").split(",")):
        name, _, count = item.partition("=")
        if name not in every or not count.isdigit():
            raise ValueError(f"ORVANE_BENCH_SESSION_EVERY: no part {item!r} (parts: {', '.join(every)})")
        every[name] = int(count)
    return every


class CollectorLog:
    """The engine's collector lines in a program's standard error, read as they come: for each
    heap (one per engine instance: the web process's page heap, and any the main process has),
    the size after its last collection and after its last full collection."""

    def __init__(self, path):
        self.path = Path(path)
        self.offset = 0
        self.pending = {}  # heap: the scope of the collection that started
        self.heaps = {}  # heap: {"collections", "full", "after_kib", "full_after_kib"}

    def read(self):
        try:
            with self.path.open("rb") as stream:
                stream.seek(self.offset)
                data = stream.read()
        except OSError:
            return
        end = data.rfind(b"\n") + 1
        self.offset += end
        for line in data[:end].decode(errors="replace").splitlines():
            if (start := START.search(line)):
                self.pending[start[1]] = start[3]
            elif (done := END.search(line)):
                heap = self.heaps.setdefault(done[1], {"collections": 0, "full": 0,
                                                       "after_kib": None, "full_after_kib": None})
                heap["collections"] += 1
                heap["after_kib"] = int(done[2])
                if self.pending.pop(done[1], None) == "Full":
                    heap["full"] += 1
                    heap["full_after_kib"] = int(done[2])

    def page_heap(self):
        """The busiest heap's figures (the page's), or None before any collection."""
        if not self.heaps:
            return None
        return dict(max(self.heaps.values(), key=lambda h: h["collections"]))


def config(who, tick_ms, every=None):
    value = {"who": who, "tickMs": tick_ms, "frameAddress": f"{FRAME_ADDRESS}?qui={who}",
             "reportEveryMs": 60000, "every": every or DEFAULT_EVERY}
    return f"window.sessionConfig = {json.dumps(value)};\n".encode()


def serve(server, knobs):
    server.reset()
    if knobs["route"] not in ("scheme", "message"):
        raise ValueError("ORVANE_BENCH_SESSION_ROUTE: scheme or message")
    # The message route: a policy that leaves the bridge scheme out of connect-src, so that the
    # client's transport falls back to the message handler after its first call (the frame's
    # page has no policy).
    policy = ((("Content-Security-Policy", MESSAGE_ROUTE_POLICY),)
              if knobs["route"] == "message" else ())
    server.route("/launcher.php", page="session.html", headers=policy)
    server.route("/session-config.js", body=config("", knobs["tick_ms"], knobs["every"]),
                 content_type=first_screen.JS)
    server.route("/poll", body=first_screen.poll_answer(), content_type="application/json")
    socket = Echo(news)
    server.route("/session-socket", upgrade=socket)
    server.route("/session-echo", body=b'{"ok": true}', content_type="application/json")
    return socket


def of_program(reports, name):
    return [r for r in reports if isinstance(r.value, dict) and r.value.get("who") == name]


def reading(session, isolation, logs, began, label):
    sample = memory_sample(session, isolation, label)
    tree = session.tree()
    sample["at_s"] = time.monotonic() - began
    sample["cpu_s"] = measure.cpu_seconds(tree)
    logs.read()
    sample["js_heap"] = logs.page_heap()
    return sample


def slope_per_hour(samples, key="pss_mib"):
    """Least-squares growth of key over the samples, per hour."""
    points = [(s["at_s"] / 3600.0, s[key]) for s in samples]
    if len(points) < 2:
        return None
    mean_t = sum(t for t, _ in points) / len(points)
    mean_v = sum(v for _, v in points) / len(points)
    spread = sum((t - mean_t) ** 2 for t, _ in points)
    return sum((t - mean_t) * (v - mean_v) for t, v in points) / spread if spread else None


def one_run(bench, index, knobs):
    server = bench.server
    socket = serve(server, knobs)
    programs = (bench.client, bench.reference) if index % 2 else (bench.reference, bench.client)
    env = GC_LOG if knobs["gc_log"] else None
    rows, sessions = {}, {}
    with contextlib.ExitStack() as stack:
        for count, program in enumerate(programs, start=1):
            server.route("/session-config.js", once=True, content_type=first_screen.JS,
                         body=config(program.name, knobs["tick_ms"], knobs["every"]))
            name = f"session{index}-{program.name}"
            session = stack.enter_context(Session(program, bench.work / name, name, env=env))
            row = {"kind": "session", "program": program.name, "run": index, "order": count,
                   "started_at": now_utc(), "load_average": load_average(),
                   "settings": knobs}
            report = wait_report(server, session, "load", count=count)
            row["time_to_load_s"] = report.at - session.started
            row["load_report"] = report.value
            # The frame fetches the configuration too: it must have done so before the next
            # program's own configuration is routed.
            row["frame_load_report"] = wait_report(server, session, "frame-load",
                                                   count=count).value
            rows[program.name] = row
            sessions[program.name] = (session, CollectorLog(session.client.stderr_path))
        time.sleep(SETTLE)
        began = time.monotonic()
        samples = {name: [] for name in sessions}
        moment, end = 0.0, knobs["minutes"] * 60.0
        while True:
            for name, (session, logs) in sessions.items():
                session.alive()
                samples[name].append(reading(session, bench.isolation, logs, began,
                                             f"{moment / 60:.0f} min"))
            say(f"    {moment / 60:4.1f} min  " + "  ".join(
                f"{n} PSS {s[-1]['pss_mib']:.1f} MiB" for n, s in samples.items()))
            if moment >= end:
                break
            moment = min(moment + knobs["sample_s"], end)
            time.sleep(max(0.0, began + moment - time.monotonic()))

        # Stop the pages, then the trees left open and idle.
        server.route("/poll", body=b'{"pause": true, "events": []}',
                     content_type="application/json")
        socket.push(b'{"pause": true}')
        try:
            server.wait_for_reports("session-paused", 2 * len(sessions), timeout=30)
        except Exception as error:  # a page that did not stop is reported, not fatal
            say(f"    WARNING: not every page stopped: {error}")
        time.sleep(PAUSE_SETTLE)
        before = {name: (time.monotonic(), measure.activity(s.tree()))
                  for name, (s, _) in sessions.items()}
        time.sleep(knobs["idle_s"])
        for name, (session, logs) in sessions.items():
            at, old = before[name]
            spent = measure.activity_between(old, measure.activity(session.tree()))
            seconds = time.monotonic() - at
            row = rows[name]
            row["idle_s"] = seconds
            row["idle_cpu_percent"] = 100.0 * sum(s[1] for s in spent.values()) / seconds
            row["idle_wakeups_per_s"] = sum(s[2] for s in spent.values()) / seconds
            row["idle_by_process"] = [
                {"pid": pid, "comm": "main" if pid == session.pid else comm,
                 "cpu_percent": 100 * cpu / seconds, "wakeups_per_s": wakeups / seconds}
                for pid, (comm, cpu, wakeups) in spent.items()]
            row["after_idle"] = reading(session, bench.isolation, logs, began, "idle")
        reports = server.reports()
        for name, (session, _) in sessions.items():
            row = rows[name]
            mine = samples[name]
            row["samples"] = mine
            first, last = mine[0], mine[-1]
            row["session_s"] = last["at_s"] - first["at_s"]
            for key in ("pss_mib", "uss_mib", "anon_mib", "rss_mib"):
                row[key] = first[key]
                row[f"{key}_end"] = last[key]
                row[f"{key.removesuffix('_mib')}_growth_mib"] = last[key] - first[key]
            row["pss_growth_per_h"] = slope_per_hour(mine)
            row["anon_growth_per_h"] = slope_per_hour(mine, "anon_mib")
            row["session_cpu_percent"] = (100.0 * (last["cpu_s"] - first["cpu_s"])
                                          / row["session_s"] if row["session_s"] else None)
            heap = last["js_heap"] or {}
            row["js_heap_mib_end"] = (heap["full_after_kib"] / 1024.0
                                      if heap.get("full_after_kib") else None)
            row["js_heap_last_mib_end"] = (heap["after_kib"] / 1024.0
                                           if heap.get("after_kib") else None)
            row["js_collections"] = heap.get("collections")
            page = of_program([r for r in reports if r.key in ("session-stats", "session-paused")],
                              name)
            row["page_stats"] = {role: next((r.value for r in reversed(page)
                                             if r.value.get("role") == role), None)
                                 for role in ("top", "frame")}
    for name, (session, _) in sessions.items():
        rows[name]["exit_status"] = session.exit_status
        rows[name]["problems"] = session.problems
    rows["socket"] = {"connections": socket.connections, "messages": socket.messages}
    return rows


def session(bench):
    knobs = settings()
    say(f"long session: {knobs['minutes']:g} min of play, read every {knobs['sample_s']:g} s, then"
        f" {knobs['idle_s']:g} s idle; {knobs['runs']} run(s), client and reference side by side;"
        f" collector log {'on' if knobs['gc_log'] else 'off'}; {knobs['route']} route; every {knobs['tick_ms']} ms:"
        f" {', '.join(f'{k} /{v}' if v else f'{k} never' for k, v in knobs['every'].items())}")
    # An earlier build of the client may stand as the reference (README): say which is which.
    say(f"  client: {bench.client.argv[0]}; reference: {bench.reference.argv[0]}")
    rows = []
    for index in range(1, knobs["runs"] + 1):
        say(f"  session run {index} (load average {' '.join(load_average())})")
        found = one_run(bench, index, knobs)
        socket = found.pop("socket")
        for name in ("client", "reference"):
            row = found[name]
            row["socket_server"] = socket
            rows.append(row)
            growth = row["pss_growth_per_h"]
            say(f"  session run {index} {name:<9} PSS {row['pss_mib']:.1f} ->"
                f" {row['pss_mib_end']:.1f} MiB ({growth:+.1f} MiB/h), CPU"
                f" {row['session_cpu_percent']:.1f} %, idle {row['idle_cpu_percent']:.2f} %")
    return rows
