#!/usr/bin/env bash
# Installs what is missing and builds Sonivex (Release) into
# ${SONIVEX_BUILD_DIR:-build}: everything, or only the targets named.
#   tools/build.sh [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
build=${SONIVEX_BUILD_DIR:-build}
targets=()
(($#)) && targets=(--target "$@")
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
