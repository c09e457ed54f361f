"""./dev bench, after the micro-benchmarks: the client against the reference program (one
GtkWindow, one WebKitWebView, nothing else) on the same HTTPS game pages, in the profiles of
README.md (loopback, network, returning, idle, poll, session; ORVANE_BENCH_PROFILES names
some), then the
page-side bridge benchmark. Runs inside the user and network namespace that tests/e2e/run sets up
(ORVANE_E2E_USERNS=1 ORVANE_E2E_BENCH=1), so the game server has a port 443 of its own.

Loopback load runs: the two programs alternate, client then reference, after the warm-ups, for
ORVANE_BENCH_RUNS measured runs each (7 by default). Every run has a new Xvfb display and a new
home with new XDG folders. Measured for each:
  - time to load: from just before the program is started to the game server receiving the beacon
    that the page sends from its `load` event;
  - CPU to load: user + system time of the whole process tree (the program, the engine's web and
    network processes, and anything they reaped) when that beacon arrives;
  - RSS, PSS, USS and anonymous memory of the tree 3 s after the beacon, from
    /proc/PID/smaps_rollup.
After the warm-ups, every shared file they mapped gets a private copy mounted over it in this
namespace (isolation.py): PSS then no longer depends on what else runs on the machine.
Each run ends by closing the window as a window manager would; anything still running after that
is killed by process id and reported.

Bridge runs (the client alone): a page times 1,000 refused invokes, after 1,000 untimed ones, over
the scheme route, then over the message route (the same page served with a content security
policy that leaves ipc: out, so the transport falls back after its first request). Then the
client's memory is read at the start, after 10 s without calls (what the tree does on its own),
and after each of two rounds of 10,000 calls.

Environment: ORVANE_CLIENT, ORVANE_REFERENCE (executables), ORVANE_BENCH_RESULTS (JSON lines out,
one per run), ORVANE_BENCH_RUNS, ORVANE_BENCH_BRIDGE=0 (skip the bridge runs), and the profiles'
settings of README.md."""

import json
import os
import signal
import sys
import time
from dataclasses import dataclass
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))
sys.path.insert(0, str(HERE))

import first_screen  # noqa: E402
import page_content  # noqa: E402
import profiles  # noqa: E402
import session_table  # noqa: E402
import tables  # noqa: E402
from harness.client import GAME_ADDRESS  # noqa: E402
from harness.game_server import GameServer  # noqa: E402
from isolation import Isolation  # noqa: E402
from sessions import (Program, Session, load_average, load_run, memory_sample, mib,  # noqa: E402
                      now_utc, wait_report)

SETTLE = 3.0  # before each memory reading of the bridge runs
IDLE = 10.0  # the bridge runs' control interval without calls
ROUND_TRIP_TARGET_MS = 1.0
MEMORY_GROWTH_TARGET_MIB = 2.0
ALL_PROFILES = ("loopback", "network", "returning", "idle", "poll", "session")

BRIDGE_CONFIG = {"warmUpCalls": 1000, "timedCalls": 1000, "batch": 10, "memoryCalls": 10000,
                 "memoryRounds": 2}
# connect-src without ipc: the transport's scheme request fails, and it falls back for good.
MESSAGE_ROUTE_POLICY = "connect-src 'self'"


def say(text=""):
    print(text, flush=True)


