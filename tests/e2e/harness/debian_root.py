"""A minimal Debian root of another release, made once per machine with debootstrap and reused,
and throw-away copies of it (an overlay) to install a package into and run programs in.

The root is made in a folder of its own next to the cache entry and renamed into place when
debootstrap has finished, so an interrupted run leaves no half-made root behind to be reused; a
lock file keeps two runs from making it at the same time. The packages apt downloads into the
copies are kept in the cache too, so only the first run fetches them."""

import fcntl
import os
import shutil
import subprocess
import tempfile
import time
from contextlib import contextmanager
from pathlib import Path

MIRROR = os.environ.get("ORVANE_DEBIAN_MIRROR", "http://deb.debian.org/debian")


def cache_folder():
    """Outside the clone, so that every clone and every CI run of the machine shares it."""
    if os.environ.get("ORVANE_E2E_CACHE"):
        return Path(os.environ["ORVANE_E2E_CACHE"])
    if os.geteuid() == 0:
        return Path("/var/cache/orvane-e2e")
    base = os.environ.get("XDG_CACHE_HOME") or Path.home() / ".cache"
    return Path(base) / "orvane-e2e"


@contextmanager
def _locked(path):
    path.parent.mkdir(parents=True, exist_ok=True)
    with open(path, "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        try:
            yield
        finally:
            fcntl.flock(lock, fcntl.LOCK_UN)


def cached_root(suite, log):
    """The root of `suite` (a Debian code name), made if missing. Returns (path, seconds spent
    making it: 0 when it was reused)."""
    cache = cache_folder()
    root = cache / suite
    with _locked(cache / f"{suite}.lock"):
        if root.is_dir():
            return root, 0.0
        # What an interrupted run left: never reused, always removed under the lock.
        for leftover in cache.glob(f"{suite}.making-*"):
            shutil.rmtree(leftover, ignore_errors=True)
        making = Path(tempfile.mkdtemp(prefix=f"{suite}.making-", dir=cache))
        started = time.monotonic()
        with open(log, "w") as out:
            result = subprocess.run(
                ["debootstrap", "--variant=minbase", suite, str(making), MIRROR],
                stdout=out, stderr=subprocess.STDOUT)
        if result.returncode != 0:
            shutil.rmtree(making, ignore_errors=True)
            raise AssertionError(f"debootstrap of {suite} failed; its log:\n"
                                 + Path(log).read_text()[-3000:])
        os.rename(making, root)
        return root, time.monotonic() - started


def _mounts_below(path):
    prefix = str(path).rstrip("/") + "/"
    with open("/proc/self/mountinfo") as info:
        points = [line.split()[4] for line in info]
    return [point for point in points if point == str(path) or point.startswith(prefix)]


class ThrowAwayRoot:
    """An overlay over a cached root: what is installed or written there goes to a folder of
    this object's own and disappears with it. Needs real root in a private mount namespace
    (tests/e2e/run as root provides one)."""

    def __init__(self, lower, work_dir, apt_archives):
        self.work = Path(work_dir)
        for name in ("upper", "overlay-work"):
            (self.work / name).mkdir()
        # The mount point lies outside the test's folders: the run's clean-up of those must
        # never walk into a mount that failed to come off.
        self.path = Path(tempfile.mkdtemp(prefix="orvane-debian-root-"))
        self._mount("-t", "overlay", "overlay", "-o",
                    f"lowerdir={lower},upperdir={self.work / 'upper'},"
                    f"workdir={self.work / 'overlay-work'}", str(self.path))
        self._mount("-t", "proc", "proc", str(self.path / "proc"))
        for shared in ("/dev", "/sys"):
            self._mount("--rbind", shared, str(self.path / shared.lstrip("/")))
        apt_archives.mkdir(parents=True, exist_ok=True)
        self.apt_archives = apt_archives
        self._mount("--bind", str(apt_archives), str(self.path / "var/cache/apt/archives"))
        shutil.copyfile("/etc/resolv.conf", self.path / "etc/resolv.conf")
        # The copy lives for one test: dpkg need not sync each file, nor unpack documentation,
        # manual pages and translations (the package's own are checked elsewhere).
        (self.path / "etc/dpkg/dpkg.cfg.d/orvane-e2e").write_text(
            "force-unsafe-io\n" + "".join(f"path-exclude=/usr/share/{folder}/*\n"
                                          for folder in ("doc", "man", "info", "locale")))

    def _mount(self, *argv):
        result = subprocess.run(["mount", *argv], capture_output=True, text=True)
        if result.returncode != 0:
            self.close()
            raise AssertionError(f"mount {' '.join(argv)}: {result.stderr.strip()}")

    def bind(self, outside, inside=None):
        """Makes the folder `outside` visible in the root at `inside` (the same path if none)."""
        target = self.path / str(inside or outside).lstrip("/")
        target.mkdir(parents=True, exist_ok=True)
        self._mount("--bind", str(outside), str(target))
        return target

    def install(self, *argv, timeout=None):
        """apt-get install in the root. The downloaded packages are kept in a folder that every
        copy of the root on the machine shares, and apt takes a lock of its own there: copies of
        other runs side by side wait for each other here rather than fail on that lock."""
        with _locked(self.apt_archives.parent / (self.apt_archives.name + ".lock")):
            return self.run("apt-get", "install", *argv, timeout=timeout)

    def run(self, *argv, timeout=None):
        """A command run in the root, with a plain environment."""
        env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LANG": "C.UTF-8",
               "DEBIAN_FRONTEND": "noninteractive"}
        return subprocess.run(["chroot", str(self.path), *argv], capture_output=True, text=True,
                              env=env, timeout=timeout)

    def close(self):
        if _mounts_below(self.path):
            subprocess.run(["umount", "--recursive", "--lazy", str(self.path)],
                           capture_output=True)
        left = _mounts_below(self.path)
        if left:
            raise AssertionError(f"could not unmount {left}: the folders stay where they are")
        os.rmdir(self.path)
        shutil.rmtree(self.work / "upper", ignore_errors=True)
        shutil.rmtree(self.work / "overlay-work", ignore_errors=True)
