"""How much memory a client process holds, read off /proc.

A sanitizer build's allocator keeps freed memory in quarantine: its figures are not the client's,
so tests do not compare them there (`SANITIZED`; the run still checks everything else)."""

import os
import time

from .procs import descendants

SANITIZED = bool(os.environ.get("ORVANE_E2E_SANITIZED"))


def status_kb(pid, field="VmRSS"):
    """A field of /proc/PID/status in kB: VmRSS (resident now), VmHWM (the peak), ..."""
    return _field_kb(f"/proc/{pid}/status", field)


def held_kb(pid):
    """What one process holds of its own, in kB: its share of its anonymous and shared-memory
    pages, where whatever it allocates and keeps shows. Pages of files (libraries, the engine's
    data) are left out: every process on the machine that maps them shares them, so a figure
    with them moves as other programs, a test's or another run's, start and end."""
    rollup = f"/proc/{pid}/smaps_rollup"
    return _field_kb(rollup, "Pss_Anon") + _field_kb(rollup, "Pss_Shmem")


def tree_held_kb(pid):
    """What a process and all its descendants (the engine's web and network processes) hold of
    their own (held_kb), in kB. A process that ends while it is read counts for nothing."""
    total = 0
    for member in {pid} | descendants(pid):
        try:
            total += held_kb(member)
        except (OSError, AssertionError):
            pass
    return total


def settled_kb(read, pid, seconds=4.0):
    """The lowest of `read(pid)` taken every half second for `seconds`: buffers in flight come
    and go, a leak stays."""
    readings = []
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        readings.append(read(pid))
        time.sleep(0.5)
    return min(readings)


def _field_kb(path, field):
    with open(path) as lines:
        for line in lines:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise AssertionError(f"no {field} line in {path}")
