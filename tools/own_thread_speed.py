#!/usr/bin/env python3
"""Speed of the engine's own thread beside its helpers: UCI `go nodes N`
counts the own thread's nodes only, so the time to answer it on a few
positions (each after ucinewgame) is the own thread's speed with the given
number of threads. Strong style, 64 MB.

Usage: own_thread_speed.py BINARY [--threads 1,4] [--nodes 2000000] [--rounds 1]
"""
import argparse
import subprocess
import time

POSITIONS = [
    "startpos",
    "fen r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "fen r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2N1PN2/PP2BPPP/R1BQ1RK1 w - - 0 8",
    "fen 8/5pk1/6p1/3R4/r6P/6P1/5PK1/8 w - - 0 40",
]


def run(binary, threads, nodes):
    p = subprocess.Popen([binary, "--uci"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True, bufsize=1)

    def send(line):
        p.stdin.write(line + "\n")
        p.stdin.flush()

    def wait(prefix):
        last_info = ""
        for line in p.stdout:
            if line.startswith("info") and " nodes " in line:
                last_info = line
            if line.startswith(prefix):
                return last_info
        raise SystemExit("engine ended")

    send("uci")
    wait("uciok")
    for o in ("Style value strong", "Threads value %d" % threads, "Hash value 64"):
        send("setoption name " + o)
    send("isready")
    wait("readyok")
    total = 0.0
    depths = []
    for pos in POSITIONS:
        send("ucinewgame")
        send("isready")
        wait("readyok")
        send("position " + pos)
        start = time.monotonic()
        send("go nodes %d" % nodes)
        info = wait("bestmove")
        total += time.monotonic() - start
        f = info.split()
        depths.append(f[f.index("depth") + 1] if "depth" in f else "?")
    send("quit")
    p.wait(timeout=30)
    return total, depths


def main():
    a = argparse.ArgumentParser()
    a.add_argument("binary")
    a.add_argument("--threads", default="1,4")
    a.add_argument("--nodes", type=int, default=2000000)
    a.add_argument("--rounds", type=int, default=1)
    args = a.parse_args()
    for r in range(args.rounds):
        for t in [int(x) for x in args.threads.split(",")]:
            secs, depths = run(args.binary, t, args.nodes)
            with open("/proc/loadavg") as f:
                load = f.read().split()[0]
            print("%d threads: %6.2f s for %d own-thread nodes x %d positions (depths %s), load %s"
                  % (t, secs, args.nodes, len(POSITIONS), " ".join(depths), load), flush=True)


if __name__ == "__main__":
    main()
