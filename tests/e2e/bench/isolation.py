"""Private copies of the shared files the measured programs map (the engine's libraries, Mesa,
ICU data, the font caches), bind-mounted over the originals in the benchmark's own mount
namespace.

Why: a page of a shared library counts in PSS as 1/n for each of the n processes that map it,
machine-wide. On a machine where other programs on this engine come and go (other test runs,
say), the tree's PSS would swing by a quarter with them (measured: 251 against 325 MiB for the same
run). With copies that nothing outside the benchmark maps, the libraries' pages are shared only
within the tree (and with the benchmark's own X server), as on a desktop where the game is the
only program on this engine. Both programs get the same copies.

The mounts live and die with the namespace that tests/e2e/run made; nothing outside sees them."""

import ctypes
import os
import shutil
from pathlib import Path

# Shared files worth a copy: everything from the system's libraries and caches.
ROOTS = ("/usr/", "/var/cache/fontconfig/")
MS_BIND = 4096

_libc = ctypes.CDLL(None, use_errno=True)
_libc.mount.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_ulong,
                        ctypes.c_void_p]


def mapped_files(pids):
    """{path: inode} of the regular files under ROOTS that these processes map."""
    files = {}
    for pid in pids:
        try:
            lines = Path(f"/proc/{pid}/maps").read_text().splitlines()
        except OSError:
            continue
        for line in lines:
            fields = line.split(maxsplit=5)
            if len(fields) == 6 and fields[5].startswith(ROOTS) and \
                    not fields[5].endswith(" (deleted)"):
                files[fields[5]] = int(fields[4])
    return files


class Isolation:
    def __init__(self, folder):
        self.folder = Path(folder)
        self.inodes = set()  # of the copies
        self.bytes = 0

    def add(self, paths):
        """Copies each file and mounts the copy over it. Returns how many it isolated."""
        count = 0
        for path in sorted(paths):
            if not os.path.isfile(path) or os.stat(path).st_ino in self.inodes:
                continue
            copy = self.folder / path.lstrip("/")
            copy.parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(path, copy)
            if _libc.mount(str(copy).encode(), path.encode(), None, MS_BIND, None) != 0:
                error = ctypes.get_errno()
                raise OSError(error, f"bind-mounting a copy over {path}: {os.strerror(error)}")
            self.inodes.add(os.stat(path).st_ino)
            self.bytes += copy.stat().st_size
            count += 1
        return count

    def outside(self, pids):
        """Mapped shared files that are not our copies (loaded after the copies were made)."""
        return sorted(path for path, inode in mapped_files(pids).items()
                      if inode not in self.inodes)
