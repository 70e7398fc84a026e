#!/usr/bin/env python3
"""Hostile input through the real binary: every front end (console, xboard,
UCI), the files it reads at start-up (torva.rc, learn files, books) and the
command line, each case in a scratch folder of its own with a time limit.

A case fails when the engine does not end by itself once its input is used
up (a hang), exits with a status other than the one expected, or writes a
sanitizer report. Run it on a sanitizer build to catch what a release build
survives by luck:

    tools/hostile_input.py BUILD/torva [--jobs 2] [--only WORD] [--keep DIR]

Prints one line per failing case and a count; exit status 1 when any failed.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

BIG = "99999999999999999999999999999999"
NUMBERS = ["0", "-1", "-99999999", BIG, "-" + BIG, "2147483648", "-2147483649",
           "9223372036854775808", "1e9", "0x10", "nan", "", "1:99:99", "::", "1/2"]

# FENs an interface might send: impossible, malformed or in the wrong variant.
FENS = [
    "",
    "8/8/8/8/8/8/8/8 w - - 0 1",                                    # no kings
    "KKKKKKKK/kkkkkkkk/8/8/8/8/8/8 w - - 0 1",                      # many kings
    "k7/8/8/8/8/8/8/KK6 w - - 0 1",
    "Pk6/8/8/8/8/8/8/K6p w - - 0 1",                                 # pawns on the back ranks
    "pppppppp/pppppppp/pppppppp/pppppppp/pppppppp/pppppppp/pppppppp/k6K w - - 0 1",
    "QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQk/K7 w - - 0 1",
    "4k3/8/8/8/8/8/8/4K2R w - - 0 1 extra words here",
    "4k2r/8/8/8/8/8/8/4R1K1 w KQkq - 0 1",                          # castling without rooks
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkqKQkqKQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1",
    "4k3/8/8/8/8/8/8/4K3 w - e3 0 1",                               # impossible en passant
    "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
    "4k3/8/8/3pP3/8/8/8/4K3 b - d6 0 1",
    "4k3/8/8/8/8/8/8/4K3 w - z9 0 1",
    "4k3/8/8/8/8/8/8/4K3 w - e33 0 1",
    "4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1",                              # side not to move in check
    "4k3/8/8/8/8/8/8/4K2R w K - -5 -7",
    "4k3/8/8/8/8/8/8/4K3 w - - 99999999999 99999999999",
    "4k3/8/8/8/8/8/8/4K3 x - - 0 1",
    "4k3/8/8/8/8/8/8/4K3",
    "9/8/8/8/8/8/8/8 w - - 0 1",
    "4k3/8/8/8/8/8/8/4K3/8/8 w - - 0 1",
    "4k3/8/8/8/8/8/8 w - - 0 1",
    "4k3/8/8/8/8/8/8/4K4 w - - 0 1",
    "4k3/8/8/8/8/8/8/4K3[QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQqqqqqqqq] w - - 0 1",
    "4k3/8/8/8/8/8/8/4K3[Kk] w - - 0 1",                            # kings in hand
    "4k3/8/8/8/8/8/8/4K3[xyz] w - - 0 1",
    "4k3/8/8/8/8/8/8/4K3[ w - - 0 1",
    "4k3/8/8/8/8/8/8/4K3/PPPPPPPPPPPPPPPP w - - 0 1",               # crazyhouse hand as a 9th rank
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN~R w KQkq - 0 1",
    "~~~~~~~~/8/8/8/8/8/8/4K2k w - - 0 1",
    "4k3/8/8/8/8/8/8/4K3 w - - 0 1\x00rest",
    "4k3/8/8/8/8/8/8/4K3 w - - 0 1 \xff\xfe\xc3\x28",
    "8" * 300,
    "/" * 300,
]

VARIANTS = ["normal", "crazyhouse", "bughouse", "suicide", "giveaway", "losers"]


def long_line(n, c="a"):
    return c * n


def xb(*lines):
    """An xboard session: the handshake, the lines, then quit."""
    return "\n".join(("xboard", "protover 2") + lines + ("quit",)) + "\n"


def console(*lines):
    return "\n".join(lines + ("quit",)) + "\n"


def uci(*lines):
    return "\n".join(("uci",) + lines + ("isready", "quit")) + "\n"


def cases():
    """(name, args, stdin bytes or str, files, expected status)"""
    out = []

    def add(name, text, args=(), files=None, status=0):
        out.append((name, list(args), text, files or {}, status))

    # Lines the front ends read: very long, NUL bytes, invalid UTF-8, control bytes.
    for front, wrap in (("console", console), ("xboard", xb), ("uci", uci)):
        add(front + " long line", wrap(long_line(1 << 20)))
        add(front + " long move", wrap("e2e4" * 50000))
        add(front + " long word lines", wrap(*(long_line(300, c) for c in "abcdefgh")))
        add(front + " NUL bytes", wrap("e2e4\x00e7e5", "\x00\x00\x00", "d\x00"))
        add(front + " bad UTF-8", wrap("\xff\xfe\xfd", "\xc3\x28 e2e4", "\xed\xa0\x80"))
        add(front + " control bytes", wrap("\x1b[2J", "\r\r\r", "\t\t", "\x7f\x08"))
        add(front + " no final newline", wrap().rstrip("\n") + "\ne2e4")
        add(front + " blank lines", wrap(*([""] * 1000)))
        add(front + " CRLF", wrap().replace("\n", "\r\n"))
    add("stdin closed at once", "")
    add("stdin only a NUL", "\x00")

    # Numbers for the clock and the resources.
    for cmd in ("time", "otim", "st", "sd", "memory", "cores", "rating", "ping", "perft"):
        for n in NUMBERS:
            add("xboard %s %r" % (cmd, n), xb("%s %s" % (cmd, n), "force"))
    # (A console search is never cut short by input: a huge st at the console
    # is a long think on purpose, so the searches here run in xboard mode.)
    for cmd in ("time", "otim", "st", "sd", "memory", "cores"):
        add("xboard %s huge then go" % cmd, xb("st 1", "%s %s" % (cmd, BIG), "go", "new"))
    for a in NUMBERS[:8]:
        for b in ("0", BIG, "-5", "1:" + BIG, BIG + ":1", "0:-1"):
            add("level %s %s" % (a, b), xb("level %s %s %s" % (a, b, a), "force", "time 100", "otim 100"))
    add("level missing fields", xb("level", "level 1", "level 1 2", "level x y z", "level 40 5:00 0 junk"))
    add("level then search", xb("level 0 0 0", "time 1", "otim 1", "go", "force"))
    add("level huge then search", xb("level 0 " + BIG + " " + BIG, "time " + BIG, "go", "force"))
    add("negative clock search", xb("level 40 5 0", "time -500", "otim -500", "go", "force"))
    add("st huge then move", xb("st " + BIG, "e2e4", "force"))

    # setboard and UCI position with impossible positions, in every variant.
    for v in VARIANTS:
        lines = ["variant " + v] + ["setboard " + f for f in FENS] + ["d", "go", "force", "undo", "remove"]
        add("xboard setboard %s" % v, xb("st 1", *lines))
        add("console setboard %s" % v, console("st 1", *lines))
        ulines = ["setoption name UCI_Variant value " + v] + \
                 ["position fen " + f for f in FENS] + ["position fen " + f + " moves e2e4 e1g1 P@e4"
                                                        for f in FENS[:12]] + ["go depth 2"]
        add("uci position %s" % v, uci(*ulines))
    add("uci position malformed",
        uci("position", "position startpos moves", "position startpos moves e2e4 e2e4",
            "position startpos moves " + " ".join(["g1f3", "g8f6", "f3g1", "f6g8"] * 300),
            "position fen", "position moves e2e4", "position startpos junk e2e4",
            "position startpos moves P@e4 e7e9 a1a1 0000 (none) e1g1 e8c8q",
            "go depth 1"))

    # Moves in the wrong variant and the odd move texts.
    odd_moves = ["P@e4", "N@f3", "K@e4", "P@e1", "e7e8k", "e7e8K", "e2e4q", "e1g1", "O-O", "O-O-O",
                 "0-0", "e2e2", "a1a1", "z9z9", "@@@@", "P@", "@e4", "e2", "e2e4e5", "Qxf7#",
                 "exd6e.p.", "e8=Q", "Kxe8", "--", "0000", "(none)", "null"]
    for v in VARIANTS:
        add("xboard odd moves %s" % v, xb("variant " + v, "force", *odd_moves))
        add("console odd moves %s" % v, console("variant " + v, "force", *odd_moves))
        add("uci odd moves %s" % v, uci("setoption name UCI_Variant value " + v,
                                        *("position startpos moves " + m for m in odd_moves),
                                        "go depth 1"))

    # holding lines in every variant.
    holdings = ["holding", "holding [", "holding []", "holding [] []", "holding [QQQQQQQQQQQQQQQQ] [qqqqqqqqq]",
                "holding [KKK] [kkk]", "holding [xyz] [123]", "holding [P] [p] extra",
                "holding [" + "Q" * 5000 + "] []", "holding ]["]
    for v in VARIANTS:
        add("holding %s" % v, xb("variant " + v, "force", *holdings, "P@e4", "go", "force"))

    # edit mode garbage.
    edit = ["edit", "#", "Ke1", "Ke8", "Kz9", "K", "Qe", "Xe4", "Pe1", "Pe8", "ke4", "c", "Ke5", "Pa1", "Pa8",
            "xe4", "Q" * 300, "\x00e4", ".", "edit", "c", "c", "#", ".", "go", "force", "edit", "."]
    for v in VARIANTS:
        add("edit %s" % v, xb("variant " + v, "st 1", *edit))
        add("console edit %s" % v, console("variant " + v, "st 1", *edit, "d"))
    add("edit never left", xb("edit", "Ke1", "Kd8", "e2e4", "go"))

    # UCI options and go numbers.
    opts = ["Hash", "Threads", "MultiPV", "Style", "UCI_Variant", "Ponder", "Clear Hash", "NoSuchOption", ""]
    vals = NUMBERS + ["true", "false", "strong", "classic", "x" * 1000]
    for o in opts:
        lines = ["setoption name %s value %s" % (o, v) for v in vals]
        lines += ["setoption name %s" % o, "setoption name %s value" % o, "setoption %s" % o]
        add("uci setoption %s" % (o or "(empty)"), uci(*lines, "position startpos", "go depth 2"))
    for w in ("wtime", "btime", "winc", "binc", "movestogo", "movetime", "depth", "nodes", "mate"):
        add("uci go %s" % w, uci("position startpos", *("go %s %s" % (w, n) for n in NUMBERS
                                                        if not (w in ("depth", "nodes", "mate", "movetime")
                                                                and n in (BIG, "9223372036854775808")))))
    add("uci go huge depth then stop", uci("position startpos", "go depth " + BIG, "stop"))
    add("uci go infinite then eof", "uci\nposition startpos\ngo infinite\n")
    add("uci go ponder then eof", "uci\nposition startpos\ngo ponder wtime 1000 btime 1000\n")
    add("uci stop ponderhit out of turn", uci("stop", "ponderhit", "ponderhit", "stop", "go movetime 1",
                                              "ponderhit"))
    add("uci searchmoves junk", uci("position startpos", "go depth 2 searchmoves e2e5 a1a1 e2e4 e2e4",
                                    "go depth 2 searchmoves", "go searchmoves depth 2"))
    add("uci MultiPV huge", uci("setoption name MultiPV value 500", "position startpos", "go depth 3"))
    add("uci MultiPV in a mate", uci("setoption name MultiPV value 50",
                                     "position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go depth 3"))

    # xboard search commands out of order.
    add("xboard go in a mate", xb("setboard 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "go", "force"))
    add("xboard go in a stalemate", xb("setboard 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go", "force"))
    add("xboard analyze garbage", xb("analyze", "e2e4", "undo", "undo", "undo", "setboard 8/8/8/8/8/8/8/8 w - -",
                                     "exit", "exit", "analyze", "new", "exit"))
    add("xboard undo on empty", xb("undo", "remove", "undo 99999", "remove " + BIG))
    add("xboard result junk", xb("result", "result 1-0", "result junk {x", "result 1/2-1/2 {" + "x" * 5000))
    add("xboard ptell outside bughouse", xb(*("ptell " + t for t in ("", "+" * 5000, "x", "sit", "---q"))))
    add("xboard partner long", xb("variant bughouse", "partner " + "a" * 5000, "partner", "partner \x00"))
    add("console prove junk", console("prove", "prove " + BIG, "prove -1", "proof x"))
    add("console perft garbage", console("perft", "perft -1", "perft " + BIG, "perft x"))
    add("console test missing file", console("test", "test nosuchfile.epd", "test " + "a" * 5000))
    # book asks for a PGN file by name and exits with status 1 when there is none.
    add("console book commands", console("book", "book add nosuch.pgn", "book " + "x" * 5000), status=1)

    # Files: torva.rc with bad values, corrupt learn files and books.
    rc_bad = [
        "", "\x00\x00\x00", "\xff\xfe garbage\n", "hash " + BIG + "\n", "hash -1\n",
        "\n".join("%s %s" % (k, v) for k in ("hash", "qhash", "ecache", "memory", "cores", "level", "st",
                                             "book", "learn", "resign", "threads", "style")
                  for v in ("-1", "0", BIG, "x", "")) + "\n",
        "a" * 100000 + "\n",
        "=\n" * 1000,
    ]
    for i, rc in enumerate(rc_bad):
        add("torva.rc bad %d" % i, xb("st 1", "go", "force"), files={"torva.rc": rc})
    learn_bad = [b"", b"\x00", b"\xff" * 7, b"\x01" * 100, os.urandom(4096), b"\x00" * 4096 + b"\x01"]
    for name in ("standard.lrn", "bug.lrn", "suicide.lrn"):
        for i, data in enumerate(learn_bad):
            add("%s corrupt %d" % (name, i), xb("st 1", "go", "force", "new", "variant crazyhouse", "go",
                                                   "force", "new", "variant suicide", "go", "force"),
                files={name: data})
    book_bad = [b"", b"\x00", b"x" * 3, os.urandom(1000), b"\xff" * 4096, b"\x00" * 4096]
    for name in ("nbook.bin", "sbook.bin", "lbook.bin", "normal.opn", "bug.opn", "suicide.opn", "losers.opn"):
        for i, data in enumerate(book_bad):
            add("%s corrupt %d" % (name, i), xb("st 1", "go", "force", "new", "variant crazyhouse", "go",
                                                   "force", "new", "variant suicide", "go", "force",
                                                   "new", "variant losers", "go", "force"),
                files={name: data})

    # The command line.
    for args in (["--style", "strong"], ["--uci", "--uci"], ["--proof-memory", BIG],
                 ["--proof-memory", "-1"], ["bench", BIG], ["bench", "-1"], ["\xff"], [""],
                 ["--style", "strong", "--uci"]):
        add("argv %s" % " ".join(args), console("d") if "--uci" not in args else uci(),
            args=args, status=None)
    return out


def run_case(binary, case, timeout, keep):
    name, args, text, files, status = case
    data = text if isinstance(text, bytes) else text.encode("latin-1")
    work = tempfile.mkdtemp(prefix="hostile.")
    try:
        for fname, content in files.items():
            with open(os.path.join(work, fname), "wb") as f:
                f.write(content if isinstance(content, bytes) else content.encode("latin-1"))
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=1",
                   UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1")
        bargs = [a.encode("latin-1") for a in args]
        try:
            p = subprocess.run([binary] + bargs, input=data, cwd=work, capture_output=True,
                               timeout=timeout, env=env)
        except subprocess.TimeoutExpired:
            return name, "hang (no end within %d s)" % timeout
        err = p.stderr.decode("latin-1")
        why = None
        if "runtime error" in err or "Sanitizer" in err or "LeakSanitizer" in err:
            why = "sanitizer: " + next(l for l in err.splitlines()
                                       if "runtime error" in l or "Sanitizer" in l)[:200]
        elif p.returncode < 0:
            why = "killed by signal %d" % -p.returncode
        elif status is not None and p.returncode != status:
            why = "exit status %d" % p.returncode
        elif status is None and p.returncode not in (0, 2):
            why = "exit status %d" % p.returncode
        if why and keep:
            d = os.path.join(keep, "".join(c if c.isalnum() else "_" for c in name))
            os.makedirs(d, exist_ok=True)
            with open(os.path.join(d, "stdin"), "wb") as f:
                f.write(data)
            with open(os.path.join(d, "stderr"), "wb") as f:
                f.write(p.stderr)
            with open(os.path.join(d, "stdout"), "wb") as f:
                f.write(p.stdout[-20000:])
        return name, why
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--timeout", type=int, default=60)
    ap.add_argument("--only", default="")
    ap.add_argument("--keep", default="")
    a = ap.parse_args()
    binary = os.path.abspath(a.binary)
    todo = [c for c in cases() if a.only in c[0]]
    failed = 0
    with ThreadPoolExecutor(max_workers=a.jobs) as pool:
        for name, why in pool.map(lambda c: run_case(binary, c, a.timeout, a.keep), todo):
            if why:
                failed += 1
                print("FAIL %s: %s" % (name, why), flush=True)
    print("%d cases, %d failed" % (len(todo), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
