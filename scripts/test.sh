#!/usr/bin/env bash
# Builds the engine twice (release, and address + undefined-behaviour
# sanitizers) and runs every test against both builds.
set -e
cd "$(dirname "$0")/.."
bash scripts/deps.sh cmake g++ make libgdbm-dev libgtest-dev
jobs=$(nproc)
status=0
for kind in release sanitize; do
  dir=build-test-$kind
  if [ $kind = release ]; then flags="-DCMAKE_BUILD_TYPE=Release"
  else flags="-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVA_SANITIZE=ON"; fi
  echo "== $kind build"
  cmake -S . -B "$dir" $flags >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "== $kind tests"
  (cd "$dir" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
     ctest --output-on-failure -j"$jobs") || status=1
done
exit $status
