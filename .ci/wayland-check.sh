#!/usr/bin/env bash
# The program as a native Wayland client (Qt's wayland platform) under
# weston, which runs as a window inside Xvfb and passes on the keys xdotool
# sends it: the format notice and the chooser answered with Enter, Alt+T
# plays while the sink's monitor is recorded, a click on the bar's track
# lowers the level, Alt+T stops, Alt+E and Enter quit. Fails unless the
# stream appears and goes, the monitor hears the signal, the stream's
# volume falls with the click, and the program ends with status 0.
#   .ci/wayland-check.sh [SCREENSHOT.png]   (the screen while it plays)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
. tests/servers/test_servers.sh
program=$build/app/sonivex
[ -x "$program" ] || { echo "missing $program: build first (scripts/build.sh)" >&2; exit 2; }
for tool in weston xvfb-run xdotool import parec sox; do
  command -v "$tool" >/dev/null || { echo "missing $tool (weston: apt-get install weston)" >&2; exit 2; }
done
rerun_with_test_server SONIVEX_WAYLAND_IN_SERVER "$(first_test_server)" --graph-rate 44100 -- "$0" "$@"
rerun_in_xvfb SONIVEX_WAYLAND_IN_XVFB "$0" "$@"
screenshot=${1:-}

work=$(mktemp -d /tmp/sonivex-wayland-XXXXXX)
pids=()
trap '((${#pids[@]})) && stop_pids "${pids[@]}"; rm -rf "$work"' EXIT
fail() {
  echo "wayland-check: FAIL: $1" >&2
  sed 's/^/weston: /' "$work/weston.log" >&2
  sed 's/^/sonivex: /' "$work/sonivex.log" >&2
  exit 1
}

# weston's socket goes into the test server's runtime folder, which is
# this run's own.
weston --backend=x11-backend.so --width=800 --height=600 --socket=wayland-sonivex --idle-time=0 \
  --log="$work/weston.log" &
pids+=($!)
wait_until 20 test -S "$XDG_RUNTIME_DIR/wayland-sonivex" || fail "weston did not start"
sleep 1 # its shell draws the desktop

WAYLAND_DISPLAY=wayland-sonivex QT_QPA_PLATFORM=wayland "$program" >"$work/sonivex.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")

stream_volume() { # the first channel of the program's stream, in PulseAudio units
  pactl list sink-inputs | awk '/^Sink Input #/ { v = "" } /^[[:space:]]*Volume:/ { v = $3 }
    /application.name = "Sonivex"/ && v != "" { print v; exit }'
}
has_stream() { [ -n "$(stream_volume)" ]; }
no_stream() { ! has_stream; }

# No window titles to wait for: Wayland clients are not X windows. The two
# boxes come up within a second of the start on an idle machine.
sleep 3
xdotool key Return # the format notice
sleep 1
xdotool key Return # the format chooser
sleep 1
parec --raw --format=s16le --rate=44100 --channels=2 --device=nullsink.monitor >"$work/monitor.raw" &
parec_pid=$!
pids+=("$parec_pid")
sleep 0.3
xdotool key alt+t
wait_until 10 has_stream || fail "Alt+T started no stream"
sleep 1
[ -n "$screenshot" ] && import -window root "$screenshot"
before=$(stream_volume)
# The bar's track below its knob, where the window stands on weston's
# 800x600 desktop: a page down.
xdotool mousemove 388 380 click 1
sleep 1
after=$(stream_volume)
((${after:-before} < before)) || fail "a click on the bar left the stream's volume at $after (was $before)"
xdotool key alt+t
wait_until 10 no_stream || fail "Alt+T did not stop the stream"
stop_pids "$parec_pid"

rms=$(sox -t raw -r 44100 -e signed -b 16 -c 2 "$work/monitor.raw" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }')
awk -v r="${rms:-0}" 'BEGIN { exit !(r > 0.05) }' || fail "the monitor heard (next to) nothing: RMS ${rms:-none}"

xdotool key alt+e
sleep 1
xdotool key Return # Yes to the quit question
status=0
timeout 10 tail --pid="$program_pid" -f /dev/null || fail "the program did not end after Exit and Yes"
wait "$program_pid" || status=$?
((status == 0)) || fail "exit status $status, expected 0"
echo "wayland-check: PASS (stream volume $before -> $after after the click, monitor RMS $rms)"
