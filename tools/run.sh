#!/usr/bin/env bash
# Installs what is missing, builds Sonivex and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
build=${SONIVEX_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)"
exec "$build/app/sonivex"
