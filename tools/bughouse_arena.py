#!/usr/bin/env python3
"""Bughouse arena: complete bughouse games between four engine processes on
two boards, played the way a chess server plays them through an xboard
interface.

Teams: team 1 is white on board A with black on board B, team 2 the other
two. A piece captured on one board goes, with its colour, into the hand of
the capturer's partner (a promoted piece goes as a pawn). Every move is
checked against the legal moves that Fairy-Stockfish (variant bughouse)
lists for the position with the current hands; the arena keeps the board
state as Fairy-Stockfish computes it, so no rule of the engines under test
is trusted.

xboard engines get what an interface on a chess server sends them: xboard,
protover 2, new, variant bughouse, level, post, easy, partner NAME, time and
otim before each of their moves, the opponent's moves, `holding [W] [B]`
after every change of the hands of their board, and every "tellics ptell X"
line of their partner as "ptell X". UCI engines (Fairy-Stockfish) get the
position with its hands and the clocks on their turn, and no tells.

A board ends by mate (no legal move with the current hands while in check),
loss on time, resignation ("tellics resign"), an illegal move, a crash, a
stall, a false claim, or a draw claim the rules confirm; the first board to
end ends the game.

Usage:
  bughouse_arena.py --team1 xboard:/path/torva --team2 uci:/path/fsf \
      --games 10 --tc 60+1 --out DIR [--uci-option "Skill Level=5"]
"""

import argparse
import json
import os
import re
import selectors
import shutil
import subprocess
import sys
import time
from collections import Counter

START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1"
# Fairy-Stockfish (Debian package fairy-stockfish) judges the moves; $FSF
# names another build of it.
FSF = os.environ.get("FSF") or shutil.which("fairy-stockfish") or "/usr/games/fairy-stockfish"
PING_WAIT = 5.0        # seconds an engine has to answer ping after a flag
START_WAIT = 20.0      # seconds an engine has to start
TELL_LOOP = 60         # this many tells of one team with no move between is a loop


def now():
    return time.monotonic()


# ---------------------------------------------------------------------------
# The rules: Fairy-Stockfish asked for legal moves and resulting positions.

