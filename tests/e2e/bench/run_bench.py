"""./dev bench, after the micro-benchmarks: the client against the reference program (one
GtkWindow, one WebKitWebView, nothing else) on the same HTTPS game page, then the page-side bridge
benchmark. Runs inside the user and network namespace that tests/e2e/run sets up
(ORVANE_E2E_USERNS=1 ORVANE_E2E_BENCH=1), so the game server has a port 443 of its own.

Load runs: the two programs alternate, client then reference, one warm-up each and then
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
one per run), ORVANE_BENCH_RUNS, ORVANE_BENCH_BRIDGE=0 (skip the bridge runs)."""

import datetime
import json
import os
import signal
import statistics
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))
sys.path.insert(0, str(HERE))

import measure  # noqa: E402
from isolation import Isolation, mapped_files  # noqa: E402
from window_watch import MapWatch  # noqa: E402
import page_content  # noqa: E402
from harness import display as x  # noqa: E402
from harness.client import GAME_ADDRESS, Client, UserDirs, client_env  # noqa: E402
from harness.display import Xvfb  # noqa: E402
from harness.game_server import GameServer  # noqa: E402
from harness.procs import WaitTimeout, group_members  # noqa: E402

LOAD_TIMEOUT = 90.0
MEMORY_DELAY = 3.0  # after the load beacon, as in the benchmark's definition
SETTLE = 3.0  # before each memory reading of the bridge runs
IDLE = 10.0  # the bridge runs' control interval without calls
CLOSE_TIMEOUT = 15.0
SCREEN = (1920, 1080)

TARGETS = {"time_to_load_s": 0.95, "cpu_to_load_s": 1.0, "pss_mib": 1.02}
ROUND_TRIP_TARGET_MS = 1.0
MEMORY_GROWTH_TARGET_MIB = 2.0

BRIDGE_CONFIG = {"warmUpCalls": 1000, "timedCalls": 1000, "batch": 10, "memoryCalls": 10000,
                 "memoryRounds": 2}
# connect-src without ipc: the transport's scheme request fails, and it falls back for good.
MESSAGE_ROUTE_POLICY = "connect-src 'self'"


def say(text=""):
    print(text, flush=True)


def mib(kib):
    return kib / 1024.0


def load_average():
    return Path("/proc/loadavg").read_text().split()[:3]


@dataclass
class Program:
    name: str
    argv: list


