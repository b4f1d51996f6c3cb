#!/usr/bin/env bash
# The real program on the test PulseAudio server under Xvfb, driven with the
# keyboard as a user would: the format notice (Enter), the format chooser
# (Enter), Alt+T plays for two seconds while the sink's monitor is recorded,
# Alt+T stops, Alt+E and Enter quit; the program must end with status 0 and
# the monitor must have heard the signal.
#   program_e2e.sh PATH/TO/sonivex [SCREENSHOT.png]
# With a second argument the window is saved there once the chooser is closed.
# Exits 77 (skipped) without a test server (tests/servers/with-test-server.sh) or X tools.
set -euo pipefail
program=$1
screenshot=${2:-}
if [ -z "${SONIVEX_TEST_PULSE:-}" ]; then echo "no test server"; exit 77; fi
for tool in xvfb-run xdotool import parec sox; do
  command -v "$tool" >/dev/null || { echo "missing $tool"; exit 77; }
done
root=$(cd "$(dirname "$(readlink -f "$0")")/../.." && pwd)
. "$root/scripts/lib.sh"
rerun_in_xvfb SONIVEX_E2E_IN_XVFB "$0" "$@"
unset QT_QPA_PLATFORM

work=$(mktemp -d)
trap 'kill "${parec_pid:-}" "${pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

# The window's place and size as designed (no window manager, so no frame).
window_geometry=270x260+245+99

wait_count() { # title count: until that many windows of that title show
  for _ in $(seq 1 100); do
    [ "$(xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l)" -ge "$2" ] && return 0
    sleep 0.1
  done
  echo "no $2 windows '$1' showed" >&2
  return 1
}

wait_gone() { # title
  for _ in $(seq 1 100); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  echo "window '$1' did not close" >&2
  return 1
}

"$program" &
pid=$!

# The notice comes first, in a box captioned with the program's title, as
# the window is.
title='^Sonivex\.\.\.$'
wait_count "$title" 2
sleep 0.3
xdotool key Return
wait_count '^Set WaveAudio Format to PCM 44,100 16 Bit Stereo$' 1
sleep 0.3
xdotool key Return
wait_gone '^Set WaveAudio Format'
sleep 0.5
if [ -n "$screenshot" ]; then
  import -window root -crop "$window_geometry" +repage "$screenshot"
fi

# Without a window manager nobody hands the focus back from the closed
# chooser; give it to the main window as a click on it would.
xdotool search --onlyvisible --name "$title" windowfocus --sync

parec --raw --format=s16le --rate=44100 --channels=2 --device=nullsink.monitor >"$work/monitor.raw" &
parec_pid=$!
sleep 0.3
xdotool key alt+t
sleep 2
xdotool key alt+t
sleep 0.5
kill "$parec_pid"
wait "$parec_pid" 2>/dev/null || true

xdotool key alt+e
wait_count "$title" 2
sleep 0.3
xdotool key Return
status=0
timeout 10 tail --pid="$pid" -f /dev/null || { echo "the program did not end after Exit and Yes" >&2; exit 1; }
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { echo "exit status $status, expected 0" >&2; exit 1; }

rms=$(sox -t raw -r 44100 -e signed -b 16 -c 2 "$work/monitor.raw" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
echo "monitor RMS amplitude: ${rms:-none}"
awk -v r="${rms:-0}" 'BEGIN { exit !(r > 0.05) }' || { echo "the monitor heard (next to) nothing" >&2; exit 1; }
echo "ok"
