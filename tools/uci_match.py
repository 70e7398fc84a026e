#!/usr/bin/env python3
"""Plays games between two UCI engines, with a third UCI process as referee.

The referee (a Fairy-Stockfish instance by default) is asked for the legal
moves of every position (`go perft 1`) and for its FEN and checkers (`d`), so
that legality, mate and stalemate are judged independently of both players.
The script keeps the clocks itself: the time between sending `go` and
receiving `bestmove` is charged to the side to move, and a clock below zero
loses. Games end at mate or stalemate (in giveaway the side without a move
wins), threefold repetition, the fifty-move rule, or a ply limit (a draw).

Usage:
  uci_match.py --engine CMD [--engine-dir DIR] --opponent CMD
               [--opponent-options "Skill Level=5"] [--variant crazyhouse]
               --games N [--tc "60 1"] --out DIR
Writes DIR/games.txt (one line per game), DIR/traffic-K.log (every line to
and from both engines in game K) and DIR/summary.txt, which it also prints.
"""
import argparse
import os
import queue
import shlex
import shutil
import subprocess
import sys
import threading
import time

# Fairy-Stockfish (Debian package fairy-stockfish) judges the moves; $FSF
# names another build of it.
REFEREE = os.environ.get("FSF") or shutil.which("fairy-stockfish") or "/usr/games/fairy-stockfish"

# Two-ply openings in coordinates: no capture, no check, legal in every
# variant; each is played twice with colours swapped.
OPENINGS = [
    "e2e3 e7e6", "d2d3 d7d6", "c2c3 c7c6", "g1f3 g8f6", "b1c3 b8c6",
    "g2g3 g7g6", "b2b3 b7b6", "e2e4 e7e5", "d2d4 d7d5", "c2c4 c7c5",
    "e2e4 c7c5", "d2d4 g8f6", "g1f3 d7d5", "c2c4 e7e5",
]

UCI_WORDS = ("id", "option", "uciok", "readyok", "info", "bestmove")

# Variants in which the side left without a move has won (the referee's
# move generation carries the capture obligation).
LOSING_VARIANTS = ("giveaway", "antichess")


class Engine:
    def __init__(self, name, cmd, cwd, log):
        self.name = name
        self.log = log
        self.proc = subprocess.Popen(cmd, shell=True, cwd=cwd, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     text=True, bufsize=1)
        self.lines = queue.Queue()
        self.after_uciok = False
        self.protocol_errors = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.proc.stdout:
            line = raw.rstrip("\r\n")
            self.lines.put((time.monotonic(), line))
        self.lines.put((time.monotonic(), None))

    def note(self, direction, line):
        self.log.write("%.3f %s %s %s\n" % (time.monotonic(), self.name, direction, line))
        self.log.flush()

    def send(self, line):
        self.note(">", line)
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def expect(self, word, timeout):
        """Lines until one starting with word; returns (time, line, others)."""
        deadline = time.monotonic() + timeout
        seen = []
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return None, None, seen
            try:
                t, line = self.lines.get(timeout=left)
            except queue.Empty:
                return None, None, seen
            if line is None:
                return None, None, seen
            self.note("<", line)
            seen.append(line)
            first = line.split()[0] if line.split() else ""
            if self.after_uciok and line.strip() and first not in UCI_WORDS:
                self.protocol_errors.append(line)
            if first == word:
                return t, line, seen

    def start(self, options, variant):
        self.send("uci")
        t, _, _ = self.expect("uciok", 60)
        if t is None:
            raise RuntimeError("%s: no uciok" % self.name)
        self.after_uciok = True
        for opt in options:
            name, _, value = opt.partition("=")
            self.send("setoption name %s value %s" % (name.strip(), value.strip()))
        if variant != "chess":
            self.send("setoption name UCI_Variant value %s" % variant)
        self.ready()

    def ready(self):
        self.send("isready")
        t, _, _ = self.expect("readyok", 60)
        if t is None:
            raise RuntimeError("%s: no readyok" % self.name)

    def close(self):
        try:
            self.send("quit")
        except (BrokenPipeError, OSError):
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        return self.proc.returncode


class Referee(Engine):
    def position(self, moves):
        cmd = "position startpos" + (" moves " + " ".join(moves) if moves else "")
        self.send(cmd)
        self.send("d")
        fen = checkers = None
        while True:
            t, line = self.lines.get(timeout=30)
            if line is None:
                raise RuntimeError("referee ended")
            if line.startswith("Fen: "):
                fen = line[5:]
            elif line.startswith("Checkers:"):
                checkers = line[9:].strip()
                break
        self.send("go perft 1")
        legal = set()
        while True:
            t, line = self.lines.get(timeout=60)
            if line is None:
                raise RuntimeError("referee ended")
            if line.startswith("Nodes searched:"):
                break
            if ": " in line and line.split(":")[1].strip().isdigit():
                legal.add(line.split(":")[0].strip())
        return fen, checkers, legal


def position_key(fen):
    return " ".join(fen.split()[:4])


