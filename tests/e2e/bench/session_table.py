"""The long session's tables: each run's ratios (client / reference, the two side by side in that
run), the medians over the runs, and the curves of each process's PSS, minute by minute."""

import statistics

from sessions import mib
from tables import TARGETS, notes, pair_table, verdict

LINES = [("PSS after load + 10 s (MiB)", "pss_mib", 1), ("PSS at the end (MiB)", "pss_mib_end", 1),
         ("PSS growth (MiB)", "pss_growth_mib", 1),
         ("PSS growth per hour (MiB/h)", "pss_growth_per_h", 1),
         ("anonymous growth per hour (MiB/h)", "anon_growth_per_h", 1),
         ("USS growth (MiB)", "uss_growth_mib", 1),
         ("JS heap after full GC, end (MiB)", "js_heap_mib_end", 1),
         ("JS heap after last GC, end (MiB)", "js_heap_last_mib_end", 1),
         ("JS collections", "js_collections", 0),
         ("CPU while playing (% core)", "session_cpu_percent", 1),
         ("CPU idle after (% core)", "idle_cpu_percent", 2),
         ("wake-ups idle after (/s)", "idle_wakeups_per_s", 1)]


def say(text=""):
    print(text, flush=True)


def _ratio(client, reference):
    return f"{client / reference:.3f}" if client is not None and reference else "-"


def roles(sample):
    """{role: PSS MiB} of one reading; the root process is main."""
    parts = sample["processes"]
    root = min((p["pid"] for p in parts), default=None)
    found = {}
    for part in parts:
        role = "main" if part["pid"] == root else part["comm"]
        found[role] = found.get(role, 0.0) + mib(part["pss_kib"])
    return found


def per_run(rows):
    say("Each run, client against reference in the same run (the targets are ratios in one run):")
    targets = TARGETS["session"]
    for run in sorted({r["run"] for r in rows}):
        pair = {r["program"]: r for r in rows if r["run"] == run}
        if set(pair) != {"client", "reference"}:
            continue
        c, r = pair["client"], pair["reference"]
        first = "client" if c["order"] == 1 else "reference"
        say(f"  run {run} ({first} first, {c['session_s'] / 60:.1f} min):"
            f" PSS at the end {c['pss_mib_end']:.1f} / {r['pss_mib_end']:.1f} ="
            f" {_ratio(c['pss_mib_end'], r['pss_mib_end'])}"
            f" [{verdict(targets['pss_mib_end'], c['pss_mib_end'], r['pss_mib_end'])}];"
            f" growth {c['pss_growth_per_h']:+.1f} / {r['pss_growth_per_h']:+.1f} MiB/h"
            f" [{verdict(targets['pss_growth_per_h'], c['pss_growth_per_h'], r['pss_growth_per_h'])}];"
            f" idle CPU {c['idle_cpu_percent']:.2f} / {r['idle_cpu_percent']:.2f} %"
            f" [{verdict(targets['idle_cpu_percent'], c['idle_cpu_percent'], r['idle_cpu_percent'])}];"
            f" CPU playing {_ratio(c['session_cpu_percent'], r['session_cpu_percent'])};"
            f" JS heap {_ratio(c.get('js_heap_mib_end'), r.get('js_heap_mib_end'))}")


def curves(rows):
    say("PSS each minute by process (MiB):")
    for row in sorted(rows, key=lambda r: (r["run"], r["program"])):
        by_role = {}
        for sample in row["samples"]:
            for role, value in roles(sample).items():
                by_role.setdefault(role, []).append(value)
        for role, values in sorted(by_role.items()):
            say(f"  run {row['run']} {row['program']:<9} {role:<22}"
                f" {' '.join(f'{v:.0f}' for v in values)}")
        heaps = [s["js_heap"]["full_after_kib"] / 1024 for s in row["samples"]
                 if s.get("js_heap") and s["js_heap"].get("full_after_kib")]
        if heaps:
            say(f"  run {row['run']} {row['program']:<9} {'JS heap after full GC':<22}"
                f" {' '.join(f'{v:.1f}' for v in heaps)}")


def idle_by_process(rows):
    say("Idle after the session, by process (CPU % of a core / wake-ups per second):")
    for row in sorted(rows, key=lambda r: (r["run"], r["program"])):
        parts = ", ".join(f"{p['comm']} {p['cpu_percent']:.2f} % / {p['wakeups_per_s']:.1f}"
                          for p in sorted(row.get("idle_by_process", ()), key=lambda p: p["comm"]))
        say(f"  run {row['run']} {row['program']:<9} {parts}")


def page_checks(rows):
    for row in rows:
        for role, stats in (row.get("page_stats") or {}).items():
            if not stats:
                say(f"WARNING: {row['program']} run {row['run']}: no figures from the {role} page")
                continue
            say(f"  {row['program']:<9} run {row['run']} {role:<5} ticks {stats['ticks']},"
                f" polls {stats['polls']} (failed {stats['pollFailures']}), socket"
                f" {stats['socketSent']} sent / {stats['socketReceived']} received"
                f" ({stats['socketOpens']} opens), bridge refused {stats['refused']}, answered"
                f" {stats['answered']}, missing {stats['bridgeMissing']}, other"
                f" {stats['bridgeOther']}{' (' + stats['firstOther'] + ')' if stats['firstOther'] else ''},"
                f" clicks {stats['clicks']}, posted {stats['posted']}, scheme fetches"
                f" {stats['schemeFetches']}, plain requests {stats.get('echoes', 0)} (failed"
                f" {stats.get('echoFailures', 0)}), elements {stats['elements']}; heap probe"
                f" {stats['heap']}")


def session_table(rows):
    if not rows:
        return None
    minutes = statistics.median(r["session_s"] for r in rows) / 60
    say()
    per_run(rows)
    summary = pair_table(f"Long session, {minutes:.1f} min of play then idle, side by side"
                         f" (medians of {len(rows) // 2} run(s), min–max)", rows, LINES,
                         TARGETS["session"])
    curves(rows)
    idle_by_process(rows)
    page_checks(rows)
    notes(rows)
    return summary
