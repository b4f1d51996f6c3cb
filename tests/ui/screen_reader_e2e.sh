#!/usr/bin/env bash
# The real program as a screen reader meets it: under Xvfb, on a session bus
# and accessibility bus of this run's own; screen_reader_check.py reads it
# through AT-SPI as Orca would.
#   screen_reader_e2e.sh PATH/TO/sonivex [no-device|chooser|path-check]
# no-device (the default): with no sound server, so the "No Wave Audio
# Device!" box comes up over the window.
# chooser: on the run's test server (tests/servers/with-test-server.sh), so
# the format notice and then the format chooser come up.
# path-check: on the run's test server too, then the path check's dialog.
# Exits 77 (skipped) without Xvfb, xdotool, a session bus or pyatspi, and in
# chooser mode without a test server.
set -euo pipefail
program=$(realpath "$1")
mode=${2:-no-device}
here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$root/scripts/lib.sh"
# Debian's python, where python3-pyatspi installs.
python=/usr/bin/python3
launcher=/usr/libexec/at-spi-bus-launcher
for tool in Xvfb xauth xdotool dbus-run-session "$launcher"; do
  command -v "$tool" >/dev/null || { echo "missing $tool"; exit 77; }
done
"$python" -c 'import pyatspi' 2>/dev/null || { echo "missing python3-pyatspi"; exit 77; }
case $mode in
no-device) ;;
chooser | path-check) [ "${SONIVEX_TEST_PULSE:-}" = 1 ] || { echo "no test server (tests/servers/with-test-server.sh)"; exit 77; } ;;
*) echo "usage: $0 PATH/TO/sonivex [no-device|chooser|path-check]" >&2; exit 2 ;;
esac

if [ "${SONIVEX_A11Y_INNER:-}" != 1 ]; then
  export SONIVEX_A11Y_INNER=1
  exec dbus-run-session -- "$0" "$@"
fi
rerun_in_xvfb SONIVEX_A11Y_IN_XVFB "$0" "$@"

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
if [ "$mode" = no-device ]; then
  # Nowhere to play: the device check's box is the one to read.
  export PULSE_SERVER=unix:/nonexistent/sonivex/native
fi
"$launcher" --launch-immediately &
launcher_pid=$!
"$program" &
pid=$!
trap 'stop_pids "$pid" "$launcher_pid"' EXIT
"$python" "$here/screen_reader_check.py" "$mode"
