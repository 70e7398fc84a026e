#!/usr/bin/env python3
"""Drives the engine through NAME.in as a UCI interface would and compares
what it answers with NAME.out.

Lines of NAME.in are sent one at a time, in a fresh empty directory. After
`uci` the driver waits for uciok, after `isready` for readyok, after a `go`
that ends by itself (not infinite, not ponder) and after `stop` and
`ponderhit` that end a running search for the bestmove, and after `quit` for
the engine to exit; other lines are sent straight on. The output from the
`id name` line on is compared line by line, with the numbers of `time` and
`nps` (which vary from run to run) replaced by T and N, and without the
current-move lines of a search that ran a second. An expected line
`info depth *` stands for any number of well-formed search lines, for the
searches whose depth depends on when stop arrives, a word `*` in an
expected line for any one word (the ponder move of such a search), and a
last word `**` for any number of further words (a search stopped by
the clock or by stop in the middle of a re-search, or on several threads,
may or may not have a ponder move). A line
`#wait TEXT` of NAME.in sends nothing: the driver waits for an answer that
starts with TEXT (to send isready or stop while a search is surely running);
`#ignore TEXT` leaves answers that start with TEXT out of the comparison
(the learning note, which a search prints only from a certain depth on).

Usage: run_uci_session.py BINARY SESSION_PREFIX WORK_DIR
"""
import os
import queue
import re
import shutil
import subprocess
import sys
import threading

INFO = re.compile(r"^info depth \d+ seldepth \d+( multipv \d+)? score (cp|mate) -?\d+( lowerbound| upperbound)?"
                  r" nodes \d+ nps \d+ hashfull \d+ time \d+( pv( \S+)+)?$")
# The root move a search is on, shown once it has run a second: whether a
# search shows any depends on the machine's speed, like its time.
CURRMOVE = re.compile(r"^info depth \d+ currmove \S+ currmovenumber \d+$")
# Seconds to wait for an answer; generous, because a sanitizer build on a
# loaded machine searches several times slower.
TIMEOUT = 120


def masked(line):
    line = re.sub(r"\btime \d+", "time T", line)
    return re.sub(r"\bnps \d+", "nps N", line)


def same_line(expected, actual):
    """Equal, word for word; an expected word "*" stands for any one word,
    a last expected word "**" for any number of words."""
    e, a = expected.split(" "), actual.split(" ")
    if e[-1] == "**":
        e = e[:-1]
        a = a[:len(e)] if len(a) >= len(e) else a
    return len(e) == len(a) and all(x == "*" or x == y for x, y in zip(e, a))


def main():
    binary, prefix, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    env = dict(os.environ)
    proc = subprocess.Popen([binary], cwd=work, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, bufsize=1, env=env)
    lines = queue.Queue()
    output = []

    def reader():
        for raw in proc.stdout:
            lines.put(raw.rstrip("\n"))
        lines.put(None)

    threading.Thread(target=reader, daemon=True).start()

    ended = []

    def wait_for(word):
        while not ended:
            try:
                line = lines.get(timeout=TIMEOUT)
            except queue.Empty:
                sys.exit("no %s within %d s" % (word, TIMEOUT))
            if line is None:
                ended.append(True)
                if word is None:
                    return
                sys.exit("engine ended while waiting for %s" % word)
            output.append(line)
            if word is not None and (line + " ").startswith(word + " "):
                return

    searching = False
    ignored = []
    for command in open(prefix + ".in").read().splitlines():
        if command.startswith("#wait "):
            wait_for(command[6:])
            continue
        if command.startswith("#ignore "):
            ignored.append(command[8:])
            continue
        proc.stdin.write(command + "\n")
        proc.stdin.flush()
        words = command.split()
        first = words[0] if words else ""
        if first == "uci":
            wait_for("uciok")
        elif first == "isready":
            wait_for("readyok")
        elif first == "go":
            if "infinite" in words or "ponder" in words:
                searching = True
            else:
                wait_for("bestmove")
        elif first in ("stop", "ponderhit") and searching:
            searching = False
            wait_for("bestmove")
        elif first == "quit":
            wait_for(None)
    if not ended:
        proc.stdin.close()
        wait_for(None)
    status = proc.wait(timeout=TIMEOUT)
    errors = proc.stderr.read()
    if "runtime error:" in errors or status != 0:
        sys.exit("engine status %d\n%s" % (status, errors))

    start = next((i for i, l in enumerate(output) if l.startswith("id name")), len(output))
    actual = [masked(l) for l in output[start:]
              if not any(l.startswith(i) for i in ignored) and not CURRMOVE.match(l)]
    if not os.path.exists(prefix + ".out"):
        sys.exit("no %s.out; the engine answered:\n%s" % (prefix, "\n".join(actual)))
    expected = open(prefix + ".out").read().splitlines()
    a = e = 0
    while e < len(expected) or a < len(actual):
        if e < len(expected) and expected[e] == "info depth *":
            while a < len(actual) and actual[a].startswith("info depth"):
                if not INFO.match(actual[a].replace("time T", "time 0").replace("nps N", "nps 0")):
                    break
                a += 1
            e += 1
            continue
        if e >= len(expected) or a >= len(actual) or not same_line(expected[e], actual[a]):
            sys.stdout.write("first difference at expected line %d:\n  expected: %s\n  actual:   %s\n"
                             % (e + 1, expected[e] if e < len(expected) else "(end)",
                                actual[a] if a < len(actual) else "(end)"))
            sys.stdout.write("actual output:\n" + "\n".join(actual) + "\n")
            sys.exit(1)
        a += 1
        e += 1


if __name__ == "__main__":
    main()
