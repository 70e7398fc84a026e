#!/usr/bin/env bash
# Builds the engine (release) and starts it on the console.
set -e
cd "$(dirname "$0")/.."
bash scripts/deps.sh cmake g++ make libgdbm-dev libgtest-dev
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build -j"$(nproc)" --target torva >/dev/null
exec ./build/torva
