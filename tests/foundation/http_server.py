#!/usr/bin/env python3
"""Loopback HTTP server for the HTTP client tests.

  http_server.py start PORTFILE   starts the server in the background on 127.0.0.1 with an
                                  ephemeral port and returns once PORTFILE holds "PORT PID"
  http_server.py stop PORTFILE    stops that server and removes PORTFILE
  http_server.py serve PORTFILE   runs the server in the foreground (what start runs)

The server ends by itself after MAX_LIFETIME seconds, so an interrupted test run leaves
nothing behind for long.

Endpoints (N: a byte count):
  /bytes/N            200, Content-Length, N pattern bytes
  /nolength/N         200, no Content-Length, N pattern bytes, then the connection closes
  /chunked/N          200, chunked transfer coding, N pattern bytes
  /empty              200, Content-Length 0
  /status/CODE        that status with a short text body
  /redirect           302 to /bytes/100
  /slow               200, a large Content-Length, 1000 bytes every 50 ms until the client
                      goes away
  /stall              200, a large Content-Length, 1000 bytes, then nothing
  /touch?id=X         200 when the User-Agent is "PixelnestAgent", else 403; counted per id
  /touch-stats?id=X   "hits=N agent=A" for that id
  /echo-header/NAME   the value of request header NAME
  /echo-path/...      the request target as received
  /files/NAME         the file NAME of the folder "http_files" beside PORTFILE, 404 when none
  /truncated/NAME     that file's Content-Length, its first half, then the connection closes
  /declared/N         200, Content-Length N, 1000 pattern bytes, then the connection closes
"""

import http.server
import os
import signal
import subprocess
import sys
import threading
import time
import urllib.parse

MAX_LIFETIME = 1800
TOUCH_AGENT = "PixelnestAgent"

_touch_lock = threading.Lock()
_touch_hits = {}  # id -> (count, last agent)
_stopping = threading.Event()
_files_folder = ""  # "http_files" beside the port file, set by serve


def pattern(n, offset=0):
    return bytes(((i * 7 + i // 251) & 0xFF) for i in range(offset, offset + n))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def _send(self, code, body=b"", headers=(), length=True):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if body:
            self.wfile.write(body)

    def _drip(self, first_only):
        self.send_response(200)
        self.send_header("Content-Length", "10000000")
        self.end_headers()
        offset = 0
        deadline = time.time() + 120
        try:
            while time.time() < deadline and not _stopping.is_set():
                if offset == 0 or not first_only:
                    self.wfile.write(pattern(1000, offset))
                    self.wfile.flush()
                    offset += 1000
                time.sleep(0.05)
        except OSError:
            pass
        self.close_connection = True

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        parts = url.path.split("/")
        head = parts[1] if len(parts) > 1 else ""
        arg = "/".join(parts[2:])
        if head == "bytes":
            self._send(200, pattern(int(arg)))
        elif head == "nolength":
            self._send(200, pattern(int(arg)), length=False)
        elif head == "chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            data = pattern(int(arg))
            for i in range(0, len(data), 3000):
                piece = data[i:i + 3000]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
        elif head == "declared":
            self.send_response(200)
            self.send_header("Content-Length", arg)
            self.send_header("Connection", "close")
            self.close_connection = True
            self.end_headers()
            self.wfile.write(pattern(1000))
        elif head == "empty":
            self._send(200)
        elif head == "status":
            self._send(int(arg), b"status body")
        elif head == "redirect":
            self._send(302, headers=[("Location", "/bytes/100")])
        elif head == "slow":
            self._drip(first_only=False)
        elif head == "stall":
            self._drip(first_only=True)
        elif head == "touch":
            agent = self.headers.get("User-Agent", "")
            key = query.get("id", [""])[0]
            with _touch_lock:
                count, _ = _touch_hits.get(key, (0, ""))
                _touch_hits[key] = (count + 1, agent)
            self._send(200 if agent == TOUCH_AGENT else 403, b"touched")
        elif head == "touch-stats":
            key = query.get("id", [""])[0]
            with _touch_lock:
                count, agent = _touch_hits.get(key, (0, ""))
            self._send(200, ("hits=%d agent=%s" % (count, agent)).encode())
        elif head == "echo-header":
            self._send(200, self.headers.get(arg, "").encode("latin-1"))
        elif head == "echo-path":
            self._send(200, self.path.encode("latin-1"))
        elif head in ("files", "truncated"):
            name = os.path.basename(urllib.parse.unquote(arg))
            try:
                with open(os.path.join(_files_folder, name), "rb") as f:
                    body = f.read()
            except OSError:
                self._send(404, b"no such file")
                return
            if head == "files":
                self._send(200, body)
                return
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.close_connection = True
            self.end_headers()
            self.wfile.write(body[: len(body) // 2])
        else:
            self._send(404, b"unknown")


def serve(port_file):
    global _files_folder
    _files_folder = os.path.join(os.path.dirname(os.path.abspath(port_file)), "http_files")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True

    def stop(*_):
        _stopping.set()
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    timer = threading.Timer(MAX_LIFETIME, stop)
    timer.daemon = True
    timer.start()
    tmp = port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write("%d %d\n" % (server.server_address[1], os.getpid()))
    os.replace(tmp, port_file)
    try:
        server.serve_forever(poll_interval=0.2)
    finally:
        try:
            with open(port_file) as f:
                if int(f.read().split()[1]) == os.getpid():
                    os.remove(port_file)
        except (OSError, ValueError, IndexError):
            pass


def stop_server(port_file):
    try:
        with open(port_file) as f:
            pid = int(f.read().split()[1])
    except (OSError, ValueError, IndexError):
        return
    try:
        os.kill(pid, signal.SIGTERM)
    except OSError:
        pass
    for _ in range(50):
        try:
            os.kill(pid, 0)
        except OSError:
            break
        time.sleep(0.1)
    try:
        os.remove(port_file)
    except OSError:
        pass


def start(port_file):
    stop_server(port_file)
    os.makedirs(os.path.dirname(os.path.abspath(port_file)), exist_ok=True)
    subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve", port_file],
                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL, start_new_session=True, close_fds=True)
    for _ in range(100):
        if os.path.exists(port_file):
            return 0
        time.sleep(0.1)
    print("http_server: the server did not start", file=sys.stderr)
    return 1


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop", "serve"):
        print(__doc__, file=sys.stderr)
        return 2
    command, port_file = sys.argv[1], sys.argv[2]
    if command == "start":
        return start(port_file)
    if command == "stop":
        stop_server(port_file)
        return 0
    serve(port_file)
    return 0


if __name__ == "__main__":
    sys.exit(main())
