#!/usr/bin/env bash
# Plays the games that the variant books (crazyhouse and bughouse, suicide
# and giveaway, losers) are built from: Torva against Fairy-Stockfish (the
# Debian package fairy-stockfish, at full strength) through xboard, with the
# project's match harness, and writes each variant's games to
# books/VARIANT-fairy-stockfish.pgn with a provenance header ('%' lines,
# which PGN readers skip). The harness opens every pair of games with one of
# its two-ply lines, colours swapped, so the games differ.
# Usage: tools/make_book_games.sh ENGINE_DIR OUT_DIR [VARIANT:GAMES[:TC]]...
#   ENGINE_DIR  a folder holding the torva binary (and its books, if any)
#   default plan: crazyhouse:16 giveaway:10 losers:10, TC "1 1" (one minute
#   and one second a move; for Torva a meaningful opening search)
# MATCH names the harness (default ../shared/match/match.sh beside the
# repository); one match runs at a time (two cores).
set -eu
[ $# -ge 2 ] || { echo "usage: $0 ENGINE_DIR OUT_DIR [VARIANT:GAMES[:TC]]..." >&2; exit 2; }
engine_dir=$(realpath "$1")
out=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
match=${MATCH:-$here/../../shared/match/match.sh}
fsf=${FSF:-$(command -v fairy-stockfish || echo /usr/games/fairy-stockfish)}
[ -x "$match" ] || { echo "no match harness at $match (set MATCH)" >&2; exit 1; }
[ -x "$fsf" ] || { echo "no fairy-stockfish (apt-get install fairy-stockfish)" >&2; exit 1; }
plan=("$@")
[ ${#plan[@]} -gt 0 ] || plan=(crazyhouse:16 giveaway:10 losers:10)
mkdir -p "$out"
for step in "${plan[@]}"; do
  IFS=: read -r variant games tc <<< "$step"
  tc=${tc:-1 1}
  run=$out/$variant-fsf
  [ -f "$run/summary.txt" ] || "$match" --engine ./torva --engine-dir "$engine_dir" --copy-engine-dir \
      --opponent "$fsf" --variant "$variant" --games "$games" --tc "$tc" --out "$run"
  book=$here/../books/$variant-fairy-stockfish.pgn
  {
    echo "% $games $variant games: Torva against Fairy-Stockfish ($("$fsf" < /dev/null | head -1 | tr -d '\r'),"
    echo "% Debian package fairy-stockfish, full strength) through xboard, at $tc (minutes, increment"
    echo "% in seconds), each opening two-ply line of the match harness played twice with colours"
    echo "% swapped; written by tools/make_book_games.sh on $(date -u +%Y-%m-%d)."
    echo "% Harness summary: $(head -2 "$run/summary.txt" | tr '\n' ' ')"
    echo "% Public domain (CC0), like the rest of books/ written for Torva."
    cat "$run/games.pgn"
  } > "$book"
  echo "wrote $book"
done
