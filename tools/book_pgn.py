#!/usr/bin/env python3
"""Writes opening lines as a PGN collection for the engine's `book` command.

The book builder keeps a position only when it has seen it often enough: a
position is stored at its third sighting (with the count 2) and weeded when
its count stays below 5, so a position needs six sightings to stay. Each
line is therefore written REPEAT (6) times, one game after another: every
position of every line reaches the book, and a position that many lines
share gets a count that many times larger, so the book prefers it.

Sources (any number, mixed):
  --eco FILE     an ECO classification file in Scid's format (scid.eco of
                 the Debian package scid-data): code, quoted name, moves
                 with move numbers, ended by '*'; '#' starts a comment line.
  --lines FILE   opening lines written by hand, one per text line, moves in
                 algebraic notation separated by blanks; '#' starts a
                 comment line.
  --games FILE   a PGN collection of played games; the first --plies moves
                 of each game are kept (comments, variations, move numbers
                 and results are dropped). With --max-score S a game's line
                 ends before the first move whose comment gives a score
                 (xboard's "{+0.35/9 0.7}") beyond S pawns either way, and
                 the move before it, which allowed the swing, is dropped too.
--plies, --max-score and --no-checks apply to the sources that follow them;
--no-checks drops the check marks ('+', '#') of the moves, as the engine
writes suicide moves (where there is no check) without them.
Lines that are the start of a longer line are left out (the longer line
holds their positions), and equal lines are written once.

Usage: tools/book_pgn.py [--variant NAME] [--plies N] [--max-score S] [--no-checks]
                         (--eco FILE | --lines FILE | --games FILE)... > book.pgn
"""
import re
import sys

REPEAT = 6          # sightings that keep a position in the book
BOOK_PLIES = 40     # the builder reads no further into a game

MOVE_NUMBER = re.compile(r'^\d+\.+')
RESULTS = {'1-0', '0-1', '1/2-1/2', '*'}
SCORE = re.compile(r'^\s*([+-]?\d+(?:\.\d+)?)/\d+')


def eco_lines(path):
    """Move lists of the entries of a Scid ECO file."""
    text = []
    with open(path, encoding='latin-1') as f:
        for line in f:
            if line.lstrip().startswith('#'):
                continue
            text.append(line)
    lines = []
    for entry in ''.join(text).split('*'):
        # Drop the code and the quoted name; what is left are the moves.
        entry = re.sub(r'"[^"]*"', ' ', entry)
        words = entry.split()
        if not words:
            continue
        words = words[1:]  # the ECO code
        lines.append(clean_moves(words))
    return [line for line in lines if line]


NO_CHECKS = False


def unmarked(word):
    return word.rstrip('+#') if NO_CHECKS else word


def clean_moves(words):
    moves = []
    for word in words:
        word = unmarked(MOVE_NUMBER.sub('', word))
        if not word or word in RESULTS:
            continue
        moves.append(word)
    return moves


def hand_lines(path):
    lines = []
    with open(path, encoding='ascii') as f:
        for text in f:
            words = text.split()
            if not words or words[0].startswith('#'):
                continue
            lines.append(clean_moves(words))
    return lines


def pgn_games(path):
    """Yields the move text of each game as a list of (move, comment) pairs."""
    with open(path, encoding='latin-1') as f:
        # A line that starts with '%' is not read (PGN's escape: the shipped
        # collections carry their provenance so).
        data = ''.join(line for line in f if not line.startswith('%'))
    # Games start at a tag section; the move text is what follows the tags.
    for chunk in re.split(r'\n(?=\[Event )', data):
        if not chunk.lstrip().startswith('['):
            continue
        body = re.sub(r'^\s*(\[[^\]]*\]\s*)*', '', chunk)
        yield tokens_of(body)


def tokens_of(body):
    pairs = []
    i = 0
    depth = 0
    n = len(body)
    while i < n:
        c = body[i]
        if c == '{':
            end = body.find('}', i)
            end = n if end < 0 else end
            if depth == 0 and pairs and pairs[-1][1] is None:
                pairs[-1] = (pairs[-1][0], body[i + 1:end])
            i = end + 1
        elif c == '(':
            depth += 1
            i += 1
        elif c == ')':
            depth = max(0, depth - 1)
            i += 1
        elif c.isspace():
            i += 1
        else:
            j = i
            while j < n and not body[j].isspace() and body[j] not in '{()':
                j += 1
            word = unmarked(MOVE_NUMBER.sub('', body[i:j]))
            i = j
            if depth or not word or word.startswith('$'):
                continue
            if word in RESULTS:
                break
            pairs.append((word, None))
    return pairs


def game_lines(path, plies, max_score):
    lines = []
    for pairs in pgn_games(path):
        moves = []
        for move, comment in pairs[:plies]:
            score = SCORE.match(comment) if (comment and max_score is not None) else None
            if score and abs(float(score.group(1))) > max_score:
                moves = moves[:-1]
                break
            moves.append(move)
        if moves:
            lines.append(moves)
    return lines


def longest_only(lines):
    """Equal lines once, and no line that starts a longer one."""
    unique = sorted({tuple(line[:BOOK_PLIES]) for line in lines if line})
    kept = []
    for i, line in enumerate(unique):
        following = unique[i + 1] if i + 1 < len(unique) else ()
        if following[:len(line)] == line:
            continue
        kept.append(line)
    return kept


def write_pgn(lines, variant, out):
    number = 0
    for line in lines:
        words = []
        for i, move in enumerate(line):
            if i % 2 == 0:
                words.append('%d.' % (i // 2 + 1))
            words.append(move)
        words.append('*')
        text = ' '.join(words)
        for _ in range(REPEAT):
            number += 1
            out.write('[Event "Opening line %d"]\n' % number)
            if variant:
                out.write('[Variant "%s"]\n' % variant)
            out.write('[Result "*"]\n\n%s\n\n' % text)


def main(argv):
    variant = None
    plies = BOOK_PLIES
    max_score = None
    lines = []
    sources = 0
    i = 1
    while i < len(argv):
        option = argv[i]
        if option == '--no-checks':
            global NO_CHECKS
            NO_CHECKS = True
            i += 1
            continue
        if i + 1 >= len(argv):
            sys.exit(__doc__)
        value = argv[i + 1]
        i += 2
        if option == '--variant':
            variant = value
        elif option == '--plies':
            plies = int(value)
        elif option == '--max-score':
            max_score = float(value)
        elif option == '--eco':
            lines += eco_lines(value)
            sources += 1
        elif option == '--lines':
            lines += hand_lines(value)
            sources += 1
        elif option == '--games':
            lines += game_lines(value, plies, max_score)
            sources += 1
        else:
            sys.exit(__doc__)
    if not sources:
        sys.exit(__doc__)
    write_pgn(longest_only(lines), variant, sys.stdout)


if __name__ == '__main__':
    main(sys.argv)
