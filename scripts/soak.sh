#!/usr/bin/env bash
# Soak: many short games through headless xboard (the match harness in
# ../shared/match/), the engine against itself, against fairymax in normal
# chess and against Fairy-Stockfish in the variants, at bullet controls, some
# of them with a sanitizer build. Every match lands in OUT/NAME; the tally of
# all of them (games, results, and every problem the harness counts, for
# both sides when the engine plays itself) is OUT/soak.txt.
#
#   scripts/soak.sh --engine-dir DIR [--sanitizer-dir DIR] [--out OUT]
#                   [--jobs N] [--scale K] [PLAN...]
#
# PLAN is chess (normal and crazyhouse), suicide (giveaway and losers),
# sanitizer-chess or sanitizer-suicide; the default is all four. --scale divides every game count by K
# (a quick run). A match whose folder already holds a summary is kept.
set -u
here=$(cd "$(dirname "$0")" && pwd)
match=${MATCH:-$here/../../shared/match/match.sh}
fsf=${FSF:-$(command -v fairy-stockfish || echo /usr/games/fairy-stockfish)}
fsf_options="Skill Level=5"
engine_dir= san_dir= out=soak jobs=2 scale=1
while [ $# -gt 0 ]; do
  case $1 in
    --engine-dir) engine_dir=$(realpath "$2"); shift 2 ;;
    --sanitizer-dir) san_dir=$(realpath "$2"); shift 2 ;;
    --out) out=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --scale) scale=$2; shift 2 ;;
    -*) echo "soak.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ -n "$engine_dir" ] || { echo "soak.sh: --engine-dir is required" >&2; exit 2; }
[ $# -gt 0 ] || set -- chess suicide sanitizer-chess sanitizer-suicide
mkdir -p "$out"
out=$(realpath "$out")

# name  build  variant  opponent  control  games
plan() {
  case $1 in
    chess) cat <<'EOF2'
normal-self-tc        release normal     self     tc 40
normal-fairymax-tc    release normal     fairymax tc 40
crazyhouse-self-tc    release crazyhouse self     tc 30
crazyhouse-fsf-tc     release crazyhouse fsf      tc 40
normal-self-st        release normal     self     st 10
normal-fairymax-st    release normal     fairymax st 10
crazyhouse-self-st    release crazyhouse self     st 10
crazyhouse-fsf-st     release crazyhouse fsf      st 10
EOF2
    ;;
    suicide) cat <<'EOF2'
giveaway-self-tc      release giveaway   self     tc 20
giveaway-fsf-tc       release giveaway   fsf      tc 20
losers-self-tc        release losers     self     tc 20
losers-fsf-tc         release losers     fsf      tc 20
EOF2
    ;;
    sanitizer-chess) cat <<'EOF2'
san-normal-fairymax-tc    sanitizer normal     fairymax tc 10
san-crazyhouse-self-tc    sanitizer crazyhouse self     tc 10
san-crazyhouse-fsf-tc     sanitizer crazyhouse fsf      tc 10
EOF2
    ;;
    sanitizer-suicide) cat <<'EOF2'
san-giveaway-fsf-tc       sanitizer giveaway   fsf      tc 5
san-losers-fsf-tc         sanitizer losers     fsf      tc 5
EOF2
    ;;
    *) echo "soak.sh: unknown plan $1" >&2; exit 2 ;;
  esac
}

run_one() {
  local name=$1 build=$2 variant=$3 opponent=$4 control=$5 games=$6
  local dir=$engine_dir
  if [ "$build" = sanitizer ]; then
    [ -n "$san_dir" ] || { echo "skip $name: no --sanitizer-dir"; return; }
    dir=$san_dir
  fi
  games=$(( (games + scale - 1) / scale ))
  [ -f "$out/$name/summary.txt" ] && { echo "kept $name"; return; }
  rm -rf "${out:?}/$name"
  local args=(--engine ./torva --engine-dir "$dir" --copy-engine-dir --variant "$variant"
              --games "$games" --out "$out/$name")
  # 15 s + 0.1 s a move, or one second a move.
  if [ "$control" = tc ]; then args+=(--tc "0.25 0.1"); else args+=(--st 1); fi
  case $opponent in
    self) args+=(--opponent self) ;;
    fairymax) args+=(--opponent fairymax --adjudicate) ;;
    fsf) args+=(--opponent "$(realpath "$fsf")" --opponent-options "$fsf_options") ;;
  esac
  echo "start $name ($games games)"
  "$match" "${args[@]}" > "$out/$name.log" 2>&1
  echo "done  $name: $(head -n 1 "$out/$name/summary.txt" 2>/dev/null)"
}
export -f run_one
export engine_dir san_dir out scale match fsf fsf_options

for p in "$@"; do plan "$p"; done | grep -v '^$' |
  xargs -P "$jobs" -L 1 bash -c 'run_one "$@"' _
python3 "$here/soak_tally.py" "$out" | tee "$out/soak.txt"
