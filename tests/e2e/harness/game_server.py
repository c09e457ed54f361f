"""The local HTTPS test game server: serves tests/e2e/pages/ for the test hosts and records what
the pages report back through POST /report. It listens on 443 and on 8443: the game host on the
second port is another origin that is still the game's site (the navigation policy looks at the
scheme and host only), which is how a page gets a cross-origin frame the client lets load."""

import json
import mimetypes
import ssl
import threading
import time
from dataclasses import dataclass, field
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from urllib.parse import urlsplit

from .procs import DEFAULT_TIMEOUT, WaitTimeout

CONTENT_TYPES = {".html": "text/html; charset=utf-8", ".php": "text/html; charset=utf-8",
                 ".js": "text/javascript; charset=utf-8", ".css": "text/css; charset=utf-8"}


@dataclass
class Report:
    key: str
    value: object
    host: str  # the host name of the Host header
    port: int  # the port the report came in on: with host, which origin reported
    page: str  # the reporting document's address, as the page gave it
    cookie: str  # the Cookie header sent with the report
    at: float = field(default_factory=time.monotonic)


@dataclass
class Request:
    method: str
    host: str
    port: int
    target: str  # path and query, as sent
    headers: dict

    @property
    def path(self):
        return urlsplit(self.target).path


class Gate:
    """Holds back the answers of the routes it is given to until the test opens it; the request
    is recorded when it arrives, so a test can see it waiting. A gate left shut opens by itself
    when the test ends (GameServer.reset) or after timeout seconds."""

    def __init__(self, timeout=DEFAULT_TIMEOUT):
        self._open = threading.Event()
        self.timeout = timeout
        self.abandoned = False  # opened because the test ended: nobody waits for the answer

    def open(self):
        self._open.set()

    def abandon(self):
        self.abandoned = True
        self._open.set()

    def wait(self):
        self._open.wait(self.timeout)


@dataclass
class Route:
    status: int = 200
    page: str | None = None  # a file of the pages folder
    body: bytes = b""
    content_type: str = "text/html; charset=utf-8"
    headers: tuple = ()
    drop: bool = False  # close the connection without an answer, as a server gone away would
    gate: Gate | None = None  # answer only once the gate is open
    # (bytes, gate): send the headers and that many bytes of the body, then end the connection
    # once the gate opens, as a transfer cut off halfway would
    cut: tuple | None = None
    # takes the connection over instead of answering (a WebSocket's handshake and frames): called
    # with the request's handler, whose rfile, wfile and headers it may use until it returns
    upgrade: object = None


