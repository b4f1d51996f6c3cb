#!/usr/bin/env bash
# Installs what is missing to build and run Sonivex (no sound server: it
# plays through the desktop's), builds it and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
bash scripts/build.sh --run
exec "$build/app/sonivex"