class Rules:
    def __init__(self, log):
        self.log = log
        self.proc = subprocess.Popen([FSF], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self._send("uci")
        self._until(lambda l: l == "uciok")
        self._send("setoption name UCI_Variant value bughouse")
        self._send("isready")
        self._until(lambda l: l == "readyok")

    def _send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def _until(self, done):
        lines = []
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("rules engine ended")
            line = line.rstrip("\n")
            lines.append(line)
            if done(line):
                return lines

    def legal_moves(self, fen):
        self._send("position fen " + fen)
        self._send("go perft 1")
        lines = self._until(lambda l: l.startswith("Nodes searched"))
        moves = []
        for l in lines:
            m = re.match(r"^(\S+): 1$", l)
            if m:
                moves.append(m.group(1))
        return moves

    def play(self, fen, move):
        """The position after move, and whether the side to move is in check."""
        self._send("position fen %s moves %s" % (fen, move))
        self._send("d")
        self._send("isready")
        lines = self._until(lambda l: l == "readyok")
        new_fen, checkers = None, ""
        for l in lines:
            if l.startswith("Fen: "):
                new_fen = l[5:].strip()
            elif l.startswith("Checkers:"):
                checkers = l[9:].strip()
        if new_fen is None:
            raise RuntimeError("no position after " + move)
        return new_fen, checkers != ""

    def in_check(self, fen):
        self._send("position fen " + fen)
        self._send("d")
        self._send("isready")
        for l in self._until(lambda l: l == "readyok"):
            if l.startswith("Checkers:"):
                return l[9:].strip() != ""
        return False

    def close(self):
        try:
            self._send("quit")
            self.proc.wait(timeout=10)
        except Exception:
            self.proc.kill()


# ---------------------------------------------------------------------------
# Positions as text: the FEN board with its hands in brackets.

def split_fen(fen):
    """(rows of 8 cells, each '' or a piece letter with '~' when promoted),
    hands text, the rest of the fields."""
    board_part, rest = fen.split(" ", 1)
    hands = ""
    if "[" in board_part:
        board_part, hands = board_part.split("[", 1)
        hands = hands.rstrip("]")
    rows = []
    for row_text in board_part.split("/"):
        row = []
        i = 0
        while i < len(row_text):
            c = row_text[i]
            if c.isdigit():
                n = int(c)
                while i + 1 < len(row_text) and row_text[i + 1].isdigit():
                    i += 1
                    n = n * 10 + int(row_text[i])
                row.extend([""] * n)
            elif c == "~":
                row[-1] += "~"
            else:
                row.append(c)
            i += 1
        rows.append(row)
    return rows, hands, rest


def cell(rows, square):
    """Piece on a square such as 'e4' (rows[0] is rank 8)."""
    f = ord(square[0]) - ord("a")
    r = int(square[1])
    return rows[8 - r][f]


def with_hands(fen, hands):
    board_part, rest = fen.split(" ", 1)
    if "[" in board_part:
        board_part = board_part.split("[", 1)[0]
    order = "PNBRQpnbrq"
    text = "".join(sorted(hands, key=lambda c: order.index(c)))
    return "%s[%s] %s" % (board_part, text, rest)


def hands_of(fen):
    return split_fen(fen)[1]


def side_of(fen):
    return fen.split(" ")[1]


def holding_line(hands):
    white = "".join(c for c in hands if c.isupper())
    black = "".join(c.upper() for c in hands if c.islower())
    order = "PNBRQ"
    white = "".join(sorted(white, key=order.index))
    black = "".join(sorted(black, key=order.index))
    return "holding [%s] [%s]" % (white, black)


def san(fen, move, legal, check, mate):
    """Standard algebraic text of a legal move (drops as N@f3)."""
    rows, _, _ = split_fen(fen)
    suffix = "#" if mate else ("+" if check else "")
    if "@" in move:
        return move[0].upper() + "@" + move[2:4] + suffix
    frm, to, promo = move[:2], move[2:4], move[4:]
    piece = cell(rows, frm).rstrip("~")
    kind = piece.upper()
    if kind == "K" and abs(ord(frm[0]) - ord(to[0])) == 2:
        return ("O-O" if to[0] == "g" else "O-O-O") + suffix
    target = cell(rows, to)
    capture = target != "" or (kind == "P" and frm[0] != to[0])
    if kind == "P":
        text = (frm[0] + "x" if capture else "") + to
        if promo:
            text += "=" + promo.upper()
        return text + suffix
    others = [m for m in legal if "@" not in m and m[2:4] == to and m[:2] != frm
              and cell(rows, m[:2]).rstrip("~").upper() == kind]
    dis = ""
    if others:
        if all(m[0] != frm[0] for m in others):
            dis = frm[0]
        elif all(m[1] != frm[1] for m in others):
            dis = frm[1]
        else:
            dis = frm
    return kind + dis + ("x" if capture else "") + to + suffix


def captured_piece(fen, move):
    """The piece a move takes, as it goes to a hand ('' when none): a
    promoted piece goes back as a pawn of its colour."""
    if "@" in move:
        return ""
    rows, _, rest = split_fen(fen)
    frm, to = move[:2], move[2:4]
    target = cell(rows, to)
    mover = cell(rows, frm).rstrip("~")
    if target == "":
        ep = rest.split(" ")[2]
        if mover.upper() == "P" and frm[0] != to[0] and to == ep:
            return "p" if mover.isupper() else "P"
        return ""
    if target.endswith("~"):
        return "P" if target[0].isupper() else "p"
    return target


def board_key(fen):
    """What a repetition compares: board, hands, side, castling, en passant."""
    parts = fen.split(" ")
    return " ".join(parts[:4])


def sit_outcomes(log_path):
    """What became of every sit an engine announced in one game log:
    (reason, outcome) pairs."""
    line_re = re.compile(r"^[\d.]+ (Aw|Ab|Bw|Bb) ([<>]) (.*)$")
    sitting, last_tell, out = {}, {}, []
    with open(log_path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if " game over: " in line:
                for seat, reason in sitting.items():
                    if "%s lost on time while sitting" % seat in line:
                        out.append((reason, "lost on time while sitting"))
                    else:
                        out.append((reason, "still sitting when the game ended"))
                break
            m = line_re.match(line)
            if not m:
                continue
            seat, direction, text = m.groups()
            if direction == ">" and text.startswith("ptell "):
                last_tell[seat] = text[6:]
            elif direction == "<" and text.startswith("tellics ptell I'll have to sit...("):
                sitting.setdefault(seat, text[len("tellics ptell I'll have to sit...("):].rstrip(")"))
            elif direction == "<" and text.startswith("tellics resign") and seat in sitting:
                out.append((sitting.pop(seat), "resigned"))
            elif direction == "<" and (text.startswith("move ") or text.startswith("bestmove")) and seat in sitting:
                out.append((sitting.pop(seat), "moved after the partner's '%s'" % last_tell.get(seat, "")))
    return out


# ---------------------------------------------------------------------------
# Engines.

class Engine:
    def __init__(self, arena, seat, kind, command, folder, uci_options):
        self.arena = arena
        self.seat = seat            # 'Aw', 'Ab', 'Bw', 'Bb'
        self.kind = kind            # 'xboard' or 'uci'
        self.command = command
        self.name = "%s-%s" % (os.path.basename(command.split()[0]), seat)
        self.folder = folder
        self.buffer = b""
        self.alive = True
        self.exit_status = None
        self.sitting = False        # announced a sit, has not moved since
        self.thinking = False
        self.pong = None
        self.uci_options = uci_options
        self.board = None
        os.makedirs(folder, exist_ok=True)
        self.proc = subprocess.Popen(command, shell=True, cwd=folder, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, bufsize=0,
                                     start_new_session=True)
        os.set_blocking(self.proc.stdout.fileno(), False)

    def send(self, line):
        if not self.alive:
            return
        self.arena.log("%s > %s" % (self.seat, line))
        try:
            self.proc.stdin.write((line + "\n").encode())
        except (BrokenPipeError, OSError):
            self.arena.engine_died(self)

    def read_lines(self):
        try:
            chunk = os.read(self.proc.stdout.fileno(), 65536)
        except BlockingIOError:
            return []
        if not chunk:
            self.arena.engine_died(self)
            return []
        self.buffer += chunk
        out = []
        while b"\n" in self.buffer:
            line, self.buffer = self.buffer.split(b"\n", 1)
            out.append(line.decode("utf-8", "replace").rstrip("\r"))
        return out

    def stop(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.write(b"quit\n")
                self.proc.stdin.close()
            except (BrokenPipeError, OSError):
                pass
            try:
                self.exit_status = self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, 9)
                self.exit_status = self.proc.wait()
        else:
            self.exit_status = self.proc.returncode


class Board:
    def __init__(self, name):
        self.name = name
        self.fen = START_FEN
        self.legal = None           # legal moves of fen, None when unknown
        self.clock = {"w": 0.0, "b": 0.0}
        self.turn_start = None
        self.moves = []             # SAN
        self.coords = []
        self.history = Counter()
        self.history[board_key(self.fen)] += 1
        self.engines = {}           # 'w'/'b' -> Engine
        self.result = None          # (score text for white, reason)


class Arena:
    def __init__(self, args):
        self.args = args
        self.out = args.out
        os.makedirs(self.out, exist_ok=True)
        self.logfile = None
        self.rules = Rules(self.log)
        self.summary_games = []

    def log(self, text):
        if self.logfile:
            self.logfile.write("%.3f %s\n" % (now() - self.t0, text))

    # ---- One game ---------------------------------------------------------

    def play_game(self, number, team1, team2, swapped=False):
        self.swapped = swapped
        self.t0 = now()
        self.logfile = open(os.path.join(self.out, "game-%03d.log" % number), "w")
        self.game_over = None
        self.problems = []          # (kind, seat)
        self.tells = []             # (time, from seat, text)
        self.notes = []
        self.ping_counter = 1000
        self.tells_since_move = {1: 0, 2: 0}
        self.max_tell_run = 0
        boards = {"A": Board("A"), "B": Board("B")}
        self.boards = boards
        seats = {"Aw": team1, "Bb": team1, "Ab": team2, "Bw": team2}
        partner = {"Aw": "Bb", "Bb": "Aw", "Ab": "Bw", "Bw": "Ab"}
        self.partner = partner
        self.engines = {}
        for seat, spec in seats.items():
            kind, command = spec.split(":", 1)
            folder = os.path.join(self.out, "engines", seat)
            e = Engine(self, seat, kind, command, folder, self.args.uci_option)
            e.board = boards[seat[0]]
            boards[seat[0]].engines[seat[1]] = e
            self.engines[seat] = e
        base, inc = self.args.tc.split("+")
        self.base, self.inc = float(base), float(inc)
        for b in boards.values():
            b.clock = {"w": self.base, "b": self.base}
        self.selector = selectors.DefaultSelector()
        for e in self.engines.values():
            self.selector.register(e.proc.stdout, selectors.EVENT_READ, e)
        self.start_engines()
        for b in boards.values():
            b.legal = self.rules.legal_moves(b.fen)
            self.start_turn(b)
        self.run_loop()
        self.finish_game(number, seats)

    def start_engines(self):
        for e in self.engines.values():
            if e.kind == "xboard":
                for line in ("xboard", "protover 2"):
                    e.send(line)
            else:
                e.send("uci")
                for opt in self.args.uci_option:
                    name, value = opt.split("=", 1)
                    e.send("setoption name %s value %s" % (name, value))
                e.send("setoption name UCI_Variant value bughouse")
                e.send("isready")
        deadline = now() + START_WAIT
        ready = set()
        while len(ready) < len(self.engines) and now() < deadline:
            for key, _ in self.selector.select(timeout=0.5):
                e = key.data
                for line in e.read_lines():
                    self.log("%s < %s" % (e.seat, line))
                    if (e.kind == "xboard" and "done=1" in line) or (e.kind == "uci" and line == "readyok"):
                        ready.add(e.seat)
        minutes = int(self.base // 60)
        seconds = int(self.base % 60)
        for e in self.engines.values():
            if e.seat not in ready:
                self.problem("stall", e.seat, "did not start")
            if e.kind == "xboard":
                e.send("new")
                e.send("variant bughouse")
                e.send("level 0 %d:%02d %d" % (minutes, seconds, int(self.inc)))
                e.send("post")
                e.send("easy")
                e.send("partner " + self.engines[self.partner[e.seat]].name)
        if len(ready) < len(self.engines):
            self.end_game(None, "engine did not start")

    def start_turn(self, board):
        """The side to move of a board gets its turn: an xboard engine that
        starts the game gets its clocks and go, a UCI engine the position."""
        board.turn_start = now()
        side = side_of(board.fen)
        other = "b" if side == "w" else "w"
        e = board.engines[side]
        e.thinking = True
        if e.kind == "xboard":
            if not board.coords:
                e.send("time %d" % max(0, int(board.clock[side] * 100)))
                e.send("otim %d" % max(0, int(board.clock[other] * 100)))
                e.send("go")
            return
        e.send("position fen " + board.fen)
        ms = lambda s: max(1, int(board.clock[s] * 1000))
        inc = int(self.inc * 1000)
        e.send("go wtime %d btime %d winc %d binc %d" % (ms("w"), ms("b"), inc, inc))

    def run_loop(self):
        # Lines already on their way are read before a flag is checked, so a
        # move sent in time is never lost to the loop's own latency.
        while self.game_over is None:
            timeout = 0.5
            t = now()
            for b in self.boards.values():
                side = side_of(b.fen)
                timeout = min(timeout, b.clock[side] - (t - b.turn_start))
            for key, _ in self.selector.select(timeout=max(0.01, timeout)):
                e = key.data
                for line in e.read_lines():
                    self.on_line(e, line)
                    if self.game_over is not None:
                        break
                if self.game_over is not None:
                    break
            if self.game_over is not None:
                break
            t = now()
            for b in self.boards.values():
                side = side_of(b.fen)
                if b.clock[side] - (t - b.turn_start) <= 0:
                    self.flag(b, side)
                    break

    # ---- Engine output ----------------------------------------------------

    def on_line(self, e, line):
        self.log("%s < %s" % (e.seat, line))
        if self.game_over is not None:
            return
        if e.kind == "uci":
            if line.startswith("bestmove"):
                parts = line.split()
                self.on_move(e, parts[1] if len(parts) > 1 else "(none)")
            return
        if line.startswith("move "):
            return self.on_move(e, line[5:].strip())
        if line.startswith("pong "):
            e.pong = line[5:].strip()
            return
        if line.startswith("tellics "):
            return self.on_server_line(e, line[8:])
        if line.startswith("Illegal move"):
            self.problem("false illegal-move claim", e.seat, line)
            return self.end_board(e.board, e.seat, "false illegal-move claim")
        if re.match(r"^(1-0|0-1|1/2-1/2) \{", line):
            return self.on_claim(e, line)
        if "runtime error" in line or "AddressSanitizer" in line:
            self.problem("sanitizer", e.seat, line)

    def on_server_line(self, e, text):
        if text.startswith("ptell "):
            message = text[6:]
            self.tells.append((now() - self.t0, e.seat, message))
            if message.startswith("I'll have to sit"):
                e.sitting = True
            self.check_tell_loop(e.seat)
            p = self.engines[self.partner[e.seat]]
            if p.kind == "xboard":
                p.send("ptell " + message)
        elif text.startswith("resign"):
            self.notes.append("%s resigned" % e.seat)
            self.end_board(e.board, e.seat, "resigns")
        elif text.startswith("flag"):
            b = e.board
            side = side_of(b.fen)
            if b.engines[side] is not e and b.clock[side] - (now() - b.turn_start) <= 0:
                self.flag(b, side)
        elif text.startswith("abort"):
            self.notes.append("%s asked for an abort" % e.seat)

    def check_tell_loop(self, seat):
        """Tells that answer each other for ever show as a long run of tells
        of one team with no move on either board."""
        team = 1 if seat in ("Aw", "Bb") else 2
        self.tells_since_move[team] += 1
        self.max_tell_run = max(self.max_tell_run, self.tells_since_move[team])
        if self.tells_since_move[team] > TELL_LOOP:
            self.problem("tell loop", seat, "%d tells without a move" % self.tells_since_move[team])
            self.end_game(None, "tell loop")

    def on_claim(self, e, line):
        b = e.board
        score = line.split(" ")[0]
        rows_ok = False
        legal = self.rules.legal_moves(b.fen)
        if score in ("1-0", "0-1"):
            side = side_of(b.fen)
            mated = not legal and self.rules.in_check(b.fen)
            rows_ok = mated and ((score == "1-0") == (side == "b"))
        else:
            fields = b.fen.split(" ")
            halfmove = int(fields[4]) if len(fields) > 4 and fields[4].isdigit() else 0
            repeated = b.history[board_key(b.fen)] >= 3
            stalemate = not legal and not self.rules.in_check(b.fen)
            rows_ok = repeated or halfmove >= 100 or stalemate
        if rows_ok:
            self.notes.append("%s claimed %s (confirmed)" % (e.seat, line))
            if score == "1/2-1/2":
                b.result = ("1/2-1/2", line)
                self.end_game("draw", "board %s: %s" % (b.name, line))
            else:
                self.end_board_winner(b, "w" if score == "1-0" else "b", line)
        else:
            self.problem("false claim", e.seat, line)
            self.end_board(b, e.seat, "false claim: " + line)

    def on_move(self, e, text):
        b = e.board
        side = side_of(b.fen)
        if b.engines[side] is not e:
            self.problem("move out of turn", e.seat, text)
            return self.end_board(b, e.seat, "moved out of turn: " + text)
        elapsed = now() - b.turn_start
        b.clock[side] -= elapsed
        if b.clock[side] < 0:
            return self.flag(b, side)
        move = text
        if "@" in move:
            move = move[0].upper() + move[1:]
        else:
            move = move.lower()
        b.legal = self.rules.legal_moves(b.fen)
        legal_before = b.legal
        if move not in b.legal:
            self.problem("illegal move", e.seat, "%s in %s" % (text, b.fen))
            return self.end_board(b, e.seat, "illegal move " + text)
        e.thinking = False
        e.sitting = False
        self.tells_since_move = {1: 0, 2: 0}
        b.clock[side] += self.inc
        taken = captured_piece(b.fen, move)
        before = b.fen
        new_fen, check = self.rules.play(b.fen, move)
        b.fen = new_fen
        b.legal = self.rules.legal_moves(b.fen)
        mate = check and not b.legal
        b.moves.append(san(before, move, legal_before, check, mate))
        b.coords.append(move)
        b.history[board_key(b.fen)] += 1
        opponent = b.engines["b" if side == "w" else "w"]
        if opponent.kind == "xboard":
            o_side = side_of(b.fen)
            opponent.send("time %d" % max(0, int(b.clock[o_side] * 100)))
            opponent.send("otim %d" % max(0, int(b.clock[side] * 100)))
            opponent.send(move)
        if "@" in move:
            self.send_holdings(b)
        if taken:
            self.give_to_partner(b, taken)
        if mate:
            return self.end_board_winner(b, side, "checkmate")
        if not b.legal:
            b.result = ("1/2-1/2", "stalemate")
            return self.end_game("draw", "board %s stalemate" % b.name)
        b.turn_start = now()
        nxt = b.engines[side_of(b.fen)]
        nxt.thinking = True
        if nxt.kind == "uci":
            self.start_turn(b)

    def give_to_partner(self, b, taken):
        other = self.boards["B" if b.name == "A" else "A"]
        other.fen = with_hands(other.fen, hands_of(other.fen) + taken)
        other.legal = None
        self.send_holdings(other)

    def send_holdings(self, b):
        line = holding_line(hands_of(b.fen))
        for e in b.engines.values():
            if e.kind == "xboard":
                e.send(line)

    # ---- Ends -------------------------------------------------------------

    def flag(self, b, side):
        e = b.engines[side]
        b.clock[side] = min(b.clock[side], 0.0)
        reason = "lost on time"
        if e.kind == "xboard":
            # Sitting is a legal way to lose on time; a hung engine is not.
            self.ping_counter += 1
            n = str(self.ping_counter)
            e.send("ping " + n)
            deadline = now() + PING_WAIT
            while e.pong != n and now() < deadline and e.alive:
                for key, _ in self.selector.select(timeout=0.2):
                    eng = key.data
                    for line in eng.read_lines():
                        self.log("%s < %s" % (eng.seat, line))
                        if line.startswith("pong "):
                            eng.pong = line[5:].strip()
            if e.pong != n:
                self.problem("stall", e.seat, "no pong after its flag fell")
                reason = "stalled"
            elif e.sitting:
                self.notes.append("%s lost on time while sitting" % e.seat)
                reason = "lost on time while sitting"
            else:
                self.problem("time loss", e.seat, "")
        else:
            self.problem("time loss", e.seat, "")
        self.end_board(b, e.seat, reason)

    def engine_died(self, e):
        if not e.alive:
            return
        e.alive = False
        try:
            self.selector.unregister(e.proc.stdout)
        except Exception:
            pass
        if self.game_over is None:
            self.problem("crash", e.seat, "output ended")
            self.end_board(e.board, e.seat, "crash")

    def end_board(self, b, loser_seat, reason):
        winner_side = "b" if loser_seat[1] == "w" else "w"
        self.end_board_winner(b, winner_side, "%s %s" % (loser_seat, reason))

    def end_board_winner(self, b, winner_side, reason):
        if self.game_over is not None:
            return
        b.result = ("1-0" if winner_side == "w" else "0-1", reason)
        winner_seat = b.name + winner_side
        team = 1 if winner_seat in ("Aw", "Bb") else 2
        self.end_game(team, "board %s: %s" % (b.name, reason))

    def end_game(self, winner, reason):
        if self.game_over is not None:
            return
        self.game_over = (winner, reason)
        self.log("game over: %s (%s)" % (winner, reason))

    def problem(self, kind, seat, detail):
        self.problems.append((kind, seat, detail))
        self.log("problem: %s %s %s" % (kind, seat, detail))

    # ---- Records ----------------------------------------------------------

    def finish_game(self, number, seats):
        winner, reason = self.game_over
        # Output still on its way (result lines, last tells) goes to the log.
        end = now() + 1.0
        while now() < end:
            for key, _ in self.selector.select(timeout=0.2):
                for line in key.data.read_lines():
                    self.log("%s < %s (after the end)" % (key.data.seat, line))
        for e in self.engines.values():
            e.stop()
            if e.exit_status not in (0, None) and e.alive:
                self.problem("bad exit", e.seat, "status %s" % e.exit_status)
        self.selector.close()
        results = {}
        for b in self.boards.values():
            if winner == "draw" or winner is None:
                r = "1/2-1/2" if winner == "draw" else "*"
            else:
                white_team = 1 if b.name == "A" else 2
                r = "1-0" if winner == white_team else "0-1"
            results[b.name] = r
            self.write_pgn(number, b, seats, r, reason)
        record = {
            "game": number, "team1": seats["Aw"], "team2": seats["Ab"], "winner": winner,
            "reason": reason, "results": results,
            "plies": {n: len(b.coords) for n, b in self.boards.items()},
            "problems": self.problems, "tells": self.tells, "notes": self.notes,
            "seconds": round(now() - self.t0, 1), "swapped": self.swapped,
            "max_tell_run": self.max_tell_run,
        }
        self.summary_games.append(record)
        self.logfile.close()
        self.logfile = None
        print("game %d: %s (%s) plies A %d B %d, %d tells, problems %s" % (
            number, {1: "team 1 wins", 2: "team 2 wins", "draw": "draw", None: "unfinished"}[winner],
            reason, len(self.boards["A"].coords), len(self.boards["B"].coords), len(self.tells),
            [p[0] + " " + p[1] for p in self.problems] or "none"), flush=True)

    def write_pgn(self, number, b, seats, result, reason):
        white = self.engines[b.name + "w"].name
        black = self.engines[b.name + "b"].name
        with open(os.path.join(self.out, "board%s.pgn" % b.name), "a") as f:
            f.write('[Event "bughouse arena"]\n[Site "local"]\n[Date "%s"]\n' % time.strftime("%Y.%m.%d"))
            f.write('[Round "%d"]\n[Board "%s"]\n[White "%s"]\n[Black "%s"]\n' % (number, b.name, white, black))
            f.write('[Result "%s"]\n[Variant "bughouse"]\n[TimeControl "%s"]\n' % (result, self.args.tc))
            f.write('[Termination "%s"]\n\n' % reason.replace('"', "'"))
            words = []
            for i, m in enumerate(b.moves):
                if i % 2 == 0:
                    words.append("%d." % (i // 2 + 1))
                words.append(m)
            words.append(result)
            line = ""
            for w in words:
                if len(line) + len(w) + 1 > 79:
                    f.write(line.rstrip() + "\n")
                    line = ""
                line += w + " "
            f.write(line.rstrip() + "\n\n")

    def write_summary(self):
        """Scores and problems from the side of --team1 ("side 1") against
        --team2 ("side 2"), whichever team each played in a game."""
        games = self.summary_games
        score = [0, 0, 0, 0]   # side 1 wins, side 2 wins, draws, unfinished
        kinds = ["illegal move", "time loss", "crash", "stall", "false claim",
                 "false illegal-move claim", "move out of turn", "tell loop", "bad exit", "sanitizer"]
        counts = {k: [0, 0] for k in kinds}
        tell_counter = Counter()
        sit_losses = [0, 0]
        for g in games:
            side_of_team = {1: 0 if not g["swapped"] else 1, 2: 1 if not g["swapped"] else 0}
            if g["winner"] in (1, 2):
                score[side_of_team[g["winner"]]] += 1
            elif g["winner"] == "draw":
                score[2] += 1
            else:
                score[3] += 1
            for kind, seat, _ in g["problems"]:
                team = 1 if seat in ("Aw", "Bb") else 2
                counts.setdefault(kind, [0, 0])[side_of_team[team]] += 1
            for n in g["notes"]:
                if "while sitting" in n:
                    team = 1 if n[:2] in ("Aw", "Bb") else 2
                    sit_losses[side_of_team[team]] += 1
            for _, _, text in g["tells"]:
                tell_counter[re.sub(r"\d+", "N", text)] += 1
        played = score[0] + score[1] + score[2]
        pct = 100.0 * (score[0] + 0.5 * score[2]) / played if played else 0.0
        lines = []
        lines.append("bughouse arena: %d games, tc %s" % (len(games), self.args.tc))
        lines.append("side 1: %s" % self.args.team1)
        lines.append("side 2: %s%s" % (self.args.team2, "  (options %s)" % self.args.uci_option if self.args.uci_option else ""))
        lines.append("side 1 score: +%d =%d -%d, unfinished %d  (%.1f%%)" % (score[0], score[2], score[1], score[3], pct))
        lines.append("problems (counted against the side at fault):  side 1  side 2")
        for k, v in counts.items():
            lines.append("  %-44s %6d  %6d" % (k, v[0], v[1]))
        lines.append("  %-44s %6d  %6d" % ("(not a fault) lost on time while sitting", sit_losses[0], sit_losses[1]))
        reasons = Counter(re.sub(r"board [AB]: ([AB][wb] )?", "", g["reason"]) for g in games)
        lines.append("how games ended: " + ", ".join("%s %d" % (r, n) for r, n in reasons.most_common()))
        plies = [g["plies"]["A"] + g["plies"]["B"] for g in games]
        if plies:
            lines.append("plies per game (both boards): min %d, mean %.0f, max %d" % (min(plies), sum(plies) / len(plies), max(plies)))
        sits = Counter()
        for g in games:
            log = os.path.join(self.out, "game-%03d.log" % g["game"])
            if os.path.exists(log):
                for reason, outcome in sit_outcomes(log):
                    sits["(%s): %s" % (reason, re.sub(r"\d+", "N", outcome))] += 1
        lines.append("sits announced and what became of them: %d" % sum(sits.values()))
        for text, n in sits.most_common():
            lines.append("  %5d  %s" % (n, text))
        lines.append("tells relayed: %d in all (most tells of one team between two moves: %d)" % (
            sum(tell_counter.values()), max([g["max_tell_run"] for g in games] or [0])))
        for text, n in tell_counter.most_common():
            lines.append("  %5d  %s" % (n, text))
        text = "\n".join(lines) + "\n"
        with open(os.path.join(self.out, "summary.txt"), "w") as f:
            f.write(text)
        with open(os.path.join(self.out, "summary.json"), "w") as f:
            json.dump(games, f, indent=1)
        print(text)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--team1", required=True, help="xboard:CMD or uci:CMD (both players of the team)")
    ap.add_argument("--team2", required=True)
    ap.add_argument("--games", type=int, default=2)
    ap.add_argument("--tc", default="60+1", help="SECONDS+INCREMENT per player")
    ap.add_argument("--out", required=True)
    ap.add_argument("--uci-option", action="append", default=[], help="NAME=VALUE for UCI engines")
    ap.add_argument("--swap", action="store_true", help="swap the teams every second game")
    ap.add_argument("--summary-only", action="store_true",
                    help="write summary.txt again from summary.json and the game logs in --out")
    args = ap.parse_args()
    if args.summary_only:
        arena = Arena.__new__(Arena)
        arena.args, arena.out = args, args.out
        with open(os.path.join(args.out, "summary.json")) as f:
            arena.summary_games = json.load(f)
        arena.write_summary()
        return
    arena = Arena(args)
    try:
        for n in range(1, args.games + 1):
            t1, t2 = args.team1, args.team2
            if args.swap and n % 2 == 0:
                t1, t2 = t2, t1
            arena.play_game(n, t1, t2, swapped=(args.swap and n % 2 == 0))
            arena.write_summary()
    finally:
        arena.rules.close()


if __name__ == "__main__":
    main()
