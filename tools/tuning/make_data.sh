#!/usr/bin/env bash
# Makes the tuner's training positions and runs the tuner. Run from the top of
# the repository after building (cmake --build build); everything goes into
# build-tuning/ (not committed: it is regenerated).
#
#   tools/tuning/make_data.sh selfplay VARIANT GAMES [STYLE]   self-play batches of 200 games
#                                        (SEED=N for the first batch's seed, so that runs side by side differ;
#                                        DEPTH=D and CENTIS=C for the depth and time a move, default 5 and 10)
#   tools/tuning/make_data.sh peers                            games against the peers through the match harness
#   tools/tuning/make_data.sh harness DIR...                   the positions of every normal-chess games.pgn under
#                                        the DIRs (match runs kept from earlier work) into harness-normal.txt
#   tools/tuning/make_data.sh tune VARIANT [TUNE OPTIONS]      fit and write eval/weights_tuned.h
#
# The weights on main were fitted to about 190 000 normal and 140 000
# crazyhouse positions: self-play at depth 5-6 with 0.1 s per move, classic
# and strong style, and games against phalanx and fairymax (normal chess) and
# the Debian fairy-stockfish at Skill Level 3 and 5 (crazyhouse) at 9 s + 0.1 s.
# The normal-chess weights with the attack terms were then fitted anew to
# about 250 000 positions of 3 000 strong-style self-play games alone (three
# runs side by side: SEED=1000, 2000 and 3000, selfplay normal 1000 strong).
# The tapered set was fitted to those and to 1 208 games of the match runs in
# /work/match-bin and /work/runs* (harness /work/match-bin /work/runs*) and
# 300 self-play games at depth 8-9 and 0.4 s a move (DEPTH=8 CENTIS=40
# selfplay normal 300 strong). The passed-pawn and king-safety terms were
# fitted (tune normal --only ..., pull 1e-9, one round) to the positions of
# 2 838 harness games (harness /work/match-bin /work/runs*) and of those
# depth 8-9 self-play games.
set -eu
top=$(pwd)
out="$top/build-tuning"
mkdir -p "$out"
match=${MATCH_DIR:-/work/shared/match}
case "${1:-}" in
  selfplay)
    v=$2; games=$3; style=${4:-classic}
    seed=${SEED:-$(date +%s)}
    for ((done = 0; done < games; done += 200)); do
      (cd "$out" && "$top/build/selfplay" "$v" 200 "$seed" "${DEPTH:-5}" "${CENTIS:-10}" "$style" \
         > "$v-$style-d${DEPTH:-5}-$seed.txt")
      seed=$((seed + 1))
    done ;;
  peers)
    for opp in phalanx fairymax; do
      "$match/match.sh" --engine "./torva" --engine-dir "$top/build" --copy-engine-dir --opponent "$opp" \
        --variant normal --games 30 --tc "0.15 0.1" --out "$out/peers-normal-$opp-$(date +%s)"
    done
    for skill in 3 5; do
      "$match/match.sh" --engine "./torva" --engine-dir "$top/build" --copy-engine-dir \
        --opponent /usr/games/fairy-stockfish --opponent-options "Skill Level=$skill" \
        --variant crazyhouse --games 40 --tc "0.15 0.1" --out "$out/peers-zh-fsf$skill-$(date +%s)"
    done
    "$top/build/pgn_positions" "$out"/peers-*/games.pgn > "$out/peers.txt" ;;
  harness)
    shift
    find "$@" -name games.pgn | while read -r f; do grep -q '^\[Variant' "$f" || echo "$f"; done |
      xargs "$top/build/pgn_positions" > "$out/harness-normal.txt" ;;
  tune)
    v=$2; shift 2
    cmake --build "$top/build" --target tune > /dev/null  # the set compiled in supplies the other half
    extra=()
    [ "$v" = normal ] && [ -e "$out/harness-normal.txt" ] && extra+=("$out/harness-normal.txt")
    "$top/build/tune" "$v" --write "$top/eval/weights_tuned.h" "$@" "$out/$v"-*.txt "$out/peers.txt" "${extra[@]}" ;;
  *)
    sed -n '2,16p' "$0"; exit 2 ;;
esac
