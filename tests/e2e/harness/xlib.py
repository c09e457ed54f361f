"""The few Xlib calls the tests need that no command-line tool makes exactly: sending the
WM_DELETE_WINDOW message a window manager sends when the user closes a window, and reading window
properties as raw values. Through ctypes, so that no extra package is needed."""

import ctypes
import ctypes.util
from contextlib import contextmanager

_xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")

Atom = ctypes.c_ulong
Window = ctypes.c_ulong
ClientMessage = 33
NoEventMask = 0
AnyPropertyType = 0
Success = 0


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


_ErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)

_xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
_xlib.XOpenDisplay.restype = ctypes.c_void_p
_xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
_xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_xlib.XDefaultRootWindow.restype = Window
_xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_xlib.XInternAtom.restype = Atom
_xlib.XGetAtomName.argtypes = [ctypes.c_void_p, Atom]
_xlib.XGetAtomName.restype = ctypes.c_void_p
_xlib.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long,
                             ctypes.POINTER(XEvent)]
_xlib.XFree.argtypes = [ctypes.c_void_p]
_xlib.XSetErrorHandler.argtypes = [_ErrorHandler]
_xlib.XSetErrorHandler.restype = ctypes.c_void_p
_xlib.XGetWindowProperty.argtypes = [
    ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int, Atom,
    ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]


# Xlib's default error handler ends the process; a window that vanished under us (BadWindow) must
# only make the call fail. Kept at module level so the callback outlives every connection.
@_ErrorHandler
def _ignore_errors(_display, _event):
    return 0


_xlib.XSetErrorHandler(_ignore_errors)


class XError(RuntimeError):
    pass


@contextmanager
def connection(display_name):
    handle = _xlib.XOpenDisplay(display_name.encode())
    if not handle:
        raise XError(f"cannot open X display {display_name}")
    try:
        yield handle
    finally:
        _xlib.XCloseDisplay(handle)


def _atom(handle, name):
    return _xlib.XInternAtom(handle, name.encode(), 0)


def _atom_name(handle, atom):
    pointer = _xlib.XGetAtomName(handle, atom)
    if not pointer:
        return None
    try:
        return ctypes.string_at(pointer).decode()
    finally:
        _xlib.XFree(pointer)


def get_property(display_name, window, name):
    """A window property as (type name, format, items): bytes for format 8, a list of integers
    for formats 16 and 32; None when the window has no such property. window 0 is the root."""
    with connection(display_name) as handle:
        window = window or _xlib.XDefaultRootWindow(handle)
        actual_type, actual_format = Atom(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        status = _xlib.XGetWindowProperty(handle, window, _atom(handle, name), 0, 1 << 20, 0,
                                          AnyPropertyType, ctypes.byref(actual_type),
                                          ctypes.byref(actual_format), ctypes.byref(count),
                                          ctypes.byref(after), ctypes.byref(data))
        if status != Success or not actual_type.value:
            if data.value:
                _xlib.XFree(data)
            return None
        try:
            if actual_format.value == 8:
                items = ctypes.string_at(data, count.value)
            else:
                # Xlib hands 32-bit items back as C longs, 16-bit ones as shorts.
                item = ctypes.c_long if actual_format.value == 32 else ctypes.c_short
                items = list((item * count.value).from_address(data.value))
                if actual_type.value == 4:  # XA_ATOM: give the names, not the numbers
                    items = [_atom_name(handle, a) for a in items]
            return _atom_name(handle, actual_type.value), actual_format.value, items
        finally:
            _xlib.XFree(data)


def send_delete_window(display_name, window):
    """Asks the window's client to close the window, as a window manager does when the user
    clicks the close button: a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, sent to the
    client window itself (ICCCM 4.2.8.1). The window is neither destroyed nor its client killed;
    what happens next is up to the client."""
    with connection(display_name) as handle:
        event = XEvent()
        event.xclient.type = ClientMessage
        event.xclient.window = window
        event.xclient.message_type = _atom(handle, "WM_PROTOCOLS")
        event.xclient.format = 32
        event.xclient.l[0] = _atom(handle, "WM_DELETE_WINDOW")
        event.xclient.l[1] = 0  # CurrentTime
        if not _xlib.XSendEvent(handle, window, 0, NoEventMask, ctypes.byref(event)):
            raise XError(f"XSendEvent to window {window:#x} failed")
        _xlib.XSync(handle, 0)