def bridge_run(server, client, work, route, isolation):
    server.reset()
    headers = (("Content-Security-Policy", MESSAGE_ROUTE_POLICY),) if route == "message" else ()
    server.route("/launcher.php", page="bridge.html", headers=headers)
    server.route("/bench-config.js", body=f"window.benchConfig = {json.dumps(BRIDGE_CONFIG)};\n",
                 content_type="text/javascript; charset=utf-8")
    label = f"bridge-{route}"
    session = Session(client, work / label, label)
    row = {"kind": "bridge", "route": route, "config": BRIDGE_CONFIG, "started_at": now_utc(),
           "load_average": load_average()}
    with session:
        row["round_trip"] = wait_report(server, session, "bridge-round-trip", timeout=300).value
        rounds = BRIDGE_CONFIG["memoryRounds"]
        wait_report(server, session, "bridge-memory-ready", where=lambda r: r.value == 1,
                    timeout=600)
        time.sleep(SETTLE)
        samples = [memory_sample(session, isolation, "start")]
        # As long as a round of calls takes, with no calls: what the tree does on its own.
        time.sleep(IDLE)
        samples.append(memory_sample(session, isolation, "idle"))
        for number in range(1, rounds + 1):
            if number > 1:
                wait_report(server, session, "bridge-memory-ready",
                            where=lambda r, n=number: r.value == n, timeout=600)
            server.route(f"/bench-go-{number}", body=b"go", content_type="text/plain")
            done = wait_report(server, session, "bridge-memory-done",
                               where=lambda r, n=number: isinstance(r.value, dict)
                               and r.value.get("round") == n, timeout=600)
            time.sleep(SETTLE)
            samples.append(memory_sample(session, isolation, f"round {number}"))
            samples[-1]["calls"] = done.value
        row["memory"] = samples
    row["exit_status"] = session.exit_status
    row["problems"] = session.problems
    return row


# Printing.

def bridge_processes_pss(sample):
    """PSS (MiB) of the processes a bridge call goes through: all but the network process."""
    return mib(sum(p["pss_kib"] for p in sample["processes"]
                   if not p["comm"].startswith("WebKitNetwork")))


def print_bridge_table(rows):
    say()
    say(f"Bridge: round trip of a refused invoke, timed in the page"
        f" ({BRIDGE_CONFIG['timedCalls']:,} calls after {BRIDGE_CONFIG['warmUpCalls']:,} warm-up calls)."
        f" The page's clock moves in steps of 1 ms, so the median is taken over batches of"
        f" {BRIDGE_CONFIG['batch']} calls (per call); the per-call quantiles are in clock steps."
        " Warm-up: the mean of the first calls after load, while the engine still compiles the"
        " bridge's scripts.")
    say(f"{'route':<9}{'median':>9}{'mean':>9}{'warm-up':>10}   "
        f"{'per call: p10 / median / p90 / max':<36}check")
    for row in rows:
        t = row["round_trip"]
        checks = []
        if t["unexpected"]:
            checks.append(f"{t['unexpected']} calls not refused as expected: {t['firstUnexpected']}")
        expected_violations = 1 if row["route"] == "message" else 0
        if t["violations"] != expected_violations:
            checks.append(f"{t['violations']} policy violations, expected {expected_violations}")
        if row["route"] == "scheme":
            met = t["batchMedianMs"] < ROUND_TRIP_TARGET_MS
            checks.insert(0, f"target < {ROUND_TRIP_TARGET_MS:g} ms {'met' if met else 'NOT MET'}")
        quantiles = (f"{t['p10Ms']:.0f} / {t['medianMs']:.0f} / {t['p90Ms']:.0f} /"
                     f" {t['maxMs']:.0f} ms (step {t['clockStepMs']:.2f} ms)")
        warm_up = t["warmUp"]["ms"] / t["warmUp"]["calls"]
        say(f"{row['route']:<9}{t['batchMedianMs']:>7.3f}ms{t['meanMs']:>7.3f}ms{warm_up:>8.3f}ms   "
            f"{quantiles:<36}{'; '.join(checks)}")

    say()
    calls = BRIDGE_CONFIG["memoryCalls"]
    say(f"Bridge: client memory (PSS of the tree, MiB), read {SETTLE:g} s after each step:"
        f" start, {IDLE:g} s without calls, then rounds of {calls:,} refused calls")
    for row in rows:
        samples = row["memory"]
        figures = "  ".join(f"{s['label']} {s['pss_mib']:.1f}" for s in samples)
        say(f"  {row['route']:<8} {figures}")
        steps = list(zip(samples, samples[1:]))
        growth = ", ".join(f"{b['label']} {b['pss_mib'] - a['pss_mib']:+.1f}" for a, b in steps)
        first = samples[2]["pss_mib"] - samples[1]["pss_mib"]
        verdict = "met" if first <= MEMORY_GROWTH_TARGET_MIB else "NOT MET"
        say(f"           growth: {growth}; first {calls:,} calls: target ≤"
            f" {MEMORY_GROWTH_TARGET_MIB:g} MB {verdict}")
        # The network process carries none of the bridge's traffic; what the calls themselves
        # cost shows in the main and web processes.
        bridge_side = bridge_processes_pss(samples[2]) - bridge_processes_pss(samples[1])
        say(f"           first {calls:,} calls without the network process: {bridge_side:+.1f} MiB")
        for a, b in steps:
            before = {p["pid"]: p for p in a["processes"]}
            root = min(before) if before else None
            parts, cpu = [], []
            for part in b["processes"]:
                old = before.get(part["pid"])
                if old:
                    name = "main" if part["pid"] == root else part["comm"]
                    parts.append(f"{name} {mib(part['pss_kib'] - old['pss_kib']):+.1f}"
                                 f" (anon {mib(part['anon_kib'] - old['anon_kib']):+.1f})")
                    if "calls" in b:
                        per_call = (part["cpu_s"] - old["cpu_s"]) / b["calls"]["calls"] * 1e6
                        cpu.append(f"{name} {per_call:.0f}")
            say(f"           {b['label']:<8} by process: {', '.join(parts)}")
            if cpu:
                say(f"           {'':<8} CPU per call (us): {', '.join(cpu)}")
        per_call = [f"{s['calls']['ms'] / s['calls']['calls']:.3f} ms" for s in samples
                    if "calls" in s]
        say(f"           time per call in the rounds: {', '.join(per_call)}")
        for problem in row["problems"]:
            say(f"WARNING: bridge {row['route']}: {problem}")


