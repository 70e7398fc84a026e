#!/usr/bin/env bash
# Builds the engine (release) and its opening books, and starts it on the
# console in the play folder build/play, which holds the books and the
# learn files the engine writes. Arguments go to the engine (torva --help).
set -e
cd "$(dirname "$0")/.."
bash scripts/deps.sh cmake g++ make libgdbm-dev libgtest-dev python3 scid-data
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build -j"$(nproc)" --target torva books >/dev/null
cd build/play
exec ../torva "$@"
