"""One start of a measured program (the client or the reference program) on a display and in a
home of its own, and the load run every profile is made of: start, wait for the page's load
beacon, read the tree's CPU time, read its memory a little later, close the window."""

import datetime
import os
import signal
import time
from dataclasses import dataclass, field
from pathlib import Path

import measure
from isolation import mapped_files
from window_watch import MapWatch
from harness import display as x
from harness.client import Client, UserDirs, client_env
from harness.display import Xvfb
from harness.procs import WaitTimeout, group_members

LOAD_TIMEOUT = 90.0
MEMORY_DELAY = 3.0  # after the load beacon, as in the benchmark's definition
CLOSE_TIMEOUT = 15.0
SCREEN = (1920, 1080)


def mib(kib):
    return kib / 1024.0


def load_average():
    return Path("/proc/loadavg").read_text().split()[:3]


def now_utc():
    return datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds")


@dataclass
class Program:
    name: str
    argv: list


@dataclass
class Session:
    """One run of a program on a display of its own, in a new home or in the given one (a
    returning player's)."""

    program: Program
    folder: Path
    label: str
    user: UserDirs | None = None
    env: dict | None = None  # more environment for the program (None: none)
    problems: list = field(default_factory=list)
    seen: dict = field(default_factory=dict)  # every process of its tree we have read

    def __enter__(self):
        self.folder.mkdir(parents=True)
        self.xvfb = Xvfb(*SCREEN, self.folder)
        self.client = None
        self.window = None
        try:
            self.window = MapWatch(self.xvfb.name)
            if self.user is None:
                self.user = UserDirs(self.folder / "user")
            env = client_env(self.user, self.xvfb.name, extra=self.env)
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


def wait_report(server, session, key, where=None, timeout=LOAD_TIMEOUT, count=1):
    """The count-th report named key (satisfying where); gives up early if the program died or
    the page reported a failure."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            return server.wait_for_reports(key, count, timeout=1.0, where=where)[count - 1]
        except WaitTimeout:
            errors = server.reports("bridge-error")
            if errors:
                raise RuntimeError(f"the bridge page failed: {errors[0].value}") from None
            session.alive()
            if time.monotonic() >= deadline:
                raise


def load_figures(row, session, report):
    """What the load beacon tells: time to load, CPU to load, and the page's own clock."""
    tree = session.tree()
    row["cpu_to_load_s"] = measure.cpu_seconds(tree)
    row["cpu_sample_lag_s"] = time.monotonic() - report.at
    row["time_to_load_s"] = report.at - session.started
    row["started_monotonic"] = session.started
    row["exec_to_window_s"] = session.exec_to_window()
    page = report.value if isinstance(report.value, dict) else {}
    row["page"] = page
    row["cookie_sent"] = bool(report.cookie)
    if isinstance(page.get("timeOrigin"), (int, float)):
        row["exec_to_navigation_s"] = page["timeOrigin"] / 1000.0 - session.started_wall
    if isinstance(page.get("now"), (int, float)):
        row["navigation_to_load_s"] = page["now"] / 1000.0


def memory_figures(row, session, isolation):
    """The tree's memory now, into row; returns the files the tree maps."""
    if row.get("exec_to_window_s") is None:
        row["exec_to_window_s"] = session.exec_to_window()
    tree = session.tree()
    memory, parts = measure.tree_memory(tree)
    row.update(rss_mib=mib(memory.rss_kib), pss_mib=mib(memory.pss_kib),
               uss_mib=mib(memory.uss_kib), anon_mib=mib(memory.anon_kib), processes=parts,
               cpu_after_3s=measure.cpu_seconds(tree))
    pids = [stat.pid for stat in tree]
    row["unisolated"] = isolation.outside(pids) if isolation.inodes else None
    return mapped_files(pids)


def load_run(server, serve, program, folder, label, isolation, user=None, **fields):
    """One start measured to the page's load and 3 s beyond. serve() routes the page first.
    Returns (row, mapped files)."""
    serve()
    session = Session(program, folder / label, label, user)
    row = {"kind": "load", "program": program.name, **fields, "started_at": now_utc(),
           "load_average": load_average()}
    with session:
        report = wait_report(server, session, "load")
        load_figures(row, session, report)
        time.sleep(max(0.0, report.at + MEMORY_DELAY - time.monotonic()))
        files = memory_figures(row, session, isolation)
    row["requests"] = len([r for r in server.requests() if r.path != "/report"])
    row["exit_status"] = session.exit_status
    row["problems"] = session.problems
    return row, files


def memory_sample(session, isolation, label):
    tree = session.tree()
    memory, parts = measure.tree_memory(tree)
    return {"label": label, "rss_mib": mib(memory.rss_kib), "pss_mib": mib(memory.pss_kib),
            "uss_mib": mib(memory.uss_kib), "anon_mib": mib(memory.anon_kib), "processes": parts,
            "unisolated": isolation.outside([stat.pid for stat in tree])}