def serve_loopback_page(server, content):
    server.reset()
    for path, (body, content_type) in content.items():
        server.route(path, body=body, content_type=content_type)


@dataclass
class Bench:
    """What every profile needs: the programs, the server, the settings."""

    client: Program
    reference: Program
    server: GameServer
    work: Path
    isolation: Isolation
    runs: int
    round_trip_ms: float
    rate_mbit: float
    idle_s: float
    poll_s: float
    poll_every_s: float
    poll_runs: int


def setting(name, default):
    return float(os.environ.get(name, default))


def warm_up_and_isolate(bench, content):
    """One start of each program on each page (the lobby, the first screen) over loopback; then
    what they mapped gets private copies before anything is measured."""
    rows, seen = [], {}
    pages = (("lobby", lambda: serve_loopback_page(bench.server, content)),
             ("first-screen", lambda: first_screen.serve(bench.server, "load")))
    for page, serve in pages:
        for program in (bench.client, bench.reference):
            row, files = load_run(bench.server, serve, program, bench.work,
                                  f"warm-up-{page}-{program.name}", bench.isolation,
                                  profile="warm-up", page_name=page, run=0, warm_up=True)
            rows.append(row)
            seen.update(files)
            say(f"  warm-up, {page:<12} {program.name:<9} load {row['time_to_load_s']:.3f} s"
                f"  CPU {row['cpu_to_load_s']:.2f} s  PSS {row['pss_mib']:.1f} MiB")
    count = bench.isolation.add(seen)
    say(f"  private copies of {count} shared files ({bench.isolation.bytes >> 20} MiB),"
        " mounted over the originals in this namespace")
    return rows


def loopback(bench, content):
    rows = []
    for index in range(1, bench.runs + 1):
        for program in (bench.client, bench.reference):
            row, _ = load_run(bench.server, lambda: serve_loopback_page(bench.server, content),
                              program, bench.work, f"loopback{index}-{program.name}",
                              bench.isolation, profile="loopback", run=index, warm_up=False)
            rows.append(row)
            say(f"  run {index} {program.name:<9} load {row['time_to_load_s']:.3f} s"
                f"  CPU {row['cpu_to_load_s']:.2f} s  PSS {row['pss_mib']:.1f} MiB")
    return rows


