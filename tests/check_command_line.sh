#!/usr/bin/env bash
# The engine's command line through the real binary: --help and --version
# answer and exit, anything else is refused with the usage line, bench
# prints the node total of the benchmark positions (the same as
# search_bench at the same depths, whatever torva.rc says) and --uci prints
# nothing before its id.
# Usage: check_command_line.sh TORVA SEARCH_BENCH WORK_DIR
set -u
torva=$(realpath "$1") search_bench=$(realpath "$2") work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 2
fail() { echo "FAIL: $*"; exit 1; }
usage='Usage: torva [--style classic|strong] [--proof-memory MB] [--uci | bench [DEPTH] | --help | --version]'

# Answers that end the program: status, first line of stdout, stderr.
"$torva" --help < /dev/null > out.txt 2> err.txt; status=$?
[ $status -eq 0 ] || fail "--help exited with $status"
[ "$(head -1 out.txt)" = "$usage" ] || fail "--help printed: $(head -1 out.txt)"
grep -q -- '--uci' out.txt && grep -q 'bench \[DEPTH\]' out.txt || fail "--help does not list the options"
[ ! -s err.txt ] || fail "--help wrote to stderr: $(cat err.txt)"
"$torva" --version < /dev/null > out.txt 2> err.txt; status=$?
[ $status -eq 0 ] && [ "$(cat out.txt)" = "Torva 8.5.1.Quill.2 (5-11-2006)" ] \
  || fail "--version: status $status, printed $(cat out.txt)"
[ -z "$(ls ./*.lrn 2>/dev/null)" ] || fail "--help or --version opened the learn files"

# Refused command lines: the usage line on stderr, nothing on stdout, status 2.
for args in "--bogus" "--proof-memory 0" "--proof-memory" "bench x" "bench 3 4" "--uci bench" "--style" "--style fast" "xboard"; do
  # shellcheck disable=SC2086
  "$torva" $args < /dev/null > out.txt 2> err.txt; status=$?
  [ $status -eq 2 ] || fail "'$args' exited with $status"
  [ "$(cat err.txt)" = "$usage" ] || fail "'$args' wrote: $(cat err.txt)"
  [ ! -s out.txt ] || fail "'$args' printed: $(head -3 out.txt)"
done

# bench: the same total as search_bench at the same depths, from default
# table sizes even where a torva.rc asks for others.
printf '1000\n1000\n1\n' > torva.rc
"$torva" bench 3 < /dev/null > bench.txt 2> err.txt; status=$?
[ $status -eq 0 ] || fail "bench exited with $status: $(cat err.txt)"
nodes=$(sed -n 's/^Nodes searched: \([0-9][0-9]*\)$/\1/p' bench.txt)
grep -Eq '^Nodes/second: [0-9]+$' bench.txt || fail "bench printed no Nodes/second line: $(cat bench.txt)"
rm torva.rc
expected=$("$search_bench" 3 3 3 | sed -n 's/^Nodes: //p')
[ -n "$nodes" ] && [ "$nodes" = "$expected" ] || fail "bench 3 searched '$nodes' nodes, search_bench 3 3 3 '$expected'"
[ -z "$(ls ./*.lrn 2>/dev/null)" ] || fail "bench opened the learn files"

# --uci: the first line is the id, even with no book and no learn file here.
printf 'isready\nuci\nquit\n' | "$torva" --uci > uci.txt 2> err.txt; status=$?
[ $status -eq 0 ] || fail "--uci exited with $status"
[ "$(head -1 uci.txt)" = "id name Torva 8.5.1.Quill.2" ] || fail "--uci began with: $(head -3 uci.txt)"
[ "$(grep -c '^uciok$' uci.txt)" -eq 2 ] && grep -q '^readyok$' uci.txt || fail "--uci answers: $(cat uci.txt)"
if grep -v -E '^(id|option|uciok|readyok|info string)( |$)' uci.txt; then fail "--uci printed lines outside UCI"; fi
exit 0
