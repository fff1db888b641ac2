#!/usr/bin/env bash
# Configures and builds into build/ (the program and its folder end up in build/bin).
# With target names, builds only those (and what they need); without, everything.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j"${JOBS:-$(nproc)}" "${targets[@]}"
