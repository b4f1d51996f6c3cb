#!/usr/bin/env bash
# Installs what is missing, builds Sonivex and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
exec "${SONIVEX_BUILD_DIR:-build}/app/sonivex"
