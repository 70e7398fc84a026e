#!/usr/bin/env python3
"""Measures how fast a searching engine answers: UCI isready (readyok) and
stop (bestmove) during go infinite, and xboard ping (pong) during analysis,
in the strong style with each thread count given. Prints the median and the
worst answer time in milliseconds per command and thread count.

Usage: response_times.py BINARY [--threads 1,4] [--rounds 20] [--search-ms 300]
"""
import argparse
import statistics
import subprocess
import time


class Engine:
    def __init__(self, binary, args):
        self.proc = subprocess.Popen([binary] + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1)

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def wait_for(self, prefix):
        """Milliseconds until a line starting with prefix arrives."""
        start = time.monotonic()
        for line in self.proc.stdout:
            if line.startswith(prefix):
                return (time.monotonic() - start) * 1000.0
        raise SystemExit("engine ended while waiting for " + prefix)

    def close(self):
        self.send("quit")
        self.proc.wait(timeout=30)


def uci_times(binary, threads, rounds, search_ms):
    e = Engine(binary, ["--uci"])
    e.send("uci")
    e.wait_for("uciok")
    for option in ("Style value strong", "Threads value %d" % threads, "Hash value 64"):
        e.send("setoption name " + option)
    e.send("isready")
    e.wait_for("readyok")
    ready, stop = [], []
    for r in range(rounds):
        e.send("position startpos moves e2e4 e7e5 g1f3" if r % 2 else "position startpos")
        e.send("go infinite")
        time.sleep(search_ms / 1000.0)
        e.send("isready")
        ready.append(e.wait_for("readyok"))
        time.sleep(search_ms / 1000.0)
        e.send("stop")
        stop.append(e.wait_for("bestmove"))
    e.close()
    return ready, stop


def xboard_times(binary, threads, rounds, search_ms):
    e = Engine(binary, ["--style", "strong"])
    e.send("xboard")
    e.send("protover 2")
    e.wait_for("feature colors")
    e.send("cores %d" % threads)
    e.send("memory 64")
    e.send("post")
    pong = []
    for r in range(rounds):
        e.send("force")
        e.send("new")
        e.send("force")
        e.send("analyze")
        time.sleep(search_ms / 1000.0)
        e.send("ping %d" % r)
        pong.append(e.wait_for("pong %d" % r))
        e.send("exit")
    e.close()
    return pong


def show(name, threads, values):
    print("%-8s %2d threads: median %6.2f ms, worst %6.2f ms (%d answers)"
          % (name, threads, statistics.median(values), max(values), len(values)))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("binary")
    p.add_argument("--threads", default="1,4")
    p.add_argument("--rounds", type=int, default=20)
    p.add_argument("--search-ms", type=int, default=300)
    a = p.parse_args()
    for t in [int(x) for x in a.threads.split(",")]:
        ready, stop = uci_times(a.binary, t, a.rounds, a.search_ms)
        pong = xboard_times(a.binary, t, a.rounds, a.search_ms)
        show("isready", t, ready)
        show("stop", t, stop)
        show("ping", t, pong)


if __name__ == "__main__":
    main()
