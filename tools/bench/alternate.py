#!/usr/bin/python3
"""Runs our side and a peer alternately, in one process pair, and prints comparable rows.

Our side is a bench program under wine64 serving its cases over standard input
(ServeCases in tools/bench/BenchTiming.h): started once, it runs one case per request
and answers with its time. The peer is work done in this Python process (Pillow,
libvips, libturbojpeg, libwebp or libarchive through ctypes) or, where no library call
exists, a tool's own figure. Every row warms both sides up once, then times them in
turns (ours, peer; peer, ours; ...) so that both meet the same load, and quotes the
median and the minimum of each side and their ratios. The load average is printed
with the figures: the machine may be shared.
"""
import os
import statistics
import subprocess
import sys
import time


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


class Ours:
    """A bench program under wine64 serving its cases (started by tools/wine-run.sh)."""

    def __init__(self, here, exe, args=()):
        env = dict(os.environ, PN_WINE_STDIN="1")
        self.proc = subprocess.Popen([os.path.join(here, "tools", "wine-run.sh"), exe] + list(args),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env,
                                     text=True, bufsize=1)

    def run(self, case):
        self.proc.stdin.write(case + "\n")
        self.proc.stdin.flush()
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise SystemExit("our bench program ended while running %s" % case)
            line = line.strip()
            if not line:
                continue
            try:
                return float(line)
            except ValueError:
                if line in ("error", "unknown"):
                    raise SystemExit("our side: %s %s" % (case, line))
                print(line)  # a note the program printed

    def close(self):
        try:
            self.proc.stdin.write("quit\n")
            self.proc.stdin.close()
        except BrokenPipeError:
            pass
        self.proc.wait()


def timed(op):
    """ms of one call of op; op may return its own figure in ms (a tool's own time)."""
    t0 = time.perf_counter()
    own = op()
    t = (time.perf_counter() - t0) * 1000.0
    return own if isinstance(own, float) else t


def alternate(ours, peer, runs):
    """Times ours() and peer() (each returns ms) in turns after one warm-up each."""
    ours()
    peer()
    a, b = [], []
    for i in range(runs):
        if i % 2 == 0:
            a.append(ours())
            b.append(peer())
        else:
            b.append(peer())
            a.append(ours())
    return a, b


def stats(times):
    return statistics.median(times), min(times)


class Table:
    """Rows of "what ours does / what the peer does / median and minimum of both"."""

    def __init__(self, title, runs):
        self.runs = runs
        print(title)
        print("both sides alternate in one process pair (ours under wine64, the peer native); "
              "%d timed runs each after one warm-up; load average %s (%d processors)"
              % (runs, load_average(), os.cpu_count()))
        self.fmt = "%-34s %9s %9s %9s %9s %7s %7s  %s"
        print(self.fmt % ("row", "ours med", "ours min", "peer med", "peer min", "ratio",
                          "(min)", "target"))

    def row(self, label, ours_what, peer_what, ours, peer, target="-"):
        om, on = stats(ours)
        pm, pn = stats(peer)
        print(self.fmt % (label, "%.2f" % om, "%.2f" % on, "%.2f" % pm, "%.2f" % pn,
                          "%.3f" % (om / pm), "%.3f" % (on / pn), target))
        print("    ours: %s" % ours_what)
        print("    peer: %s" % peer_what)
        sys.stdout.flush()

    def ours_only(self, label, ours_what, ours, target="-"):
        om, on = stats(ours)
        print(self.fmt % (label, "%.2f" % om, "%.2f" % on, "-", "-", "-", "-", target))
        print("    ours: %s" % ours_what)
        sys.stdout.flush()

    def end(self):
        print("load average at the end: %s" % load_average())
