#!/usr/bin/env bash
# Long fuzzing runs: builds the fuzz targets with clang (build-fuzz/) and runs
# each named target (all of them by default) for SECONDS, JOBS at a time,
# each in its own folder under OUT. New inputs collect in OUT/NAME/found (feed
# the useful ones back into fuzz/corpus/NAME); a finding is OUT/NAME/crash-*.
# Prints executions (summed over a target's processes), coverage and findings
# per target at the end.
#   scripts/fuzz.sh [-s SECONDS] [-j JOBS] [-o OUT] [TARGET[:PROCESSES]...]
set -u
cd "$(dirname "$0")/.."
seconds=600 jobs=2 out=build-fuzz/runs
while getopts "s:j:o:" opt; do
  case $opt in
    s) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    o) out=$OPTARG ;;
    *) echo "usage: scripts/fuzz.sh [-s SECONDS] [-j JOBS] [-o OUT] [TARGET[:PROCESSES]...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
command -v clang++ >/dev/null || { echo "scripts/fuzz.sh: clang++ is needed (apt-get install clang)" >&2; exit 2; }
cmake -S . -B build-fuzz -DTORVA_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 2
cmake --build build-fuzz -j4 >/dev/null || exit 2
if [ $# -eq 0 ]; then
  set -- $(cd build-fuzz/fuzz && ls fuzz_* | grep -v '\.' | sed 's/^fuzz_//')
fi
mkdir -p "$out"
# NAME:N runs N processes of one target side by side on one shared folder of
# found inputs; the slow targets need more of them.
names=()
for arg in "$@"; do
  name=${arg%%:*} count=1
  [ "$name" != "$arg" ] && count=${arg#*:}
  names+=("$name")
  rm -f "$out/$name".log*
  for ((k = 1; k <= count; ++k)); do echo "$name $k"; done
done | xargs -P "$jobs" -L1 sh -c \
  'fuzz/run_fuzz.sh --seconds '"$seconds"' build-fuzz/fuzz/fuzz_$0 fuzz '"$out"'/$0 > '"$out"'/$0.log.$1 2>&1'
printf '%-18s %12s %8s %8s %s\n' target executions cov ft findings
for arg in "$@"; do
  name=${arg%%:*}
  execs=$(cat "$out/$name".log.* | grep -a 'stat::number_of_executed_units' | awk '{n += $2} END {print n}')
  cov=$(for l in "$out/$name".log.*; do grep -a -E '^#[0-9]+' "$l" | tail -1 | sed -n 's/.*cov: \([0-9]*\).*/\1/p'; done | sort -n | tail -1)
  ft=$(for l in "$out/$name".log.*; do grep -a -E '^#[0-9]+' "$l" | tail -1 | sed -n 's/.*ft: \([0-9]*\).*/\1/p'; done | sort -n | tail -1)
  found=$(ls "$out/$name" 2>/dev/null | grep -c -E '^(crash|leak|timeout|oom)-')
  printf '%-18s %12s %8s %8s %s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$found"
done