class GameServer:
    def __init__(self, pages_dir, certfile, keyfile, ports=(443, 8443)):
        self.pages_dir = Path(pages_dir).resolve()
        self._context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self._context.load_cert_chain(certfile, keyfile)
        self._lock = threading.Condition()
        self._reports = []
        self._requests = []
        self._routes = {}
        self._once = {}  # (host, path): answers for the next requests only, in order
        self._gates = []
        self.errors = []
        self._servers = [_TlsHttpServer(("127.0.0.1", port), _Handler, self, self._context)
                         for port in ports]
        self._threads = [threading.Thread(target=server.serve_forever, daemon=True,
                                          name=f"game-server-{server.server_address[1]}")
                         for server in self._servers]

    def start(self):
        for thread in self._threads:
            thread.start()

    def go_down(self):
        """Stops listening on 443 for the rest of the test: the game host refuses connections,
        as a server that is down does. Port 8443 stays up."""
        server, thread = self._servers[0], self._threads[0]
        if server.server_address[1] != 443 or not thread.is_alive():
            return
        server.shutdown()
        server.server_close()
        thread.join(timeout=10)

    def come_up(self, certfile=None, keyfile=None):
        """Listens on 443 again; with certfile and keyfile, behind that certificate instead of
        the test CA's (a handshake that fails is recorded in errors, no request is)."""
        self.go_down()
        context = self._context
        if certfile is not None:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(certfile, keyfile)
        server = _TlsHttpServer(("127.0.0.1", 443), _Handler, self, context)
        thread = threading.Thread(target=server.serve_forever, daemon=True, name="game-server-443")
        self._servers[0], self._threads[0] = server, thread
        thread.start()

    def handshake_failures(self):
        with self._lock:
            return [e for e in self.errors if e.startswith("TLS handshake")]

    def stop(self):
        for server in self._servers:
            server.shutdown()
            server.server_close()
        for thread in self._threads:
            thread.join(timeout=10)

    def reset(self):
        """Forgets the reports, requests and routes of the previous test."""
        with self._lock:
            self._reports.clear()
            self._requests.clear()
            self._routes.clear()
            self._once.clear()
            for gate in self._gates:
                gate.abandon()
            self._gates.clear()
            self.errors.clear()
        if not self._threads[0].is_alive() or self._servers[0].context is not self._context:
            self.come_up()

    def route(self, path, *, host=None, page=None, body=b"", status=200,
              content_type="text/html; charset=utf-8", headers=(), drop=False, gate=None,
              once=False, cut=None, upgrade=None):
        """Answers path (on one host, or on every host) with a page file or a fixed body for the
        rest of the current test. headers: (name, value) pairs added to the response; drop: close
        the connection instead of answering; gate: a Gate that holds the answer back until it is
        opened. once: for the next request of path only; such answers are used in the order they
        were given, before the standing route of the path. cut: (count, gate), the answer stops
        after count bytes of its body and the connection ends when the gate opens. upgrade: a
        function that takes the connection over (see Route.upgrade)."""
        if isinstance(body, str):
            body = body.encode()
        answer = Route(status, page, body, content_type, tuple(headers), drop, gate, cut, upgrade)
        with self._lock:
            for held in (gate, cut[1] if cut else None):
                if held is not None and held not in self._gates:
                    self._gates.append(held)
            if once:
                self._once.setdefault((host, path), []).append(answer)
            else:
                self._routes[(host, path)] = answer

    def route_case(self, case):
        """Routes /case.js, which the scenario pages load before their own script: it sets
        window.e2eCase to case (any JSON value), what this test wants the page to do."""
        self.route("/case.js", body=f"window.e2eCase = {json.dumps(case)};\n",
                   content_type="text/javascript; charset=utf-8")

    def reports(self, key=None):
        with self._lock:
            return [r for r in self._reports if key is None or r.key == key]

    def wait_for_reports(self, key, count=1, timeout=DEFAULT_TIMEOUT, where=None):
        """Waits until count reports named key (and satisfying where(report), if given) arrived;
        returns them all."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                found = [r for r in self._reports
                         if r.key == key and (where is None or where(r))]
                if len(found) >= count:
                    return found
                left = deadline - time.monotonic()
                if left <= 0:
                    seen = sorted({r.key for r in self._reports})
                    raise WaitTimeout(
                        f"timed out after {timeout:g} s waiting for {count} report(s) '{key}';"
                        f" got {len(found)}; keys reported so far: {seen}")
                self._lock.wait(left)

    def wait_for_report(self, key, timeout=DEFAULT_TIMEOUT, where=None):
        """The value of the first report named key (satisfying where, if given)."""
        return self.wait_for_reports(key, 1, timeout, where)[0].value

    def requests(self, path=None):
        with self._lock:
            return [r for r in self._requests if path is None or r.path == path]

    def wait_for_requests(self, path, count=1, timeout=DEFAULT_TIMEOUT):
        """Waits until count requests for path arrived (answered or not); returns them all."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                found = [r for r in self._requests if r.path == path]
                if len(found) >= count:
                    return found
                left = deadline - time.monotonic()
                if left <= 0:
                    raise WaitTimeout(f"timed out after {timeout:g} s waiting for {count}"
                                      f" request(s) for {path}; got {len(found)}")
                self._lock.wait(left)

    # Called from the handler threads.

    def _record_request(self, request):
        with self._lock:
            self._requests.append(request)
            self._lock.notify_all()

    def _record_report(self, report):
        with self._lock:
            self._reports.append(report)
            self._lock.notify_all()

    def _log_error(self, text):
        with self._lock:
            self.errors.append(text)

    def _route_for(self, host, path):
        with self._lock:
            for key in ((host, path), (None, path)):
                if self._once.get(key):
                    return self._once[key].pop(0)
            return self._routes.get((host, path)) or self._routes.get((None, path))

    def _static(self, path):
        """The default answer for a path: a file of the pages folder (/launcher.php included)."""
        relative = path.lstrip("/") or "index.html"
        file = (self.pages_dir / relative).resolve()
        if self.pages_dir not in file.parents or not file.is_file():
            return Route(status=404, body=b"not found\n", content_type="text/plain")
        return Route(page=relative, content_type=_content_type(file))


