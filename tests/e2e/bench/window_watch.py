"""When a program's window appears: a second X connection that listens on the root window for
the first top-level window to be mapped. Through ctypes, like harness/xlib.py, on a connection of
its own so that its thread shares nothing with the harness."""

import ctypes
import ctypes.util
import select
import threading
import time

_x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_x.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x.XOpenDisplay.restype = ctypes.c_void_p
_x.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x.XDefaultRootWindow.restype = ctypes.c_ulong
_x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
_x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x.XConnectionNumber.argtypes = [ctypes.c_void_p]
_x.XPending.argtypes = [ctypes.c_void_p]
_x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]

SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
MAP_NOTIFY = 19


class _MapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong),
                ("window", ctypes.c_ulong), ("override_redirect", ctypes.c_int)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", _MapEvent), ("pad", ctypes.c_long * 24)]


class MapWatch:
    """Start it before the program: mapped_at is then the monotonic time at which the first
    window that is not override-redirect (a menu, a tooltip) was mapped, or None."""

    def __init__(self, display_name):
        self._display = _x.XOpenDisplay(display_name.encode())
        if not self._display:
            raise OSError(f"cannot open display {display_name}")
        _x.XSelectInput(self._display, _x.XDefaultRootWindow(self._display),
                        SUBSTRUCTURE_NOTIFY_MASK)
        _x.XSync(self._display, 0)  # in effect before the program can map anything
        self.mapped_at = None
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._watch, daemon=True, name="map-watch")
        self._thread.start()

    def _watch(self):
        connection = _x.XConnectionNumber(self._display)
        event = _Event()
        while not self._stop.is_set():
            while _x.XPending(self._display):
                _x.XNextEvent(self._display, ctypes.byref(event))
                if event.type == MAP_NOTIFY and not event.xmap.override_redirect:
                    self.mapped_at = time.monotonic()
                    return
            select.select([connection], [], [], 0.1)

    def close(self):
        self._stop.set()
        self._thread.join(timeout=5)
        _x.XCloseDisplay(self._display)
