#!/usr/bin/env bash
# Builds Torva's opening books into a folder the engine runs in: copies the
# text books (*.opn) and builds the binary books with the engine's own
# `book` command:
#   nbook.bin  normal chess: the opening lines of scid.eco (Debian package
#              scid-data, when given with --eco) and normal-lines.txt
#   zbook.bin  crazyhouse and bughouse: crazyhouse-lines.txt and the games
#              of crazyhouse-*.pgn
#   sbook.bin  suicide and giveaway: the games of giveaway-*.pgn
#   lbook.bin  losers: the games of losers-*.pgn
# tools/book_pgn.py writes each line six times, so that every position of
# every line stays in the book (see there).
# Usage: build_books.sh [--eco SCID_ECO] TORVA_BINARY DIR
# Runs from the source tree (books/, tools/) or from an installed data
# folder, where this script, book_pgn.py and the book sources lie together.
set -eu
usage="usage: $0 [--eco SCID_ECO] TORVA_BINARY DIR"
eco=
if [ $# -ge 2 ] && [ "$1" = --eco ]; then eco=$2; shift 2; fi
[ $# -eq 2 ] || { echo "$usage" >&2; exit 2; }
binary=$(realpath "$1")
mkdir -p "$2"
dir=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
if [ -d "$here/../books" ] && [ -f "$here/../tools/book_pgn.py" ]; then
  books=$(cd "$here/../books" && pwd) tool=$here/../tools/book_pgn.py
else
  books=$here tool=$here/book_pgn.py
fi
python=${PYTHON:-python3}
[ -z "$eco" ] || [ -f "$eco" ] || { echo "no such ECO file: $eco" >&2; exit 1; }
games() {  # the --games options for the PGN files of one variant
  local f
  for f in "$books"/"$1"-*.pgn; do [ -f "$f" ] && printf -- '--games\n%s\n' "$f"; done
  return 0
}

cp "$books"/*.opn "$dir/"
work=$(mktemp -d "$dir/.books.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$python" "$tool" ${eco:+--eco "$eco"} --lines "$books/normal-lines.txt" > "$work/normal.pgn"
mapfile -t zh < <(games crazyhouse)
"$python" "$tool" --lines "$books/crazyhouse-lines.txt" --plies 24 --max-score 3 "${zh[@]}" > "$work/crazyhouse.pgn"
mapfile -t sg < <(games giveaway)
mapfile -t lg < <(games losers)
: > "$work/suicide.pgn"; : > "$work/losers.pgn"
[ ${#sg[@]} -eq 0 ] || "$python" "$tool" --no-checks --plies 16 --max-score 3 "${sg[@]}" > "$work/suicide.pgn"
[ ${#lg[@]} -eq 0 ] || "$python" "$tool" --plies 16 --max-score 3 "${lg[@]}" > "$work/losers.pgn"

cd "$dir"
rm -f nbook.bin zbook.bin sbook.bin lbook.bin
w=$(basename "$work")
printf '%s\n' book "$w/normal.pgn" 1000003 \
  'variant crazyhouse' book "$w/crazyhouse.pgn" 1000003 \
  'variant suicide' book "$w/suicide.pgn" 1000003 \
  'variant losers' book "$w/losers.pgn" 1000003 quit \
  | "$binary" > "$work/build.log"
for book in nbook.bin zbook.bin sbook.bin lbook.bin; do
  [ -f "$book" ] || { echo "$book was not built"; grep -E 'not found|Error|RAM' "$work/build.log"; exit 1; }
done
grep -aoE '[0-9]+ unique positions' "$work/build.log" \
  | paste -d' ' <(printf '%s\n' nbook.bin zbook.bin sbook.bin lbook.bin) -
