#!/usr/bin/env bash
# Optional profile-guided release build. Builds instrumented programs, trains
# them on the benchmarks (search, perft and evaluation), then rebuilds the
# same build directory from the profile they wrote. The result is the usual
# set of programs (torva and the benchmarks), faster on the paths the
# benchmarks exercise; the search itself is unchanged.
#
# Usage: scripts/pgo-build.sh [build directory] [extra cmake options...]
#   The directory defaults to build-pgo; for instance
#   scripts/pgo-build.sh build-pgo -DTORVA_NATIVE=ON
#   also tunes the binary to this machine's instruction set.
set -e
cd "$(dirname "$0")/.."
bash scripts/deps.sh cmake g++ make libgdbm-dev
dir=${1:-build-pgo}
shift || true
case "$dir" in
  /*) profile="$dir/pgo-profile" ;;
  *) profile="$PWD/$dir/pgo-profile" ;;
esac
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4

echo "== instrumented build in $dir"
rm -rf "$profile"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DTORVA_PGO=generate -DTORVA_PGO_DIR="$profile" "$@" >/dev/null
cmake --build "$dir" -j"$jobs"

echo "== training runs"
"$dir/search_bench" 7 6 | tail -4
"$dir/perft_bench" | tail -3
"$dir/eval_bench" >/dev/null

echo "== optimised build from the profile"
cmake -S . -B "$dir" -DTORVA_PGO=use "$@" >/dev/null
cmake --build "$dir" -j"$jobs" --clean-first
"$dir/search_bench" | tail -3
