"""Starting and ending the programs a test needs, always by process id."""

import os
import select
import signal
import subprocess
import time
from pathlib import Path

# Every wait in the harness is bounded by this unless a caller asks for less.
DEFAULT_TIMEOUT = 30.0


class WaitTimeout(AssertionError):
    """A condition did not come true in time; an assertion so that pytest shows the message."""


def wait_until(condition, timeout=DEFAULT_TIMEOUT, interval=0.1, what="condition"):
    """Polls condition() until it returns something truthy, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() >= deadline:
            raise WaitTimeout(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def live_processes():
    """(pid, parent pid, process group) of every process that is not a zombie."""
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        # The command name is in parentheses and may hold spaces; the fields after it are fixed.
        fields = stat[stat.rindex(")") + 2 :].split()
        if fields[0] != "Z":
            yield int(entry.name), int(fields[1]), int(fields[2])


def group_members(pgid):
    """Process ids that still belong to the process group pgid (zombies excluded)."""
    return [pid for pid, _, pgrp in live_processes() if pgrp == pgid]


def descendants(pid):
    """Process ids of every live descendant of pid (children, their children, ...)."""
    children = {}
    for child, parent, _ in live_processes():
        children.setdefault(parent, []).append(child)
    found, todo = set(), [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            if child not in found:
                found.add(child)
                todo.append(child)
    return found


class Process:
    """A child started in a session and process group of its own, so that ending it also ends
    whatever it spawned (the web engine's helper processes, for instance)."""

    def __init__(self, name, argv, *, env=None, cwd=None, stdin=subprocess.DEVNULL,
                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=()):
        self.name = name
        self.argv = [str(a) for a in argv]
        self.popen = subprocess.Popen(self.argv, env=env, cwd=cwd, stdin=stdin, stdout=stdout,
                                      stderr=stderr, pass_fds=pass_fds, start_new_session=True)
        self.pid = self.popen.pid

    def running(self):
        return self.popen.poll() is None

    @property
    def returncode(self):
        return self.popen.poll()

    def wait(self, timeout=DEFAULT_TIMEOUT):
        try:
            return self.popen.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise WaitTimeout(f"{self.name} (pid {self.pid}) still running after {timeout:g} s")

    def group(self):
        """Live processes of this group, the leader included while it runs."""
        self.popen.poll()
        return group_members(self.pid)

    def stop(self, grace=5.0):
        """Ends the whole process group: SIGTERM, then SIGKILL after the grace period.
        Returns the process ids that had to be killed."""
        killed = []
        for sig, wait in ((signal.SIGTERM, grace), (signal.SIGKILL, 5.0)):
            members = group_members(self.pid)
            if not members and not self.running():
                break
            killed = members
            try:
                os.killpg(self.pid, sig)
            except ProcessLookupError:
                pass
            deadline = time.monotonic() + wait
            while time.monotonic() < deadline:
                self.popen.poll()
                if not group_members(self.pid) and not self.running():
                    break
                time.sleep(0.05)
        self.popen.poll()
        for pipe in (self.popen.stdin, self.popen.stdout, self.popen.stderr):
            if pipe:
                pipe.close()
        return killed


def read_line(fd, timeout, what):
    """One line from a pipe that a starting program writes to (a display number, an address)."""
    data = b""
    deadline = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise WaitTimeout(f"timed out after {timeout:g} s waiting for {what}")
        chunk = os.read(fd, 64)
        if not chunk:
            raise WaitTimeout(f"{what}: the program ended without giving it")
        data += chunk
    return data.decode().strip()
