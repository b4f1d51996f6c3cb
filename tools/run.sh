#!/usr/bin/env bash
# Installs what is missing to build and run Sonivex (no sound server: it
# plays through the desktop's), builds it and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh --run
exec "${SONIVEX_BUILD_DIR:-build}/app/sonivex"
