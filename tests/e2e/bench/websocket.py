"""The long session's WebSocket endpoint on the test game server (RFC 6455, server side, text
frames only): each message a page sends is answered with one message of the game's news, as a
game server pushes state to its players. Used as GameServer.route(..., upgrade=Echo(...))."""

import base64
import hashlib
import json
import socket
import struct
import threading

GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"
MAX_FRAME = 1 << 20  # what a test page sends is small; anything larger ends the connection
OP_TEXT, OP_CLOSE, OP_PING, OP_PONG = 0x1, 0x8, 0x9, 0xA


def accept_key(key):
    return base64.b64encode(hashlib.sha1((key + GUID).encode()).digest()).decode()


def _read_exact(stream, count):
    data = b""
    while len(data) < count:
        chunk = stream.read(count - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data


def read_frame(stream):
    """(opcode, payload) of the next frame from a client (whose frames are masked)."""
    first, second = _read_exact(stream, 2)
    opcode, length = first & 0x0F, second & 0x7F
    if length == 126:
        length = struct.unpack("!H", _read_exact(stream, 2))[0]
    elif length == 127:
        length = struct.unpack("!Q", _read_exact(stream, 8))[0]
    if length > MAX_FRAME:
        raise EOFError
    mask = _read_exact(stream, 4) if second & 0x80 else b"\0\0\0\0"
    payload = bytearray(_read_exact(stream, length))
    for i in range(length):
        payload[i] ^= mask[i % 4]
    return opcode, bytes(payload)


def frame(opcode, payload):
    """A server frame (unmasked, final)."""
    length = len(payload)
    if length < 126:
        head = struct.pack("!BB", 0x80 | opcode, length)
    elif length < 1 << 16:
        head = struct.pack("!BBH", 0x80 | opcode, 126, length)
    else:
        head = struct.pack("!BBQ", 0x80 | opcode, 127, length)
    return head + payload


class Echo:
    """Answers every text message with `answer(message count)` (bytes of JSON text); counts the
    connections and messages of all its connections."""

    def __init__(self, answer):
        self.answer = answer
        self.lock = threading.Lock()
        self.connections = 0
        self.messages = 0
        self.open = []  # (wfile, lock) of the connections being served

    def push(self, payload):
        """Sends payload (bytes of JSON text) on every open connection."""
        with self.lock:
            targets = list(self.open)
        for wfile, lock in targets:
            try:
                with lock:
                    wfile.write(frame(OP_TEXT, payload))
                    wfile.flush()
            except OSError:
                pass

    def __call__(self, handler):
        key = handler.headers.get("Sec-WebSocket-Key")
        if (handler.headers.get("Upgrade") or "").lower() != "websocket" or not key:
            handler.send_response(400)
            handler.send_header("Content-Length", "0")
            handler.end_headers()
            return
        handler.send_response(101, "Switching Protocols")
        handler.send_header("Upgrade", "websocket")
        handler.send_header("Connection", "Upgrade")
        handler.send_header("Sec-WebSocket-Accept", accept_key(key))
        handler.end_headers()
        handler.wfile.flush()
        # A session's socket is quiet while its page idles: no read timeout.
        handler.connection.settimeout(None)
        entry = (handler.wfile, threading.Lock())
        with self.lock:
            self.connections += 1
            self.open.append(entry)
        try:
            self._serve(handler.rfile, *entry)
        except (EOFError, OSError, socket.timeout):
            pass
        finally:
            with self.lock:
                self.open.remove(entry)

    def _serve(self, rfile, wfile, lock):
        while True:
            opcode, payload = read_frame(rfile)
            with lock:
                if opcode == OP_CLOSE:
                    wfile.write(frame(OP_CLOSE, payload[:2]))
                    wfile.flush()
                    return
                if opcode == OP_PING:
                    wfile.write(frame(OP_PONG, payload))
                elif opcode == OP_TEXT:
                    with self.lock:
                        self.messages += 1
                        count = self.messages
                    wfile.write(frame(OP_TEXT, self.answer(count)))
                wfile.flush()


def news(count):
    """A game's push after each move: ~1 KB of JSON."""
    return json.dumps({"tick": count, "moves": [{"unit": i, "x": (count * 7 + i) % 97,
                                                  "y": (count * 13 + i) % 89, "moral": "ferme"}
                                                 for i in range(16)]}).encode()
