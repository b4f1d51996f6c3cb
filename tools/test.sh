#!/usr/bin/env bash
# Installs what is missing, builds, starts a private PulseAudio server with a
# null sink, and runs the whole test suite under ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
eval "$(tools/test-pulse.sh start)"
trap 'tools/test-pulse.sh stop' EXIT
export QT_QPA_PLATFORM=offscreen
# A hung test fails after five minutes instead of holding the run.
ctest --test-dir "${SONIVEX_BUILD_DIR:-build}" --output-on-failure --timeout 300 -j"$(nproc)" "$@"
