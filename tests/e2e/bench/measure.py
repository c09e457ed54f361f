"""What a program and everything it started cost, read from /proc: its process tree, the CPU time
of that tree, and its memory (RSS, PSS, USS) from smaps_rollup."""

import os
from dataclasses import dataclass
from pathlib import Path

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


@dataclass(frozen=True)
class Stat:
    pid: int
    comm: str
    state: str
    ppid: int
    pgrp: int
    cpu_ticks: int  # utime + stime of the process (all its threads)
    children_ticks: int  # cutime + cstime: children it has waited for, and theirs
    start_ticks: int  # start time since boot: with pid, names one process for good


def read_stat(pid):
    """The fields of /proc/PID/stat we use, or None when the process is gone."""
    try:
        raw = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    # The command name is in parentheses and may hold spaces and parentheses itself.
    comm = raw[raw.index("(") + 1 : raw.rindex(")")]
    fields = raw[raw.rindex(")") + 2 :].split()
    # fields[0] is field 3 of proc(5): state; then ppid, pgrp, ... utime is field 14.
    return Stat(pid=pid, comm=comm, state=fields[0], ppid=int(fields[1]), pgrp=int(fields[2]),
                cpu_ticks=int(fields[11]) + int(fields[12]),
                children_ticks=int(fields[13]) + int(fields[14]), start_ticks=int(fields[19]))


def all_stats():
    stats = {}
    for entry in os.scandir("/proc"):
        if entry.name.isdigit():
            stat = read_stat(int(entry.name))
            if stat:
                stats[stat.pid] = stat
    return stats


def process_tree(root):
    """Stats of root and of every process below it, and of any other member of its process group
    (a helper whose parent died is adopted elsewhere but keeps the group). Zombies included."""
    stats = all_stats()
    children = {}
    for stat in stats.values():
        children.setdefault(stat.ppid, []).append(stat.pid)
    found, queue = {}, [root]
    while queue:
        pid = queue.pop()
        if pid in stats and pid not in found:
            found[pid] = stats[pid]
            queue.extend(children.get(pid, ()))
    for stat in stats.values():
        if stat.pgrp == root and stat.pid not in found:
            found[stat.pid] = stat
    return list(found.values())


def cpu_seconds(tree):
    """CPU time of the tree: each live process's own time, plus what each has reaped. A process
    that ended was reaped by its parent, in the tree, whose children's time then holds it (and
    what it had reaped in turn), so nothing is counted twice or missed."""
    return sum(s.cpu_ticks + s.children_ticks for s in tree) / CLOCK_TICKS


@dataclass
class Memory:
    rss_kib: int = 0
    pss_kib: int = 0
    uss_kib: int = 0  # private clean + private dirty
    anon_kib: int = 0  # anonymous memory: the heaps, which no other program can share


def read_memory(pid):
    """smaps_rollup of one process, or None when it is gone (or a zombie, which has none)."""
    try:
        text = Path(f"/proc/{pid}/smaps_rollup").read_text()
    except OSError:
        return None
    values = {}
    for line in text.splitlines():
        name, _, rest = line.partition(":")
        parts = rest.split()
        if len(parts) == 2 and parts[1] == "kB":
            values[name] = int(parts[0])
    if "Rss" not in values:
        return None
    return Memory(values["Rss"], values.get("Pss", 0),
                  values.get("Private_Clean", 0) + values.get("Private_Dirty", 0),
                  values.get("Anonymous", 0))


def tree_memory(tree):
    """(total Memory, per process [{pid, comm, rss_kib, pss_kib, uss_kib, anon_kib, cpu_s}])."""
    total, parts = Memory(), []
    for stat in tree:
        memory = read_memory(stat.pid)
        if memory is None:
            continue
        total.rss_kib += memory.rss_kib
        total.pss_kib += memory.pss_kib
        total.uss_kib += memory.uss_kib
        total.anon_kib += memory.anon_kib
        parts.append({"pid": stat.pid, "comm": stat.comm, "rss_kib": memory.rss_kib,
                      "pss_kib": memory.pss_kib, "uss_kib": memory.uss_kib,
                      "anon_kib": memory.anon_kib, "cpu_s": stat.cpu_ticks / CLOCK_TICKS})
    return total, parts


def still_running(tree):
    """The processes of an earlier tree that are still alive (same pid, same start time), zombies
    aside."""
    left = []
    for old in tree:
        now = read_stat(old.pid)
        if now and now.start_ticks == old.start_ticks and now.state != "Z":
            left.append(now)
    return left


def thread_switches(pid):
    """{thread id: voluntary + involuntary context switches} of every thread of a process: each
    is one time the thread was put to sleep or off the CPU, and so, for a thread that waits for
    timers and messages, about one wake-up. Empty when the process is gone."""
    switches = {}
    try:
        tasks = list(os.scandir(f"/proc/{pid}/task"))
    except OSError:
        return switches
    for task in tasks:
        try:
            text = Path(task.path, "status").read_text()
        except OSError:
            continue
        count = 0
        for line in text.splitlines():
            if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                count += int(line.split()[1])
        switches[int(task.name)] = count
    return switches


def activity(tree):
    """{pid: (comm, CPU seconds with reaped children, {thread: switches})} of a tree, for two
    readings to be subtracted (see activity_between)."""
    return {stat.pid: (stat.comm, (stat.cpu_ticks + stat.children_ticks) / CLOCK_TICKS,
                       thread_switches(stat.pid)) for stat in tree}


def activity_between(before, after):
    """{pid: (comm, CPU seconds, wake-ups)} spent between two readings of activity(); a thread
    or process that appeared in between counts from zero, one that ended in between counts for
    what it had done until the first reading only (nothing)."""
    spent = {}
    for pid, (comm, cpu, threads) in after.items():
        old_cpu, old_threads = (before[pid][1], before[pid][2]) if pid in before else (0.0, {})
        wakeups = sum(count - old_threads.get(tid, 0) for tid, count in threads.items())
        spent[pid] = (comm, cpu - old_cpu, wakeups)
    return spent
