"""The benchmark's network profile: the game across a network instead of over loopback, inside the
benchmark's own network namespace (nothing here reaches outside it).

- A relay on RELAY_ADDRESS:443 in front of the game server (127.0.0.1:443) holds every chunk of
  data for half a round trip in each direction, and the first bytes of a new connection for one
  round trip more, as the TCP handshake would have cost (netem, the kernel's own delay, is not
  available in this kernel, so the delay comes from the relay).
- A DNS server on DNS_ADDRESS answers for the test hosts after a full round trip, with the
  relay's address; /etc/hosts stops naming them for as long as the profile lasts, and
  /etc/resolv.conf points at that server. Resolving the game host then costs what it costs a
  player, which a client can start early.
- Where the kernel allows it, `tc` shapes the relay's traffic on the loopback interface with a
  token bucket (tbf) to a player's bandwidth, each direction on its own, under an htb root that
  classifies by the relay's address; loopback's MTU becomes Ethernet's while the profile lasts.
  Traffic between the relay and the game server, and everything else, is not shaped.

Everything is undone when the profile ends, except the bind mount of resolv.conf, which dies
with the namespace (and names a server nobody asks once the hosts file names the hosts again)."""

import asyncio
import ctypes
import os
import shutil
import socket
import struct
import subprocess
import threading
import time
from pathlib import Path

RELAY_ADDRESS = "127.0.0.3"
DNS_ADDRESS = "127.0.0.53"
GAME_SERVER = ("127.0.0.1", 443)
PORT = 443
READ_SIZE = 64 * 1024
ETHERNET_MTU = 1500
LOOPBACK_MTU = 65536
# Room for a megabyte or more of queued packets: a drop on the loopback interface would cost a
# retransmission timeout that no real path of this round trip has.
SHAPER_LIMIT_BYTES = 8 * 1024 * 1024
SHAPER_BURST_BYTES = 32 * 1024

MS_BIND = 4096
_libc = ctypes.CDLL(None, use_errno=True)
_libc.mount.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_ulong,
                        ctypes.c_void_p]


def _bind_mount(source, target):
    if _libc.mount(str(source).encode(), str(target).encode(), None, MS_BIND, None) != 0:
        error = ctypes.get_errno()
        raise OSError(error, f"bind-mounting {source} over {target}: {os.strerror(error)}")


class _Relay:
    """Per connection, two pumps: each reads from one side and writes to the other what it read,
    once its time has come."""

    def __init__(self, round_trip):
        self.half = round_trip / 2.0
        self.round_trip = round_trip
        self.connections = 0
        self.bytes_down = 0
        self.bytes_up = 0
        self.accepted = []  # monotonic times, for the run's first connection (see first_events)

    async def handle(self, client_reader, client_writer):
        self.connections += 1
        accepted = time.monotonic()
        self.accepted.append(accepted)
        try:
            server_reader, server_writer = await asyncio.open_connection(*GAME_SERVER)
        except OSError:
            client_writer.close()
            return
        for writer in (client_writer, server_writer):
            sock = writer.get_extra_info("socket")
            if sock is not None:
                sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        # The client's first bytes left when its connection was open, one round trip after the
        # SYN; they reach the server half a round trip later.
        first_due = accepted + self.round_trip + self.half
        await asyncio.gather(
            self._pump(client_reader, server_writer, first_due, "up"),
            self._pump(server_reader, client_writer, 0.0, "down"),
            return_exceptions=True)
        for writer in (client_writer, server_writer):
            writer.close()

    async def _pump(self, reader, writer, not_before, direction):
        queue = asyncio.Queue()

        async def deliver():
            while True:
                due, data = await queue.get()
                wait = due - time.monotonic()
                if wait > 0:
                    await asyncio.sleep(wait)
                if data is None:
                    if writer.can_write_eof():
                        writer.write_eof()
                    return
                writer.write(data)
                await writer.drain()

        delivery = asyncio.ensure_future(deliver())
        try:
            while True:
                data = await reader.read(READ_SIZE)
                due = max(time.monotonic() + self.half, not_before)
                if not data:
                    queue.put_nowait((due, None))
                    break
                if direction == "up":
                    self.bytes_up += len(data)
                else:
                    self.bytes_down += len(data)
                queue.put_nowait((due, data))
            await delivery
        except OSError:
            delivery.cancel()
            writer.close()


