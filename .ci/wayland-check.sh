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
. .ci/lib.sh
. tests/servers/test_servers.sh
program=$build/app/sonivex
[ -x "$program" ] || fail "missing $program: build first (scripts/build.sh)"
for tool in weston Xvfb xauth xdotool import parec sox; do
  command -v "$tool" >/dev/null || fail "missing $tool (weston: apt-get install weston)"
done
rerun_with_test_server SONIVEX_WAYLAND_IN_SERVER "$(first_test_server)" --graph-rate 44100 -- "$0" "$@"
rerun_in_xvfb SONIVEX_WAYLAND_IN_XVFB "$0" "$@"
screenshot=${1:-}

work=$(mktemp -d /tmp/sonivex-wayland-XXXXXX)
pids=()
# The program's own lines; its Wayland protocol log (WAYLAND_DEBUG, below)
# only where it ended.
program_log() {
  grep -v '^\[ *[0-9.]*\]' "$work/sonivex.log" || true
  echo "(the last of its protocol log:)"
  grep '^\[ *[0-9.]*\]' "$work/sonivex.log" | tail -n 20
}
# On a failure, weston's log and the program's, then the processes stopped.
show_logs_and_stop() {
  local status=$?
  if ((status)); then
    sed 's/^/weston: /' "$work/weston.log" >&2 || true
    [ ! -f "$work/sonivex.log" ] || program_log | sed 's/^/sonivex: /' >&2
  fi
  ((${#pids[@]} == 0)) || stop_pids "${pids[@]}"
  rm -rf "$work"
}
trap show_logs_and_stop EXIT

# weston's screen is one colour until its shell has drawn the desktop
# (background and panel), which the program then comes onto as on a user's.
desktop_shown() { (($(import -window root -format '%k' info: 2>/dev/null || echo 0) > 1)); }

# weston's socket goes into the test server's runtime folder, which is
# this run's own.
weston --backend=x11-backend.so --width=800 --height=600 --socket=wayland-sonivex --idle-time=0 \
  --log="$work/weston.log" &
pids+=($!)
wait_until --alive "${pids[-1]}" 20 test -S "$XDG_RUNTIME_DIR/wayland-sonivex" || fail "weston did not start"
wait_until --alive "${pids[-1]}" 20 desktop_shown || fail "weston's shell showed no desktop"

# Wayland clients are not X windows, so nothing outside the program names
# its windows; its protocol log does: which of its toplevels the compositor
# gave the keyboard to, whose keys xdotool's go to.
WAYLAND_DEBUG=1 WAYLAND_DISPLAY=wayland-sonivex QT_QPA_PLATFORM=wayland "$program" >"$work/sonivex.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")

# Prints "window" while the program's first toplevel (its window) has the
# keyboard or the pointer, the title of another toplevel (a box) while that
# has it, and nothing while none has. Object numbers are used again once
# freed, so a new toplevel takes its surface's number afresh.
focus_of() { # keyboard|pointer
  awk -v device="wl_$1" '
    function id(line, kind) { # the number of the first object of that kind named
      if (!match(line, kind "@[0-9]+")) return ""
      return substr(line, RSTART + length(kind) + 1, RLENGTH - length(kind) - 1)
    }
    / -> xdg_wm_base@[0-9]+\.get_xdg_surface\(/ { surface_of[id($0, "xdg_surface")] = id($0, "wl_surface") }
    / -> xdg_surface@[0-9]+\.get_toplevel\(/ {
      s = surface_of[id($0, "xdg_surface")]
      toplevel_surface[id($0, "xdg_toplevel")] = s
      title[s] = ""
      if (window == "") window = s
    }
    / -> xdg_toplevel@[0-9]+\.set_title\("/ {
      t = $0
      sub(/^[^(]*\("/, "", t)
      sub(/"\)$/, "", t)
      title[toplevel_surface[id($0, "xdg_toplevel")]] = t
    }
    !/ -> / && $0 ~ " " device "@[0-9]+\\.enter\\(" { focus = id($0, "wl_surface") }
    !/ -> / && $0 ~ " " device "@[0-9]+\\.leave\\(" { focus = "" }
    END { if (focus != "") print (focus == window ? "window" : title[focus]) }
  ' "$work/sonivex.log"
}
keyboard_on() { [ "$(focus_of keyboard)" = "$1" ]; }
# A box has the keyboard, not the window: the program's boxes show its title.
box_has_keyboard() { keyboard_on "Sonivex..."; }
window_has_keyboard() { keyboard_on window; }
chooser_has_keyboard() { keyboard_on "Set WaveAudio Format to PCM 44,100 16 Bit Stereo"; }
pointer_on_window() { [ "$(focus_of pointer)" = window ]; }

stream_volume() { # the first channel of the program's stream, in PulseAudio units
  pactl list sink-inputs | awk '/^Sink Input #/ { v = "" } /^[[:space:]]*Volume:/ { v = $3 }
    /application.name = "Sonivex"/ && v != "" { print v; exit }'
}
has_stream() { [ -n "$(stream_volume)" ]; }
no_stream() { ! has_stream; }
volume_below() { # volume
  local v
  v=$(stream_volume)
  [ -n "$v" ] && ((v < $1))
}
parec_connected() { [ -n "$(pactl list short source-outputs 2>/dev/null)" ]; }
recorded_at_least() { [ "$(stat -c %s "$work/monitor.raw")" -ge "$1" ]; }
rate=44100
frame_bytes=4

wait_until --alive "$program_pid" 20 box_has_keyboard || fail "the format notice did not take the keyboard"
xdotool key Return # the format notice
wait_until --alive "$program_pid" 10 chooser_has_keyboard || fail "the format chooser did not take the keyboard"
xdotool key Return # the format chooser
# weston gives the keyboard back to the window a while after the chooser
# has gone (about a second here); keys before that are lost.
wait_until --alive "$program_pid" 10 window_has_keyboard || fail "the window did not get the keyboard back"
parec --raw --format=s16le --rate=$rate --channels=2 --device=nullsink.monitor >"$work/monitor.raw" &
parec_pid=$!
pids+=("$parec_pid")
wait_until --alive "$parec_pid" 10 parec_connected || fail "parec did not connect"
xdotool key alt+t
wait_until 10 has_stream || fail "Alt+T started no stream"
# Half a second of the monitor from the moment the stream exists: it plays,
# and the window, which turned to Test_ON before the stream opened, has been
# repainted for the picture.
played_from=$(stat -c %s "$work/monitor.raw")
wait_until 10 recorded_at_least $((played_from + rate * frame_bytes / 2)) || fail "the monitor stopped"
[ -n "$screenshot" ] && import -window root "$screenshot"
before=$(stream_volume)
# weston moves its pointer by the X pointer's moves, not to its place, and
# may start out of step with it: a move to the far corner and back pins it
# to the origin (it stops at the screen's edge), in step from then on.
xdotool mousemove 799 599 mousemove 0 0
# The bar's track below its knob, where the window stands on weston's
# 800x600 desktop: a page down.
xdotool mousemove 388 380
wait_until --alive "$program_pid" 10 pointer_on_window || fail "the pointer did not come onto the window"
xdotool click 1
wait_until 10 volume_below "$before" || fail "a click on the bar left the stream's volume at $(stream_volume) (was $before)"
after=$(stream_volume)
xdotool key alt+t
wait_until 10 no_stream || fail "Alt+T did not stop the stream"
stop_pids "$parec_pid"

rms=$(sox -t raw -r $rate -e signed -b 16 -c 2 "$work/monitor.raw" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }')
awk -v r="${rms:-0}" 'BEGIN { exit !(r > 0.05) }' || fail "the monitor heard (next to) nothing: RMS ${rms:-none}"

xdotool key alt+e
wait_until --alive "$program_pid" 10 box_has_keyboard || fail "the quit question did not take the keyboard"
xdotool key Return # Yes to the quit question
status=0
timeout 10 tail --pid="$program_pid" -f /dev/null || fail "the program did not end after Exit and Yes"
wait "$program_pid" || status=$?
((status == 0)) || fail "exit status $status, expected 0"
say "PASS (stream volume $before -> $after after the click, monitor RMS $rms)"
