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
for tool in Xvfb xauth xdotool import parec sox; do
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

rate=44100
frame_bytes=4
fail() { echo "$*" >&2; exit 1; }
shown() { [ "$(xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l)" -ge "$2" ]; } # title count
gone() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }

# Whether the newest window of that title has the keyboard focus: a box or
# dialog takes keys only then. X gives a client's windows rising ids, so the
# newest has the largest.
newest_has_focus() { # title
  local newest
  newest=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | sort -n | tail -1)
  [ -n "$newest" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$newest" ]
}
has_sink_input() { [ -n "$(pactl list short sink-inputs 2>/dev/null)" ]; }
no_sink_input() { ! has_sink_input; }
parec_connected() { [ -n "$(pactl list short source-outputs 2>/dev/null)" ]; }
recorded_at_least() { [ "$(stat -c %s "$work/monitor.raw")" -ge "$1" ]; }

"$program" &
pid=$!

# The notice comes first, in a box captioned with the program's title, as
# the window is.
title='^Sonivex\.\.\.$'
chooser='^Set WaveAudio Format to PCM 44,100 16 Bit Stereo$'
wait_until 10 shown "$title" 2 || fail "the box did not show"
wait_until 10 newest_has_focus "$title" || fail "the notice did not take the focus"
xdotool key Return
wait_until 10 shown "$chooser" 1 || fail "the chooser did not show"
wait_until 10 newest_has_focus "$chooser" || fail "the chooser did not take the focus"
if [ -n "$screenshot" ]; then
  # The program's windows have no X background, so where the chooser stood
  # over the window its pixels stay until the program repaints there.
  window_picture() { import -window root -crop "$window_geometry" +repage rgb:- | md5sum; }
  repainted() { [ "$(window_picture)" != "$under_chooser" ]; }
  under_chooser=$(window_picture)
fi
xdotool key Return
wait_until 10 gone "$chooser" || fail "the chooser did not close"

# Without a window manager nobody hands the focus back from the closed
# chooser; give it to the main window as a click on it would.
xdotool search --onlyvisible --name "$title" windowfocus --sync
if [ -n "$screenshot" ]; then
  # Only for the picture, so no failure: had the chooser not drawn itself yet
  # when its place was read, the deadline only delays the picture.
  wait_until 5 repainted || echo "the window's picture did not change after the chooser closed" >&2
  import -window root -crop "$window_geometry" +repage "$screenshot"
fi

parec --raw --format=s16le --rate=$rate --channels=2 --device=nullsink.monitor >"$work/monitor.raw" &
parec_pid=$!
wait_until 10 parec_connected || fail "parec did not connect"
xdotool key alt+t
wait_until 10 has_sink_input || fail "Alt+T started no stream"
# Two seconds of the monitor from the moment the stream exists.
played_from=$(stat -c %s "$work/monitor.raw")
wait_until 20 recorded_at_least $((played_from + 2 * rate * frame_bytes)) || fail "the monitor stopped"
xdotool key alt+t
wait_until 10 no_sink_input || fail "the second Alt+T did not end the stream"
kill "$parec_pid"
wait "$parec_pid" 2>/dev/null || true

xdotool key alt+e
wait_until 10 shown "$title" 2 || fail "the box did not show"
wait_until 10 newest_has_focus "$title" || fail "the quit question did not take the focus"
xdotool key Return
status=0
timeout 10 tail --pid="$pid" -f /dev/null || fail "the program did not end after Exit and Yes"
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status, expected 0"

rms=$(sox -t raw -r $rate -e signed -b 16 -c 2 "$work/monitor.raw" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
echo "monitor RMS amplitude: ${rms:-none}"
awk -v r="${rms:-0}" 'BEGIN { exit !(r > 0.05) }' || fail "the monitor heard (next to) nothing"
echo "ok"