class _Dns(asyncio.DatagramProtocol):
    """Answers A queries for the given names with one address, AAAA queries for them with no
    record, and refuses everything else; every answer leaves one round trip after its query."""

    def __init__(self, names, address, round_trip):
        self.names = {name.lower().rstrip(".") for name in names}
        self.address = socket.inet_aton(address)
        self.round_trip = round_trip
        self.queries = 0
        self.asked = []  # monotonic times of the queries answered
        self.transport = None

    def connection_made(self, transport):
        self.transport = transport

    def datagram_received(self, data, peer):
        answer = self.answer(data)
        if answer is not None:
            self.queries += 1
            self.asked.append(time.monotonic())
            asyncio.get_running_loop().call_later(self.round_trip, self._send, answer, peer)

    def _send(self, answer, peer):
        if self.transport is not None and not self.transport.is_closing():
            self.transport.sendto(answer, peer)

    def answer(self, query):
        """The reply to one query, or None for what is no DNS query at all. Bounded: a name is
        read label by label within the datagram, at most 255 bytes of it."""
        if len(query) < 12 or len(query) > 512:
            return None
        ident, flags, questions = struct.unpack(">HHH", query[:6])
        if flags & 0x8000 or questions != 1:
            return None
        labels, offset = [], 12
        while True:
            if offset >= len(query):
                return None
            length = query[offset]
            offset += 1
            if length == 0:
                break
            if length > 63 or offset + length > len(query) or offset > 12 + 255:
                return None
            labels.append(query[offset:offset + length].decode("ascii", "replace"))
            offset += length
        if offset + 4 > len(query):
            return None
        kind, klass = struct.unpack(">HH", query[offset:offset + 4])
        question = query[12:offset + 4]
        name = ".".join(labels).lower()
        known = name in self.names and klass == 1
        answers = b""
        if known and kind == 1:  # A
            answers = (struct.pack(">HHHIH", 0xC00C, 1, 1, 300, 4) + self.address)
        rcode = 0 if known else 5  # refused
        header = struct.pack(">HHHHHH", ident, 0x8180 | (flags & 0x0100) | rcode, 1,
                             1 if answers else 0, 0, 0)
        return header + question + answers


def _tool(name):
    return shutil.which(name) or f"/usr/sbin/{name}"


def _tc(*args):
    result = subprocess.run([_tool("tc"), *args], capture_output=True, text=True, timeout=10)
    if result.returncode != 0:
        raise RuntimeError(f"tc {' '.join(args)}: {result.stderr.strip() or result.returncode}")


def _set_mtu(mtu):
    subprocess.run([_tool("ip"), "link", "set", "lo", "mtu", str(mtu)], check=True, capture_output=True,
                   timeout=10)


