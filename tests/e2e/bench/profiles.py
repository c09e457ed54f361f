"""The situations players meet, each a profile of the benchmark (see README.md):

- network: the first screen across a network (a delaying relay, a slow DNS server, a bandwidth
  limit), on a fresh profile every run;
- returning: the same, started a second time on the profile of a first start (its cookies, HTTP
  cache and storage); the second start is the one measured;
- idle: the first screen left open, idle or with a clock ticking every second: CPU and wake-ups
  of the tree over a minute;
- poll: the first screen asking the server for news every 2 s for ten minutes: the tree's memory
  at the start and at the end;
- session: a long game session (session.py).

Load runs alternate, client first; the idle and poll profiles run the client and the reference
program side by side, each in a session of its own (see run_side_by_side)."""

import contextlib
import time

import first_screen
import measure
from session import session
from harness.client import UserDirs
from network import NetworkProfile
from sessions import (Session, load_average, load_figures, load_run, memory_sample, now_utc,
                      wait_report)

TEST_HOSTS = ("game.orvane.test", "other.orvane.test")
IDLE_SETTLE = 10.0  # after a page's load, before its idle minute starts: the engine's own
# work after a load (collection, cache writes) is over by then
# Between the first start of a returning player and the second: the engine writes its cache and
# storage after the load, and the window closes as a player would close it.
FIRST_START_LINGER = 3.0


def say(text=""):
    print(text, flush=True)


def network(bench):
    rows = []
    with NetworkProfile(bench.round_trip_ms, bench.rate_mbit, TEST_HOSTS,
                        bench.work / "network") as net:
        say(f"network profile: {net.describe()}; {first_screen.describe()}")
        for index in range(1, bench.runs + 1):
            for program in (bench.client, bench.reference):
                row, _ = load_run(bench.server, lambda: first_screen.serve(bench.server, "load"),
                                  program, bench.work, f"network{index}-{program.name}",
                                  bench.isolation, profile="network", run=index, warm_up=False,
                                  round_trip_ms=bench.round_trip_ms, shaping=net.shaping)
                row.update(net.first_events(row["started_monotonic"]))
                rows.append(row)
                _say_load(row, index)
        say(f"  relay: {net.relay.connections} connections, {net.relay.bytes_down >> 10} KiB down,"
            f" {net.relay.bytes_up >> 10} KiB up; DNS: {net.dns.queries} queries")
    return rows


def returning(bench):
    """Each run: a first start on a new profile, closed, then the measured second start on it."""
    rows = []
    with NetworkProfile(bench.round_trip_ms, bench.rate_mbit, TEST_HOSTS,
                        bench.work / "returning") as net:
        say(f"returning player: a second start on the profile of a first; {net.describe()}")
        for index in range(1, bench.runs + 1):
            for program in (bench.client, bench.reference):
                label = f"returning{index}-{program.name}"
                user = UserDirs(bench.work / f"{label}-home")
                for start in (1, 2):
                    row, _ = load_run(bench.server,
                                      lambda: first_screen.serve(bench.server, "load"), program,
                                      bench.work, f"{label}-start{start}", bench.isolation,
                                      user=user, profile="returning", run=index, start=start,
                                      warm_up=False, round_trip_ms=bench.round_trip_ms,
                                      shaping=net.shaping)
                    row.update(net.first_events(row["started_monotonic"]))
                    if start == 1:
                        time.sleep(FIRST_START_LINGER)
                    rows.append(row)
                    if start == 2:
                        _say_load(row, index, f" ({row['requests']} requests,"
                                  f" cookie {'sent' if row['cookie_sent'] else 'not sent'},"
                                  f" storage {'found' if row['page'].get('returning') else 'empty'})")
    return rows


def _say_load(row, index, extra=""):
    say(f"  run {index} {row['program']:<9} load {row['time_to_load_s']:.3f} s"
        f"  CPU {row['cpu_to_load_s']:.2f} s  PSS {row['pss_mib']:.1f} MiB{extra}")


@contextlib.contextmanager
def run_side_by_side(bench, modes, index, label):
    """Starts both programs on the first screen in each of the given modes, one start after the
    other (which program first alternates with index), each on its own display and profile, and
    waits for every page's load before handing over {(program name, mode): (session, row)}. Each
    start waits for the previous page's load, so that each beacon is known to be whose, no load
    competes with another, and the page's configuration script can tell each its mode."""
    first_screen.serve(bench.server, modes[0], bench.poll_every_s)
    programs = (bench.client, bench.reference) if index % 2 else (bench.reference, bench.client)
    with contextlib.ExitStack() as stack:
        started = {}
        for count, (mode, program) in enumerate(((m, p) for m in modes for p in programs),
                                                start=1):
            bench.server.route("/static/config.js", once=True, content_type=first_screen.JS,
                               body=first_screen.config(mode, bench.poll_every_s))
            name = f"{label}-{mode}{index}-{program.name}"
            session = stack.enter_context(Session(program, bench.work / name, name))
            row = {"kind": label, "program": program.name, "run": index, "mode": mode,
                   "started_at": now_utc(), "load_average": load_average(), "order": count}
            report = wait_report(bench.server, session, "load", count=count)
            load_figures(row, session, report)
            row["loaded_at"] = report.at
            started[(program.name, mode)] = (session, row)
        yield started
    for session, row in started.values():
        row["exit_status"] = session.exit_status
        row["problems"] = session.problems


