#!/usr/bin/env bash
# Builds the test suite with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/
# and runs it headless; any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
# GCC's "undefined" group leaves out a float cast that cannot hold its value (NaN to an
# integer), division of floats by zero and the strict array bounds: they are added by name.
SANITIZE="address,undefined,float-cast-overflow,float-divide-by-zero,bounds-strict"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKESTA_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-O1 -g -fsanitize=$SANITIZE -fno-omit-frame-pointer -fno-sanitize-recover=all" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=$SANITIZE" >/dev/null
cmake --build build-asan -j"${JOBS:-$(nproc)}"
cd build-asan
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"${JOBS:-$(nproc)}"
