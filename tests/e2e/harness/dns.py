"""A stand-in name server for the run's own network namespace: it answers the A queries of the
names it is given (AAAA and every other type get an empty answer, unknown names NXDOMAIN), or,
while it is silent, answers nothing at all, as a broken or captive network's resolver does. Every
query is recorded. Over UDP only: glibc's stub resolver asks over UDP unless an answer is
truncated, and these answers never are."""

import socket
import struct
import threading
import time
from dataclasses import dataclass, field

TYPE_A = 1
FLAG_ANSWER = 0x8180  # a response, recursion desired and available
RCODE_NAME_ERROR = 3
MAX_QUERY = 512


@dataclass
class Query:
    name: str
    qtype: int
    at: float = field(default_factory=time.monotonic)


def parse_question(packet):
    """(id, flags, name, qtype, end of the question) of a query, or None when it does not parse."""
    if len(packet) < 12:
        return None
    ident, flags, questions = struct.unpack("!HHH", packet[:6])
    if questions != 1 or flags & 0x8000:
        return None
    labels, at = [], 12
    while True:
        if at >= len(packet):
            return None
        size = packet[at]
        at += 1
        if size == 0:
            break
        if size > 63 or at + size > len(packet) or len(labels) > 127:
            return None
        labels.append(packet[at:at + size].decode("ascii", "replace"))
        at += size
    if at + 4 > len(packet):
        return None
    qtype = struct.unpack("!H", packet[at:at + 2])[0]
    return ident, flags, ".".join(labels).lower(), qtype, at + 4


def answer(packet, addresses):
    """The response to a query from the table of names to IPv4 addresses, or None."""
    question = parse_question(packet)
    if question is None:
        return None
    ident, flags, name, qtype, end = question
    records = []
    rcode = 0
    if name not in addresses:
        rcode = RCODE_NAME_ERROR
    elif qtype == TYPE_A:
        rdata = socket.inet_aton(addresses[name])
        # The name as a pointer to the question's; a TTL of 0 keeps no resolver from caching it.
        records.append(struct.pack("!HHHIH", 0xC00C, TYPE_A, 1, 0, len(rdata)) + rdata)
    header = struct.pack("!HHHHHH", ident, FLAG_ANSWER | (flags & 0x0100) | rcode, 1,
                         len(records), 0, 0)
    return header + packet[12:end] + b"".join(records)


class NameServer:
    """Listens on address:53 (UDP) until stop(). silent: answer nothing until answer_again()."""

    def __init__(self, address, addresses, silent=False):
        self.addresses = {name.lower(): ip for name, ip in addresses.items()}
        self._silent = threading.Event()
        if silent:
            self._silent.set()
        self._lock = threading.Lock()
        self._queries = []
        self._socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self._socket.bind((address, 53))
        self._socket.settimeout(0.2)
        self._stopping = threading.Event()
        self._thread = threading.Thread(target=self._serve, daemon=True, name="name-server")
        self._thread.start()

    def go_silent(self):
        self._silent.set()

    def answer_again(self):
        self._silent.clear()

    def queries(self, name=None):
        with self._lock:
            return [q for q in self._queries if name is None or q.name == name]

    def stop(self):
        self._stopping.set()
        self._thread.join(timeout=5)
        self._socket.close()

    def _serve(self):
        while not self._stopping.is_set():
            try:
                packet, peer = self._socket.recvfrom(MAX_QUERY)
            except socket.timeout:
                continue
            except OSError:
                return
            question = parse_question(packet)
            if question is None:
                continue
            with self._lock:
                self._queries.append(Query(question[2], question[3]))
            if self._silent.is_set():
                continue
            response = answer(packet, self.addresses)
            if response is not None:
                self._socket.sendto(response, peer)
