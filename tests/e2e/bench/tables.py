"""The benchmark's tables: per profile, the client against the reference program (medians,
min–max, the ratio of the medians, the range of the ratios of the runs taken in pairs) and the
verdict against each target."""

import statistics

from sessions import mib

# Each target: a ratio of the medians (client / reference) at most limit, or the client's
# median at most the reference's plus limit.
LOAD_LINES = [("time to load (s)", "time_to_load_s", 3), ("CPU to load (s)", "cpu_to_load_s", 2),
              ("RSS 3 s later (MiB)", "rss_mib", 1), ("PSS 3 s later (MiB)", "pss_mib", 1),
              ("USS 3 s later (MiB)", "uss_mib", 1), ("anonymous 3 s later (MiB)", "anon_mib", 1),
              ("exec to window (s)", "exec_to_window_s", 3),
              ("exec to navigation (s)", "exec_to_navigation_s", 3),
              ("navigation to load (s)", "navigation_to_load_s", 3),
              ("exec to first DNS query (s)", "exec_to_dns_query_s", 3),
              ("exec to first connection (s)", "exec_to_connection_s", 3),
              ("requests to the server", "requests", 0)]
TARGETS = {
    "loopback": {"time_to_load_s": ("ratio", 1.00), "cpu_to_load_s": ("ratio", 1.00),
                 "pss_mib": ("ratio", 1.02)},
    "network": {"time_to_load_s": ("ratio", 0.90), "cpu_to_load_s": ("ratio", 1.00),
                "pss_mib": ("ratio", 1.02)},
    "returning": {"time_to_load_s": ("ratio", 0.95), "cpu_to_load_s": ("ratio", 1.00),
                  "pss_mib": ("ratio", 1.02)},
    "idle": {"idle_cpu_percent": ("plus", 0.2)},
    "poll": {"pss_mib": ("ratio", 1.02), "pss_growth_mib": ("plus", 2.0)},
    # Growth no more than the reference's plus a tenth of it; idle CPU within the band of one
    # build against itself (the idle profile's); PSS at the end of the session.
    "session": {"pss_mib_end": ("ratio", 1.05), "pss_growth_per_h": ("growth", 0.10),
                "idle_cpu_percent": ("plus", 0.2)},
}
IDLE_LINES = [("CPU (% of a core)", "idle_cpu_percent", 2), ("wake-ups per second", "wakeups_per_s", 1)]
POLL_LINES = [("PSS after load (MiB)", "pss_mib", 1), ("PSS at the end (MiB)", "pss_mib_end", 1),
              ("PSS growth (MiB)", "pss_growth_mib", 1), ("USS growth (MiB)", "uss_growth_mib", 1),
              ("anonymous growth (MiB)", "anon_growth_mib", 1),
              ("RSS growth (MiB)", "rss_growth_mib", 1)]


def say(text=""):
    print(text, flush=True)


def spread(values, digits):
    if not values:
        return "-"
    return (f"{statistics.median(values):.{digits}f} "
            f"({min(values):.{digits}f}–{max(values):.{digits}f})")


def verdict(target, client, reference):
    kind, limit = target
    if kind == "ratio":
        met = reference > 0 and client / reference <= limit
        return f"≤ {limit:.2f}×  {'met' if met else 'NOT MET'}"
    if kind == "growth":
        met = client <= reference + limit * abs(reference)
        return f"≤ reference + {limit:.0%}  {'met' if met else 'NOT MET'}"
    met = client <= reference + limit
    return f"≤ reference {limit:+g}  {'met' if met else 'NOT MET'}"


def paired_ratios(by, key):
    """The ratio of each run's client figure to the same run's reference figure, min–max: how
    far one pair of runs may stray from the ratio of the medians."""
    reference = {r["run"]: r[key] for r in by["reference"] if r.get(key)}
    ratios = [r[key] / reference[r["run"]] for r in by["client"]
              if r.get(key) is not None and r["run"] in reference]
    return f"{min(ratios):.2f}–{max(ratios):.2f}" if ratios else ""


def pair_table(title, rows, lines, targets):
    """Prints one table; returns {key: (client median, reference median, verdict)}."""
    by = {name: [r for r in rows if r["program"] == name] for name in ("client", "reference")}
    say()
    say(title)
    say(f"{'measure':<28}{'client':>26}{'reference':>26}{'ratio':>8}{'pairs':>12}   target")
    summary = {}
    for name, key, digits in lines:
        values = {p: [r[key] for r in by[p] if r.get(key) is not None] for p in by}
        ratio, text = "", ""
        if values["client"] and values["reference"]:
            client = statistics.median(values["client"])
            reference = statistics.median(values["reference"])
            if reference:
                ratio = f"{client / reference:.3f}"
            if key in targets:
                text = verdict(targets[key], client, reference)
            summary[key] = (client, reference, text)
        say(f"{name:<28}{spread(values['client'], digits):>26}"
            f"{spread(values['reference'], digits):>26}{ratio:>8}"
            f"{paired_ratios(by, key):>12}   {text}")
    return summary


