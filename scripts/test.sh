#!/usr/bin/env bash
# Builds the engine twice (release, and address + undefined-behaviour
# sanitizers) and runs every test against both builds, then the parallel
# search's tests under the thread sanitizer; where clang++ is
# installed (as root it is installed when missing), also builds the fuzz
# targets and gives each a short run.
set -e
cd "$(dirname "$0")/.."
bash scripts/deps.sh cmake g++ make libgdbm-dev libgtest-dev python3
# The normal binary book is built from scid.eco; without it, from hand lines.
bash scripts/deps.sh scid-data || true
# The UCI client test drives the engine through node-uci and chess.js from
# the npm registry, installed into tests/uci_client (as root Node.js and npm
# are installed when missing); without them that test is skipped.
if [ "$(id -u)" -eq 0 ] && ! command -v npm >/dev/null; then bash scripts/deps.sh nodejs npm || true; fi
if command -v npm >/dev/null && [ ! -d tests/uci_client/node_modules/node-uci ]; then
  (cd tests/uci_client && npm ci --ignore-scripts --no-audit --no-fund >/dev/null) ||
    echo "== the UCI client libraries could not be installed: their test is skipped"
fi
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
  # ctest runs each unit test in a process of its own; once, all of them run
  # in one process in a random order, so that a test that depends on what
  # another left behind fails (the seed is printed for a rerun).
  if [ $kind = release ]; then
    echo "== release unit tests shuffled in one process"
    (cd "$dir/tests" && ./torva_tests --gtest_shuffle --gtest_random_seed=0 \
       > shuffled.log 2>&1; rc=$?; grep -E '^Note: Randomizing|^\[  FAILED|^\[  PASSED|Failure' shuffled.log
       exit $rc) || status=1
  fi
done
# The parallel search under the thread sanitizer: only its own tests (four
# threads started and stopped over and over, a UCI session on two threads).
echo "== thread sanitizer build"
cmake -S . -B build-test-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVA_TSAN=ON >/dev/null
cmake --build build-test-tsan -j"$jobs" --target torva_tests
echo "== thread sanitizer tests"
(cd build-test-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j"$jobs" \
   -R '^Threads\.|^uci_session\.threads$') || status=1
# The fuzz targets need clang++ and its libFuzzer runtime; only root can add them.
if [ "$(id -u)" -eq 0 ]; then
  bash scripts/deps.sh clang || true
  bash scripts/deps.sh libclang-rt-dev || true
fi
if command -v clang++ >/dev/null; then
  echo "== fuzz build"
  cmake -S . -B build-test-fuzz -DTORVA_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build-test-fuzz -j"$jobs"
  echo "== fuzz tests"
  (cd build-test-fuzz && ctest --output-on-failure -j"$jobs" -L fuzz) || status=1
else
  echo "== no clang++: fuzz targets not built (apt-get install clang libclang-rt-dev)"
fi
exit $status
