#!/usr/bin/env python3
"""Counts, per game of a match folder, how many of Torva's first moves came
from its books: a move is a book move when the engine printed its
"(Book Move)" line before it. Reads xboard's protocol logs (xboard-K.debug
of ../shared/match/match.sh, Torva being the first engine).

Usage: tools/book_moves.py MATCH_DIR [N ...]   (N: first moves to count, default 3 6)
"""
import glob
import re
import sys


def games_of(folder):
    games = []
    logs = glob.glob(folder.rstrip('/') + '/xboard-*.debug')
    logs.sort(key=lambda p: int(re.search(r'-(\d+)\.debug$', p).group(1)))
    for log in logs:
        moves = None
        book = False
        with open(log, errors='replace') as f:
            for line in f:
                m = re.match(r'\d+ ([<>])first : (.*)', line.rstrip('\n'))
                if not m:
                    continue
                direction, text = m.groups()
                if direction == '>' and text == 'new':
                    if moves:
                        games.append(moves)
                    moves = []
                    book = False
                elif direction == '<' and '(Book Move)' in text:
                    book = True
                elif direction == '<' and text.startswith('move ') and moves is not None:
                    moves.append(book)
                    book = False
        if moves:
            games.append(moves)
    return games


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    counts = [int(a) for a in argv[2:]] or [3, 6]
    games = games_of(argv[1])
    leading = []
    for moves in games:
        n = 0
        while n < len(moves) and moves[n]:
            n += 1
        leading.append(n)
    print('games: %d' % len(games))
    print('book moves at the start of each game: %s' % ' '.join(map(str, leading)))
    for k in counts:
        print('games whose first %d engine moves all came from the book: %d of %d'
              % (k, sum(1 for n in leading if n >= k), len(games)))


if __name__ == '__main__':
    main(sys.argv)
