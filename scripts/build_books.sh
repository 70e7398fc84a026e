#!/usr/bin/env bash
# Builds the shipped opening books into a folder the engine runs in: copies
# the text books and builds the binary books nbook.bin (normal chess) and
# zbook.bin (crazyhouse and bughouse) with the engine's own `book` command.
# Usage: scripts/build_books.sh TORVA_BINARY DIR
set -eu
[ $# -eq 2 ] || { echo "usage: $0 TORVA_BINARY DIR" >&2; exit 2; }
binary=$(realpath "$1")
mkdir -p "$2"
dir=$(realpath "$2")
books=$(cd "$(dirname "$0")/../books" && pwd)
tools=$(cd "$(dirname "$0")/../tools" && pwd)

cp "$books"/*.opn "$dir/"
python3 "$tools/lines_to_pgn.py" "$books/normal-lines.txt" > "$dir/normal-book.pgn"
{
  python3 "$tools/lines_to_pgn.py" "$books/crazyhouse-lines.txt" --variant crazyhouse
  cat "$books/crazyhouse-selfplay.pgn"
} > "$dir/crazyhouse-book.pgn"

cd "$dir"
printf 'book\nnormal-book.pgn\n1000003\nvariant crazyhouse\nbook\ncrazyhouse-book.pgn\n1000003\nquit\n' \
  | "$binary" | grep -E 'unique positions|Done|not found|Error|RAM'
ls -l nbook.bin zbook.bin
