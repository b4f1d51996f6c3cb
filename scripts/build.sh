#!/usr/bin/env bash
# Installs what is missing and builds Sonivex (Release) into the build
# folder (build in scripts/lib.sh): everything, or only the targets named.
#   scripts/build.sh [target...]     with the tests and benchmarks (scripts/deps.sh test)
#   scripts/build.sh --run           only the program (scripts/deps.sh run); the tests
#                                  and benchmarks stay configured only where their
#                                  packages are already installed
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
deps='test'
options=(-DSONIVEX_BUILD_TESTS=ON -DSONIVEX_BUILD_BENCH=ON)
if [ "${1:-}" = --run ]; then
  deps=run
  options=()
  [ -n "$(missing_packages libgtest-dev libgmock-dev libbenchmark-dev)" ] &&
    options=(-DSONIVEX_BUILD_TESTS=OFF -DSONIVEX_BUILD_BENCH=OFF)
  set -- sonivex
fi
bash scripts/deps.sh "$deps"
targets=()
(($#)) && targets=(--target "$@")
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release "${options[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