def _content_type(file):
    return CONTENT_TYPES.get(file.suffix) or mimetypes.guess_type(file.name)[0] or \
        "application/octet-stream"


class _TlsHttpServer(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, handler, owner, context):
        self.owner = owner
        self.context = context
        super().__init__(address, handler)

    def finish_request(self, request, client_address):
        # The handshake happens here, on the connection's own thread, so that a client that
        # stalls in it cannot hold up the accepting loop.
        request.settimeout(DEFAULT_TIMEOUT)
        try:
            connection = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError) as error:
            self.owner._log_error(f"TLS handshake with {client_address}: {error}")
            return
        try:
            self.RequestHandlerClass(connection, client_address, self)
        finally:
            connection.close()


class _Handler(BaseHTTPRequestHandler):
    # Keep-alive: one connection carries request after request, as a real game server's does.
    protocol_version = "HTTP/1.1"
    # Headers and body are two writes; without TCP_NODELAY the second could wait for the
    # client's delayed acknowledgement of the first.
    disable_nagle_algorithm = True
    server_version = "OrvaneTestGame/1"

    @property
    def owner(self):
        return self.server.owner

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass

    def log_error(self, format, *args):  # noqa: A002
        self.owner._log_error(format % args)

    def _host(self):
        return (self.headers.get("Host") or "").split(":")[0].lower()

    def _port(self):
        return self.server.server_address[1]

    def _record(self):
        self.owner._record_request(Request(self.command, self._host(), self._port(), self.path,
                                           dict(self.headers.items())))

    def do_GET(self):
        self._record()
        path = urlsplit(self.path).path
        route = self.owner._route_for(self._host(), path) or self.owner._static(path)
        if route.gate is not None:
            route.gate.wait()
        if route.drop or (route.gate is not None and route.gate.abandoned):
            # No status line, no headers: the client sees the connection end under its request.
            self.close_connection = True
            return
        if route.upgrade is not None:
            self.close_connection = True
            route.upgrade(self)
            return
        body = route.body
        if route.page is not None:
            body = (self.owner.pages_dir / route.page).read_bytes()
        if route.cut is not None:
            count, gate = route.cut
            self._answer(route.status, body, route.content_type, route.headers, send=count)
            self.wfile.flush()
            gate.wait()
            self.close_connection = True
            return
        self._answer(route.status, body, route.content_type, route.headers)

    def do_POST(self):
        self._record()
        length = int(self.headers.get("Content-Length") or 0)
        data = self.rfile.read(length)
        if urlsplit(self.path).path != "/report":
            self._answer(404, b"not found\n", "text/plain")
            return
        try:
            message = json.loads(data)
            report = Report(str(message["key"]), message.get("value"), self._host(), self._port(),
                            str(message.get("page", "")), self.headers.get("Cookie") or "")
        except (ValueError, KeyError, TypeError) as error:
            self.owner._log_error(f"bad report {data[:200]!r}: {error}")
            self._answer(400, b"bad report\n", "text/plain")
            return
        self.owner._record_report(report)
        self._answer(204, b"", "text/plain")

    def _answer(self, status, body, content_type, headers=(), send=None):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        # Nothing may come from the engine's cache: a restarted client must ask again, with its
        # cookies, for every page. A route may say otherwise (no-store also keeps a page out of
        # the engine's page cache).
        if not any(name.lower() == "cache-control" for name, _ in headers):
            self.send_header("Cache-Control", "no-store")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body if send is None else body[:send])
