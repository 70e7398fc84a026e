#!/usr/bin/env python3
"""Writes opening lines as a PGN collection for the engine's `book` command.

Input: a text file with one opening line per text line, moves in algebraic
notation separated by blanks; lines starting with '#' and empty lines are
skipped. Output: one PGN game per line, with move numbers and the result
'*', on standard output. With --variant the games carry a Variant tag.

Usage: tools/lines_to_pgn.py LINES.txt [--variant crazyhouse] > games.pgn
"""
import sys


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    variant = None
    if '--variant' in argv:
        variant = argv[argv.index('--variant') + 1]
    out = sys.stdout
    number = 0
    with open(argv[1], encoding='ascii') as lines:
        for text in lines:
            moves = text.split()
            if not moves or moves[0].startswith('#'):
                continue
            number += 1
            out.write('[Event "Opening line %d"]\n' % number)
            if variant:
                out.write('[Variant "%s"]\n' % variant)
            out.write('[Result "*"]\n\n')
            words = []
            for i, move in enumerate(moves):
                if i % 2 == 0:
                    words.append('%d.' % (i // 2 + 1))
                words.append(move)
            words.append('*')
            out.write(' '.join(words) + '\n\n')


if __name__ == '__main__':
    main(sys.argv)
