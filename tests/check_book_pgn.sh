#!/usr/bin/env bash
# The PGN that tools/book_pgn.py writes for the book command: from a small
# ECO file, hand lines and games (comments, variations, NAGs, a score beyond
# three pawns), the engine's book must hold every position of every kept
# line, each with the count 5 of a line seen six times, and nothing else.
# Usage: check_book_pgn.sh PYTHON TORVA SOURCE_DIR WORK_DIR
set -u
python=$1 torva=$(realpath "$2") source=$(realpath "$3") work=$4
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 2
data=$source/tests/data/books
"$python" "$source/tools/book_pgn.py" --eco "$data/sample.eco" --lines "$data/sample-lines.txt" \
  --max-score 3 --games "$data/sample-games.pgn" > book.pgn || { echo "book_pgn.py failed"; exit 1; }
printf 'book\nbook.pgn\n1000003\ngo\nquit\n' | "$torva" > out.txt 2>&1
# Kept: 1. f4 e5 2. fxe5 d6 (the ECO entry over two lines), 1. e4 e5 2. Nf3
# (hand line; the game's own line ends before the move that allowed the
# swing), 1. d4 d5 2. c4 e6 (the second game): eleven positions.
grep -aq '^11 unique positions\.$' out.txt || { echo "wrong book:"; grep -a 'unique' out.txt; exit 1; }
for move in d2d4 e2e4 f2f4; do
  grep -aq "Move $move: 5 times played" out.txt || { echo "no count 5 for $move"; grep -a 'played' out.txt; exit 1; }
done
exit 0
