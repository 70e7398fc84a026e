#!/usr/bin/env bash
# Makes the tuner's training positions and runs the tuner. Run from the top of
# the repository after building (cmake --build build); everything goes into
# build-tuning/ (not committed: it is regenerated).
#
#   tools/tuning/make_data.sh selfplay VARIANT GAMES [STYLE]   self-play batches of 200 games
#                                        (SEED=N for the first batch's seed, so that runs side by side differ)
#   tools/tuning/make_data.sh peers                            games against the peers through the match harness
#   tools/tuning/make_data.sh tune VARIANT [TUNE OPTIONS]      fit and write eval/weights_tuned.h
#
# The weights on main were fitted to about 190 000 normal and 140 000
# crazyhouse positions: self-play at depth 5-6 with 0.1 s per move, classic
# and strong style, and games against phalanx and fairymax (normal chess) and
# the Debian fairy-stockfish at Skill Level 3 and 5 (crazyhouse) at 9 s + 0.1 s.
# The normal-chess weights with the attack terms were then fitted anew to
# about 250 000 positions of 3 000 strong-style self-play games alone (three
# runs side by side: SEED=1000, 2000 and 3000, selfplay normal 1000 strong).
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
      (cd "$out" && "$top/build/selfplay" "$v" 200 "$seed" 5 10 "$style" > "$v-$style-$seed.txt")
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
  tune)
    v=$2; shift 2
    cmake --build "$top/build" --target tune > /dev/null  # the set compiled in supplies the other half
    "$top/build/tune" "$v" --write "$top/eval/weights_tuned.h" "$@" "$out/$v"-*.txt "$out/peers.txt" ;;
  *)
    sed -n '2,14p' "$0"; exit 2 ;;
esac
