#!/usr/bin/env bash
# Input that reaches a search, through the real binary: an interface that
# goes away in the middle of a search (its pipe closes) or floods it with
# lines before its stop leaves no engine searching on for the days its last
# limits allowed. Each input below ends during or before a search, or sends
# stop after more lines than a search keeps; the engine must answer its
# move, end by itself with status 0 and write no sanitizer report. An "@"
# in an input is a pause of a second (the search is surely running). The
# bound is far above what an answer takes: an engine that does not hear the
# end or the stop searches for hours.
# Usage: check_search_input.sh TORVA WORK_DIR
set -u
torva=$(realpath "$1") work=$2
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 2
mkdir standard.lrn bug.lrn suicide.lrn
BIG=99999999999999999999
# Twelve lines (more than a search keeps for later), written as %b escapes.
DEBUG12=$(for i in $(seq 12); do printf '%s' 'debug on\n'; done)
READY12=$(for i in $(seq 12); do printf '%s' 'isready\nucinewgame\n'; done)
status=0
# name | expected answer (a regular expression, one line) | input
while IFS='|' read -r name answer input; do
  [ -n "$name" ] || continue
  IFS='@' read -r -a parts <<<"$input"
  { printf '%b' "${parts[0]}"; for part in "${parts[@]:1}"; do sleep 1; printf '%b' "$part"; done; } |
    timeout ${END_TIMEOUT:-120} "$torva" > out.txt 2> err.txt
  rc=$?
  if [ $rc -ne 0 ]; then
    echo "FAIL $name: exit status $rc (124: still searching after ${END_TIMEOUT:-120} s)"; status=1
  elif ! grep -Eq "$answer" out.txt; then
    echo "FAIL $name: no line matching '$answer'"; tail -5 out.txt; status=1
  elif [ "$name" = "uci queued go after the end" ] && [ "$(grep -c '^bestmove' out.txt)" -ne 2 ]; then
    echo "FAIL $name: $(grep -c '^bestmove' out.txt) bestmove lines for two go lines"; status=1
  elif grep -q 'runtime error\|Sanitizer' err.txt; then
    echo "FAIL $name: sanitizer report"; cat err.txt; status=1
  fi
done <<CASES
uci go depth|^bestmove [a-h][1-8]|uci\nposition startpos\ngo depth 60\n
uci go movetime|^bestmove [a-h][1-8]|uci\nposition startpos\ngo movetime $BIG\n
uci go nodes|^bestmove [a-h][1-8]|uci\nposition startpos\ngo nodes 2000000000000\n
uci go wtime|^bestmove [a-h][1-8]|uci\nposition startpos moves e2e4\ngo wtime $BIG btime $BIG\n
uci go mate|^bestmove [a-h][1-8]|uci\nposition startpos\ngo mate 2147483647\n
uci queued go after the end|^bestmove [a-h][1-8]|uci\nposition startpos\ngo depth 60\ngo depth 60\n
uci crazyhouse go depth|^bestmove |uci\nsetoption name UCI_Variant value crazyhouse\nposition startpos\ngo depth 60\n
xboard crazyhouse st|^move |xboard\nprotover 2\nvariant crazyhouse\nst 99999999\ngo\n
xboard bughouse level|^move |xboard\nprotover 2\nvariant bughouse\nlevel 0 $BIG 0\ntime $BIG\notim $BIG\ngo\n
xboard normal st|^move |xboard\nprotover 2\nst 99999999\ngo\n
uci stop after a flood|^bestmove [a-h][1-8]|uci\nposition startpos\ngo depth 60\n@$DEBUG12@stop\n@quit\n
uci quit after a flood|^bestmove [a-h][1-8]|uci\nposition startpos\ngo movetime $BIG\n@$READY12@quit\n
CASES
exit $status