def print_tables(bench, rows, names):
    def of(profile, kind="load"):
        return [r for r in rows if r.get("profile") == profile and r["kind"] == kind]

    if "loopback" in names:
        tables.load_table("loopback", of("loopback"), bench.runs,
                          "Loopback, the lobby page (launcher.php + 3 files, nothing cached)")
    if "network" in names:
        shaping = next((r["shaping"] for r in of("network")), "?")
        tables.load_table("network", of("network"), bench.runs,
                          f"Network, {bench.round_trip_ms:g} ms round trip, bandwidth {shaping},"
                          " first screen, fresh profile")
    if "returning" in names:
        tables.returning_table(of("returning"), bench.runs)
    if "idle" in names:
        tables.idle_table([r for r in rows if r["kind"] == "idle"], bench.runs, bench.idle_s)
    if "poll" in names:
        tables.poll_table([r for r in rows if r["kind"] == "poll"], bench.poll_s,
                          bench.poll_every_s)
    if "session" in names:
        session_table.session_table([r for r in rows if r["kind"] == "session"])
    bridge_rows = [r for r in rows if r["kind"] == "bridge"]
    if bridge_rows:
        print_bridge_table(bridge_rows)


def main():
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    if os.environ.get("ORVANE_E2E_NAMESPACE") != "user":
        say("run_bench: run me through tests/e2e/run with ORVANE_E2E_USERNS=1: the game server"
            " needs a network namespace of its own")
        return 2
    certs = Path(os.environ["ORVANE_E2E_CERTS"])
    client = Program("client", [os.environ["ORVANE_CLIENT"]])
    reference = Program("reference", [os.environ.get("ORVANE_REFERENCE", ""), GAME_ADDRESS])
    if not os.access(reference.argv[0], os.X_OK):
        say(f"run_bench: the reference program is missing: {reference.argv[0]!r}")
        return 2
    names = [n for n in (os.environ.get("ORVANE_BENCH_PROFILES") or ",".join(ALL_PROFILES))
             .replace(" ", ",").split(",") if n]
    unknown = [n for n in names if n not in ALL_PROFILES]
    if unknown:
        say(f"run_bench: no profile named {', '.join(unknown)} (there are:"
            f" {', '.join(ALL_PROFILES)})")
        return 2
    results = Path(os.environ.get("ORVANE_BENCH_RESULTS", "results.jsonl"))
    work = certs.parent / "bench"
    work.mkdir()

    content = page_content.generate()
    say(f"profiles: {', '.join(names)}; {os.cpu_count()} CPUs, load average"
        f" {' '.join(load_average())}")
    server = GameServer(HERE / "pages", certs / "server.pem", certs / "server.key")
    server.start()
    bench = Bench(client=client, reference=reference, server=server, work=work,
                  isolation=Isolation(work / "isolated"),
                  runs=int(os.environ.get("ORVANE_BENCH_RUNS", "7")),
                  round_trip_ms=setting("ORVANE_BENCH_ROUND_TRIP_MS", 50),
                  rate_mbit=setting("ORVANE_BENCH_RATE_MBIT", 20),
                  idle_s=setting("ORVANE_BENCH_IDLE_S", 60),
                  poll_s=setting("ORVANE_BENCH_POLL_S", 600),
                  poll_every_s=setting("ORVANE_BENCH_POLL_EVERY_S", 2),
                  poll_runs=int(os.environ.get("ORVANE_BENCH_POLL_RUNS", "1")))
    rows = []
    try:
        rows += warm_up_and_isolate(bench, content)
        for name in names:
            say(f"profile {name} (load average {' '.join(load_average())})")
            if name == "loopback":
                rows += loopback(bench, content)
                if os.environ.get("ORVANE_BENCH_BRIDGE", "1") != "0":
                    for route in ("scheme", "message"):
                        say(f"  bridge benchmark, {route} route")
                        rows.append(bridge_run(server, client, work, route, bench.isolation))
            else:
                rows += profiles.PROFILES[name](bench)
    finally:
        server.stop()
        if rows:
            results.parent.mkdir(parents=True, exist_ok=True)
            with results.open("w", encoding="utf-8") as out:
                for row in rows:
                    out.write(json.dumps(row, ensure_ascii=False) + "\n")
            say(f"results: {results} ({len(rows)} runs)")
    print_tables(bench, rows, names)
    say(f"\nload average at the end: {' '.join(load_average())}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