class NetworkProfile:
    """with NetworkProfile(round_trip_ms, rate_mbit, hosts, folder) as network: ... While it lasts,
    the test hosts resolve (through a slow DNS server) to the delaying relay. shaping tells whether
    the bandwidth limit is in force, or why not."""

    def __init__(self, round_trip_ms, rate_mbit, hosts, folder):
        self.round_trip = round_trip_ms / 1000.0
        self.rate_mbit = rate_mbit
        self.hosts = list(hosts)
        self.folder = Path(folder)
        self.shaping = "off"
        self._loop = None
        self._thread = None
        self._hosts_text = None
        self.relay = _Relay(self.round_trip)
        self.dns = _Dns(self.hosts, RELAY_ADDRESS, self.round_trip)

    def __enter__(self):
        self.folder.mkdir(parents=True, exist_ok=True)
        self._loop = asyncio.new_event_loop()
        started = threading.Event()
        failure = []

        async def serve():
            try:
                self._server = await asyncio.start_server(self.relay.handle, RELAY_ADDRESS, PORT,
                                                          reuse_address=True)
                self._dns_transport, _ = await self._loop.create_datagram_endpoint(
                    lambda: self.dns, local_addr=(DNS_ADDRESS, 53))
            except OSError as error:
                failure.append(error)
            finally:
                started.set()

        def run():
            asyncio.set_event_loop(self._loop)
            self._loop.run_until_complete(serve())
            if not failure:
                self._loop.run_forever()

        self._thread = threading.Thread(target=run, daemon=True, name="network-profile")
        self._thread.start()
        started.wait(10)
        if failure:
            raise failure[0]
        self._point_names_at_dns()
        self._shape()
        return self

    def _point_names_at_dns(self):
        resolv = self.folder / "resolv.conf"
        resolv.write_text(f"nameserver {DNS_ADDRESS}\noptions timeout:5 attempts:1\n")
        if not getattr(NetworkProfile, "_resolv_mounted", False):
            _bind_mount(resolv, "/etc/resolv.conf")
            NetworkProfile._resolv_mounted = True
        else:
            Path("/etc/resolv.conf").write_text(resolv.read_text())
        hosts = Path("/etc/hosts")
        self._hosts_text = hosts.read_text()
        kept = [line for line in self._hosts_text.splitlines()
                if not any(name in line.split()[1:] for name in self.hosts)]
        # Written in place: /etc/hosts is a bind mount of the run's own file.
        hosts.write_text("\n".join(kept) + "\n")

    def _shape(self):
        if self.rate_mbit <= 0:
            self.shaping = "off (no rate asked)"
            return
        rate = f"{self.rate_mbit:g}mbit"
        try:
            _set_mtu(ETHERNET_MTU)
            _tc("qdisc", "add", "dev", "lo", "root", "handle", "1:", "htb", "default", "10")
            _tc("class", "add", "dev", "lo", "parent", "1:", "classid", "1:10", "htb", "rate",
                "100gbit", "quantum", "200000")
            for classid, handle, match in (("1:20", "20:", "src"), ("1:30", "30:", "dst")):
                # htb only classifies here (the class is far faster than the bucket below it).
                _tc("class", "add", "dev", "lo", "parent", "1:", "classid", classid, "htb",
                    "rate", "100gbit", "quantum", "200000")
                _tc("qdisc", "add", "dev", "lo", "parent", classid, "handle", handle, "tbf",
                    "rate", rate, "burst", str(SHAPER_BURST_BYTES), "limit",
                    str(SHAPER_LIMIT_BYTES))
                _tc("filter", "add", "dev", "lo", "parent", "1:", "protocol", "ip", "prio", "1",
                    "u32", "match", "ip", match, f"{RELAY_ADDRESS}/32", "flowid", classid)
            self.shaping = f"tbf {rate} each way"
        except (RuntimeError, OSError, subprocess.SubprocessError) as error:
            self._unshape()
            self.shaping = f"not limited: {error}"

    def _unshape(self):
        subprocess.run([_tool("tc"), "qdisc", "del", "dev", "lo", "root"], capture_output=True,
                       timeout=10)
        try:
            _set_mtu(LOOPBACK_MTU)
        except (OSError, subprocess.SubprocessError):
            pass

    def __exit__(self, *_):
        if self._hosts_text is not None:
            Path("/etc/hosts").write_text(self._hosts_text)
        if self.shaping.startswith("tbf"):
            self._unshape()

        async def close():
            self._server.close()
            self._dns_transport.close()

        if self._loop is not None:
            future = asyncio.run_coroutine_threadsafe(close(), self._loop)
            try:
                future.result(10)
            finally:
                self._loop.call_soon_threadsafe(self._loop.stop)
                self._thread.join(10)
        return False

    def first_events(self, since):
        """Seconds from since to the first DNS query and to the first connection after it, and
        forgets what came before: when a run's program first asked for the game host, and when
        it first connected."""
        def first(times):
            later = [t - since for t in times if t >= since]
            return min(later) if later else None

        figures = {"exec_to_dns_query_s": first(self.dns.asked),
                   "exec_to_connection_s": first(self.relay.accepted)}
        self.dns.asked.clear()
        self.relay.accepted.clear()
        return figures

    def describe(self):
        return (f"{self.round_trip * 1000:g} ms round trip (a delaying relay, DNS one round trip),"
                f" bandwidth {self.shaping}")