@dataclass
class Session:
    """One run of a program on a display and in a home of its own."""

    program: Program
    folder: Path
    label: str
    problems: list = field(default_factory=list)
    seen: dict = field(default_factory=dict)  # every process of its tree we have read

    def __enter__(self):
        self.folder.mkdir(parents=True)
        self.xvfb = Xvfb(*SCREEN, self.folder)
        self.client = None
        self.window = None
        try:
            self.window = MapWatch(self.xvfb.name)
            self.user = UserDirs(self.folder / "user")
            env = client_env(self.user, self.xvfb.name)
            self.started_wall = time.time()
            self.started = time.monotonic()
            self.client = Client(self.program.argv[0], self.program.argv[1:], env, self.user.cwd,
                                 self.folder, self.xvfb.name, self.label)
        except BaseException:
            if self.window:
                self.window.close()
            self.xvfb.stop()
            raise
        self.pid = self.client.pid
        return self

    def tree(self):
        tree = measure.process_tree(self.pid)
        for stat in tree:
            self.seen[stat.pid] = stat
        return tree

    def alive(self):
        if not self.client.running():
            raise RuntimeError(f"{self.label} exited with status {self.client.process.returncode};"
                               f" standard error:\n{self.client.stderr[-3000:]}")

    def exec_to_window(self):
        """Seconds from the start to the window's appearance, or None before it."""
        mapped = self.window.mapped_at
        return None if mapped is None else mapped - self.started

    def __exit__(self, *_):
        try:
            self._close()
        finally:
            self.window.close()
            self.xvfb.stop()
        return False

    def _close(self):
        """Closes the window, waits for the program to end, then ends whatever is left."""
        self.exit_status = None
        if self.client.running():
            try:
                window = x.wait_for_window(self.xvfb.name, self.pid, timeout=5)
                x.close(self.xvfb.name, window)
                self.exit_status = self.client.wait(timeout=CLOSE_TIMEOUT)
            except (WaitTimeout, AssertionError) as error:
                self.problems.append(f"the window did not close the program: {error}")
        else:
            self.exit_status = self.client.process.returncode
        self.problems.extend(self.client.finish(linger=5.0))
        left = measure.still_running(list(self.seen.values()))
        left += [measure.read_stat(pid) for pid in group_members(self.pid)
                 if pid not in {s.pid for s in left}]
        for stat in filter(None, left):
            self.problems.append(f"left running, killed: {stat.pid} {stat.comm}")
            try:
                os.kill(stat.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


def wait_report(server, session, key, where=None, timeout=LOAD_TIMEOUT):
    """The first report named key (satisfying where); gives up early if the program died or the
    page reported a failure."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            return server.wait_for_reports(key, 1, timeout=1.0, where=where)[0]
        except WaitTimeout:
            errors = server.reports("bridge-error")
            if errors:
                raise RuntimeError(f"the bridge page failed: {errors[0].value}") from None
            session.alive()
            if time.monotonic() >= deadline:
                raise


def serve_game(server, content):
    server.reset()
    for path, (body, content_type) in content.items():
        server.route(path, body=body, content_type=content_type)


def load_run(server, content, program, work, index, warm_up, isolation):
    serve_game(server, content)
    label = f"{'warm-up' if warm_up else 'run'}{index}-{program.name}"
    session = Session(program, work / label, label)
    row = {"kind": "load", "program": program.name, "run": index, "warm_up": warm_up,
           "started_at": datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds"),
           "load_average": load_average()}
    with session:
        report = wait_report(server, session, "load")
        tree = session.tree()
        row["cpu_to_load_s"] = measure.cpu_seconds(tree)
        row["cpu_sample_lag_s"] = time.monotonic() - report.at
        row["time_to_load_s"] = report.at - session.started
        row["exec_to_window_s"] = session.exec_to_window()
        page = report.value if isinstance(report.value, dict) else {}
        row["page"] = page
        if isinstance(page.get("timeOrigin"), (int, float)):
            row["exec_to_navigation_s"] = page["timeOrigin"] / 1000.0 - session.started_wall
        if isinstance(page.get("now"), (int, float)):
            row["navigation_to_load_s"] = page["now"] / 1000.0
        time.sleep(max(0.0, report.at + MEMORY_DELAY - time.monotonic()))
        if row["exec_to_window_s"] is None:
            row["exec_to_window_s"] = session.exec_to_window()
        tree = session.tree()
        memory, parts = measure.tree_memory(tree)
        row.update(rss_mib=mib(memory.rss_kib), pss_mib=mib(memory.pss_kib),
                   uss_mib=mib(memory.uss_kib), anon_mib=mib(memory.anon_kib), processes=parts,
                   cpu_after_3s=measure.cpu_seconds(tree))
        pids = [stat.pid for stat in tree]
        files = mapped_files(pids)
        row["unisolated"] = isolation.outside(pids) if isolation.inodes else None
    row["exit_status"] = session.exit_status
    row["problems"] = session.problems
    return row, files


def memory_sample(session, isolation, label):
    tree = session.tree()
    memory, parts = measure.tree_memory(tree)
    return {"label": label, "rss_mib": mib(memory.rss_kib), "pss_mib": mib(memory.pss_kib),
            "uss_mib": mib(memory.uss_kib), "anon_mib": mib(memory.anon_kib), "processes": parts,
            "unisolated": isolation.outside([stat.pid for stat in tree])}


def bridge_run(server, client, work, route, isolation):
    server.reset()
    headers = (("Content-Security-Policy", MESSAGE_ROUTE_POLICY),) if route == "message" else ()
    server.route("/launcher.php", page="bridge.html", headers=headers)
    server.route("/bench-config.js", body=f"window.benchConfig = {json.dumps(BRIDGE_CONFIG)};\n",
                 content_type="text/javascript; charset=utf-8")
    label = f"bridge-{route}"
    session = Session(client, work / label, label)
    row = {"kind": "bridge", "route": route, "config": BRIDGE_CONFIG,
           "started_at": datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds"),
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

def spread(values, digits):
    if not values:
        return "-"
    return (f"{statistics.median(values):.{digits}f} "
            f"({min(values):.{digits}f}–{max(values):.{digits}f})")


def print_load_table(rows, runs):
    measured = [r for r in rows if not r["warm_up"]]
    by = {name: [r for r in measured if r["program"] == name] for name in ("client", "reference")}
    say()
    say(f"Client against the reference program: {runs} measured runs each after one warm-up,"
        " alternating client, reference (medians, min–max)")
    say(f"{'measure':<26}{'client':>24}{'reference':>24}{'ratio':>9}   target")
    lines = [("time to load (s)", "time_to_load_s", 3), ("CPU to load (s)", "cpu_to_load_s", 2),
             ("RSS 3 s later (MiB)", "rss_mib", 1), ("PSS 3 s later (MiB)", "pss_mib", 1),
             ("USS 3 s later (MiB)", "uss_mib", 1), ("anonymous 3 s later (MiB)", "anon_mib", 1),
             ("exec to window (s)", "exec_to_window_s", 3),
             ("exec to navigation (s)", "exec_to_navigation_s", 3),
             ("navigation to load (s)", "navigation_to_load_s", 3)]
    for title, key, digits in lines:
        values = {name: [r[key] for r in by[name] if r.get(key) is not None] for name in by}
        ratio, verdict = "", ""
        if values["client"] and values["reference"]:
            reference = statistics.median(values["reference"])
            if reference > 0:
                value = statistics.median(values["client"]) / reference
                ratio = f"{value:.3f}"
                if key in TARGETS:
                    verdict = (f"≤ {TARGETS[key]:.2f}  "
                               f"{'met' if value <= TARGETS[key] else 'NOT MET'}")
        say(f"{title:<26}{spread(values['client'], digits):>24}"
            f"{spread(values['reference'], digits):>24}{ratio:>9}   {verdict}")

    for title, figure in (("PSS by process, 3 s after load (medians, MiB)",
                           lambda part: mib(part["pss_kib"])),
                          ("CPU seconds by process, 3 s after load (medians)",
                           lambda part: part["cpu_s"])):
        say()
        say(title)
        for name, program_rows in by.items():
            roles = {}
            for row in program_rows:
                root = min(row["processes"], key=lambda p: p["pid"], default=None)
                for part in row["processes"]:
                    role = "main process" if part is root else part["comm"]
                    roles.setdefault(role, []).append(figure(part))
            text = ", ".join(f"{role} {statistics.median(v):.2f}"
                             for role, v in sorted(roles.items()))
            say(f"  {name:<10} {text}")

    checks = {(r["page"].get("modules"), r["page"].get("checksum")) for r in measured}
    if len(checks) != 1:
        say(f"WARNING: the page's script did not run the same everywhere: {checks}")
    for row in rows:
        if row["unisolated"] and not row["warm_up"]:
            say(f"note: {row['program']} run {row['run']} mapped shared files that have no private"
                f" copy: {', '.join(row['unisolated'])}")
        for problem in row["problems"]:
            say(f"WARNING: {row['program']} run {row['run']}: {problem}")
        if row["exit_status"] != 0:
            say(f"WARNING: {row['program']} run {row['run']} exited with {row['exit_status']}")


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
    runs = int(os.environ.get("ORVANE_BENCH_RUNS", "7"))
    results = Path(os.environ.get("ORVANE_BENCH_RESULTS", "results.jsonl"))
    work = certs.parent / "bench"
    work.mkdir()

    content = page_content.generate()
    say(f"game page: launcher.php + {', '.join(f'{p} {len(b) // 1024} KiB' for p, (b, _) in content.items())}"
        f"; {os.cpu_count()} CPUs, load average {' '.join(load_average())}")
    server = GameServer(HERE / "pages", certs / "server.pem", certs / "server.key")
    server.start()
    rows = []
    isolation = Isolation(work / "isolated")
    try:
        for index in range(runs + 1):
            seen = {}
            for program in (client, reference):
                row, files = load_run(server, content, program, work, index, index == 0,
                                      isolation)
                rows.append(row)
                seen.update(files)
                say(f"  {'warm-up' if index == 0 else f'run {index}'} {program.name:<9}"
                    f" load {row['time_to_load_s']:.3f} s  CPU {row['cpu_to_load_s']:.2f} s"
                    f"  PSS {row['pss_mib']:.1f} MiB")
            if index == 0:
                # What the warm-ups mapped gets private copies before anything is measured.
                count = isolation.add(seen)
                say(f"  private copies of {count} shared files ({isolation.bytes >> 20} MiB),"
                    " mounted over the originals in this namespace")
        bridge_rows = []
        if os.environ.get("ORVANE_BENCH_BRIDGE", "1") != "0":
            for route in ("scheme", "message"):
                say(f"  bridge benchmark, {route} route")
                bridge_rows.append(bridge_run(server, client, work, route, isolation))
        rows.extend(bridge_rows)
    finally:
        server.stop()
        if rows:
            results.parent.mkdir(parents=True, exist_ok=True)
            with results.open("w", encoding="utf-8") as out:
                for row in rows:
                    out.write(json.dumps(row, ensure_ascii=False) + "\n")
            say(f"results: {results} ({len(rows)} runs)")
    print_load_table([r for r in rows if r["kind"] == "load"], runs)
    if bridge_rows:
        print_bridge_table(bridge_rows)
    say(f"\nload average at the end: {' '.join(load_average())}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