def play_game(k, white, black, referee, opening, base_ms, inc_ms, max_plies, variant):
    moves = opening.split()
    clocks = {"w": base_ms, "b": base_ms}
    seen = {}
    while True:
        fen, checkers, legal = referee.position(moves)
        side = fen.split()[1]
        key = position_key(fen)
        seen[key] = seen.get(key, 0) + 1
        if not legal:
            if variant in LOSING_VARIANTS:
                return ("1-0" if side == "w" else "0-1"), "no move left: the side to move wins", moves
            if checkers:
                return ("0-1" if side == "w" else "1-0"), "checkmate", moves
            return "1/2-1/2", "stalemate", moves
        if seen[key] >= 3:
            return "1/2-1/2", "threefold repetition", moves
        if int(fen.split()[4]) >= 100:
            return "1/2-1/2", "fifty-move rule", moves
        if len(moves) >= max_plies:
            return "1/2-1/2", "adjudicated at %d plies" % max_plies, moves
        mover = white if side == "w" else black
        mover.send("position startpos moves " + " ".join(moves))
        mover.send("go wtime %d btime %d winc %d binc %d" % (clocks["w"], clocks["b"], inc_ms, inc_ms))
        sent = time.monotonic()
        t, line, _ = mover.expect("bestmove", clocks[side] / 1000.0 + 10)
        loser = "0-1" if side == "w" else "1-0"
        if t is None:
            mover.problems["stalled"] += 1
            return loser, "%s sent no bestmove" % mover.name, moves
        used = int((t - sent) * 1000)
        clocks[side] -= used
        if clocks[side] < 0:
            mover.problems["time"] += 1
            return loser, "%s lost on time" % mover.name, moves
        clocks[side] += inc_ms
        words = line.split()
        move = words[1] if len(words) > 1 else ""
        if move not in legal:
            mover.problems["illegal"] += 1
            return loser, "%s played illegal move %s" % (mover.name, move), moves
        moves.append(move)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--engine", required=True)
    ap.add_argument("--engine-dir", default=".")
    ap.add_argument("--opponent", required=True)
    ap.add_argument("--opponent-dir", default=None)
    ap.add_argument("--opponent-options", default="")
    ap.add_argument("--variant", default="crazyhouse")
    ap.add_argument("--games", type=int, required=True)
    ap.add_argument("--tc", default="60 1", help="base seconds and increment seconds")
    ap.add_argument("--max-plies", type=int, default=400)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()

    os.makedirs(a.out, exist_ok=False)
    opp_dir = a.opponent_dir or os.path.join(a.out, "opponent-dir")
    os.makedirs(opp_dir, exist_ok=True)
    base_s, inc_s = (float(x) for x in a.tc.split())
    base_ms, inc_ms = int(base_s * 1000), int(inc_s * 1000)
    options = [o for o in a.opponent_options.split(",") if o.strip()]

    score = {"win": 0, "draw": 0, "loss": 0}
    problems = {"engine": {"illegal": 0, "time": 0, "stalled": 0},
                "opponent": {"illegal": 0, "time": 0, "stalled": 0}}
    protocol = {"engine": [], "opponent": []}
    exits = {"engine": [], "opponent": []}
    games = open(os.path.join(a.out, "games.txt"), "w")
    for k in range(a.games):
        log = open(os.path.join(a.out, "traffic-%d.log" % (k + 1)), "w")
        eng = Engine("engine", a.engine, a.engine_dir, log)
        opp = Engine("opponent", a.opponent, opp_dir, log)
        ref = Referee("referee", REFEREE, opp_dir, log)
        eng.problems, opp.problems = problems["engine"], problems["opponent"]
        eng.start([], a.variant)
        opp.start(options, a.variant)
        ref.start([], a.variant)
        engine_white = k % 2 == 0
        white, black = (eng, opp) if engine_white else (opp, eng)
        for e in (eng, opp):
            e.send("ucinewgame")
            e.ready()
        opening = OPENINGS[(k // 2) % len(OPENINGS)]
        result, why, moves = play_game(k, white, black, ref, opening, base_ms, inc_ms, a.max_plies,
                                       a.variant)
        for name, e in (("engine", eng), ("opponent", opp)):
            protocol[name] += e.protocol_errors
            exits[name].append(e.close())
        ref.close()
        if result == "1/2-1/2":
            score["draw"] += 1
        elif (result == "1-0") == engine_white:
            score["win"] += 1
        else:
            score["loss"] += 1
        line = "game %d: %s %s-%s %s {%s} %d plies: %s" % (
            k + 1, result, "engine" if engine_white else "opponent",
            "opponent" if engine_white else "engine", a.variant, why, len(moves), " ".join(moves))
        games.write(line + "\n")
        games.flush()
        print(line[:160], flush=True)
        log.close()

    n = a.games
    pts = score["win"] + 0.5 * score["draw"]
    lines = [
        "match: %s vs %s, variant %s, tc %s+%s s, %d games" % (a.engine, a.opponent, a.variant,
                                                                 base_s, inc_s, n),
        "opponent options: %s" % (a.opponent_options or "none"),
        "engine's score: +%d =%d -%d  (%.1f%%)" % (score["win"], score["draw"], score["loss"],
                                                   100.0 * pts / n if n else 0),
        "problems:                 engine  opponent",
        "  illegal move            %6d  %8d" % (problems["engine"]["illegal"], problems["opponent"]["illegal"]),
        "  lost on time            %6d  %8d" % (problems["engine"]["time"], problems["opponent"]["time"]),
        "  no bestmove (stalled)   %6d  %8d" % (problems["engine"]["stalled"], problems["opponent"]["stalled"]),
        "  non-UCI lines           %6d  %8d" % (len(protocol["engine"]), len(protocol["opponent"])),
        "  bad exit status         %6d  %8d" % (sum(1 for x in exits["engine"] if x != 0),
                                                sum(1 for x in exits["opponent"] if x != 0)),
    ]
    for name in ("engine", "opponent"):
        for l in sorted(set(protocol[name]))[:5]:
            lines.append("  %s said: %s" % (name, l))
    text = "\n".join(lines) + "\n"
    open(os.path.join(a.out, "summary.txt"), "w").write(text)
    sys.stdout.write(text)


if __name__ == "__main__":
    main()