def idle(bench):
    """CPU and wake-ups of each tree over bench.idle_s, the page idle or with its clock: the
    four trees (two programs, two pages) side by side."""
    rows = []
    say(f"left open: {bench.idle_s:g} s from {IDLE_SETTLE:g} s after each page's load; client"
        " and reference, idle page and clock page, side by side")
    for index in range(1, bench.runs + 1):
        with run_side_by_side(bench, ("idle", "timer"), index, "idle") as started:
            # Each tree is read from its own load + IDLE_SETTLE on, for the same length.
            starts = sorted((row["loaded_at"] + IDLE_SETTLE, key)
                            for key, (_, row) in started.items())
            events = sorted([(at, "before", key) for at, key in starts]
                            + [(at + bench.idle_s, "after", key) for at, key in starts])
            before = {}
            for at, what, key in events:
                time.sleep(max(0.0, at - time.monotonic()))
                session, row = started[key]
                reading = measure.activity(session.tree())
                if what == "before":
                    before[key] = (time.monotonic(), reading)
                    continue
                seconds = time.monotonic() - before[key][0]
                spent = measure.activity_between(before[key][1], reading)
                root = session.pid
                row["seconds"] = seconds
                row["idle_cpu_percent"] = 100.0 * sum(s[1] for s in spent.values()) / seconds
                row["wakeups_per_s"] = sum(s[2] for s in spent.values()) / seconds
                row["by_process"] = [
                    {"pid": pid, "comm": "main process" if pid == root else comm,
                     "cpu_percent": 100.0 * cpu / seconds, "wakeups_per_s": wakeups / seconds}
                    for pid, (comm, cpu, wakeups) in spent.items()]
        for mode in ("idle", "timer"):
            for name in ("client", "reference"):
                row = started[(name, mode)][1]
                rows.append(row)
                say(f"  {mode:<5} run {index} {name:<9} CPU {row['idle_cpu_percent']:.2f} %"
                    f"  wake-ups {row['wakeups_per_s']:.0f}/s")
    return rows


def poll(bench):
    """The tree's memory while the page polls: after load, each minute, and at the end."""
    rows = []
    say(f"polling: {bench.poll_s:g} s of a page asking every {bench.poll_every_s:g} s,"
        f" {bench.poll_runs} run(s), client and reference side by side")
    for index in range(1, bench.poll_runs + 1):
        with run_side_by_side(bench, ("poll",), index, "poll") as started:
            started = {name: value for (name, _), value in started.items()}
            time.sleep(IDLE_SETTLE)
            began = time.monotonic()
            samples = {name: [] for name in started}
            moment = 0.0
            while True:
                for name, (session, _) in started.items():
                    session.alive()
                    sample = memory_sample(session, bench.isolation, f"{moment:.0f} s")
                    sample["at_s"] = time.monotonic() - began
                    samples[name].append(sample)
                if moment >= bench.poll_s:
                    break
                moment = min(moment + 60.0, bench.poll_s)
                time.sleep(max(0.0, began + moment - time.monotonic()))
            polls = len(bench.server.requests("/poll"))
            for name, (session, row) in started.items():
                first, last = samples[name][0], samples[name][-1]
                row["samples"] = samples[name]
                row["polls_both"] = polls
                for key in ("pss_mib", "uss_mib", "anon_mib", "rss_mib"):
                    row[key] = first[key]
                    row[f"{key}_end"] = last[key]
                    row[f"{key.removesuffix('_mib')}_growth_mib"] = last[key] - first[key]
        for name in ("client", "reference"):
            row = started[name][1]
            rows.append(row)
            say(f"  poll run {index} {name:<9} PSS {row['pss_mib']:.1f} -> {row['pss_mib_end']:.1f}"
                f" MiB ({row['pss_growth_mib']:+.1f}), anonymous {row['anon_growth_mib']:+.1f};"
                f" {polls} polls by both")
    return rows


PROFILES = {"network": network, "returning": returning, "idle": idle, "poll": poll,
            "session": session}