def by_process(rows, figures):
    """Per program, the median of each figure by process role (the first process: main)."""
    for title, figure in figures:
        say(title)
        for name in ("client", "reference"):
            roles = {}
            for row in (r for r in rows if r["program"] == name):
                root = min(row["processes"], key=lambda p: p["pid"], default=None)
                for part in row["processes"]:
                    role = "main process" if part is root else part["comm"]
                    roles.setdefault(role, []).append(figure(part))
            text = ", ".join(f"{role} {statistics.median(v):.2f}"
                             for role, v in sorted(roles.items()))
            say(f"  {name:<10} {text}")


def load_table(profile, rows, runs, heading):
    measured = [r for r in rows if not r.get("warm_up")]
    summary = pair_table(f"{heading}: {runs} measured runs each, alternating client, reference"
                         " (medians, min–max)", measured, LOAD_LINES, TARGETS[profile])
    by_process(measured, (("PSS by process, 3 s after load (medians, MiB)",
                           lambda part: mib(part["pss_kib"])),
                          ("CPU seconds by process, 3 s after load (medians)",
                           lambda part: part["cpu_s"])))
    checks = {(r["page"].get("modules"), r["page"].get("checksum")) for r in measured}
    if len(checks) != 1:
        say(f"WARNING: the page's script did not run the same everywhere: {checks}")
    broken = [r for r in measured if r["page"].get("brokenImages")]
    if broken:
        say(f"WARNING: {len(broken)} runs had images that did not load")
    notes(rows)
    return summary


def returning_table(rows, runs):
    seconds = [r for r in rows if r.get("start") == 2]
    firsts = [r for r in rows if r.get("start") == 1]
    summary = load_table("returning", seconds, runs, "Returning player, second start")
    for name in ("client", "reference"):
        mine = [r for r in seconds if r["program"] == name]
        say(f"  {name:<10} second start: cookie sent with the load beacon in"
            f" {sum(r['cookie_sent'] for r in mine)}/{len(mine)} runs, storage found in"
            f" {sum(bool(r['page'].get('returning')) for r in mine)}/{len(mine)}; first starts:"
            f" load {spread([r['time_to_load_s'] for r in firsts if r['program'] == name], 3)} s")
    return summary


def idle_table(rows, runs, seconds):
    summaries = {}
    for mode, what in (("idle", "an idle page"), ("timer", "a page with a 1 Hz clock")):
        mine = [r for r in rows if r["mode"] == mode]
        if not mine:
            continue
        summaries[mode] = pair_table(
            f"Left open, {what}: {seconds:g} s after load, {runs} runs each, side by side",
            mine, IDLE_LINES, TARGETS["idle"])
        for name in ("client", "reference"):
            roles = {}
            for row in (r for r in mine if r["program"] == name):
                for part in row["by_process"]:
                    roles.setdefault(part["comm"], []).append(
                        (part["cpu_percent"], part["wakeups_per_s"]))
            text = ", ".join(
                f"{role} {statistics.median(c for c, _ in v):.2f} % /"
                f" {statistics.median(w for _, w in v):.1f} wake-ups/s"
                for role, v in sorted(roles.items()))
            say(f"  {name:<10} {text}")
        notes(mine)
    return summaries


def poll_table(rows, seconds, every):
    summary = pair_table(f"Polling every {every:g} s for {seconds:g} s, side by side (medians of"
                         f" {len(rows) // 2} run(s))", rows, POLL_LINES, TARGETS["poll"])
    for row in rows:
        curve = " ".join(f"{s['pss_mib']:.0f}" for s in row["samples"])
        say(f"  {row['program']:<10} run {row['run']} PSS each minute (MiB): {curve}")
    notes(rows)
    return summary


def notes(rows):
    for row in rows:
        if row.get("unisolated") and not row.get("warm_up"):
            say(f"note: {row['program']} run {row['run']} mapped shared files that have no private"
                f" copy: {', '.join(row['unisolated'])}")
        for problem in row.get("problems", ()):
            say(f"WARNING: {row['program']} run {row['run']}: {problem}")
        if row.get("exit_status") != 0:
            say(f"WARNING: {row['program']} run {row['run']} exited with {row.get('exit_status')}")
