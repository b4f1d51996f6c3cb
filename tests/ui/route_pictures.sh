#!/usr/bin/env bash
# The README's pictures of a route past the first sink: the real program on
# a private PipeWire server under Xvfb, playing to an effects program's sink
# ("Effects", a null sink) whose monitor a loopback at 50 % carries to
# PipeWire's ALSA sink on an ALSA file PCM ("Built-in Audio"). It saves the
# Test button's tooltip while the noise plays, over the window, and the path
# check after Check, recording the device's own sink.
#   tests/servers/with-test-server.sh pipewire --graph-rate 44100 -- \
#     tests/ui/route_pictures.sh build/app/sonivex TOOLTIP.png CHECK.png
# Not in the suite: the words it shows are the end-to-end tests' business.
set -euo pipefail
program=$(readlink -f "$1")
tooltip_png=$2
check_png=$3
[ "${SONIVEX_TEST_SERVER:-}" = pipewire ] || { echo "needs with-test-server.sh pipewire" >&2; exit 2; }
root=$(cd "$(dirname "$(readlink -f "$0")")/../.." && pwd)
. "$root/scripts/lib.sh"
export SONIVEX_XVFB_SCREEN=1400x1100x24
rerun_in_xvfb SONIVEX_PICTURES_IN_XVFB "$0" "$@"
unset QT_QPA_PLATFORM
trap 'kill "${pid:-}" 2>/dev/null || true' EXIT
fail() { echo "$*" >&2; exit 1; }
shown() { [ "$(xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l)" -ge "$2" ]; }
sink_listed() { pactl list short sinks | grep -q "	$1	"; }
playing_to_effects() { pactl list sink-inputs | grep -q 'application.name = "Sonivex"'; }

dir=$SONIVEX_TEST_SERVER_DIR
echo "pcm.sonivex_builtin { type file slave.pcm \"null\" file \"$dir/builtin.raw\" format \"raw\" }" \
  >>"$dir/home/.asoundrc"
pw-cli create-node adapter '{ factory.name=api.alsa.pcm.sink node.name=builtin node.description="Built-in Audio"
  media.class=Audio/Sink api.alsa.path=sonivex_builtin audio.format=S16LE audio.rate=44100 audio.channels=2
  object.linger=true }' >/dev/null
wait_until 10 sink_listed builtin || fail "no ALSA sink"
pactl load-module module-null-sink sink_name=effects sink_properties='device.description="Effects"' >/dev/null
wait_until 10 sink_listed effects || fail "no effects sink"
pactl load-module module-loopback source=effects.monitor sink=builtin >/dev/null
loop_input() { pactl list sink-inputs | awk '/^Sink Input #/ { id = substr($3, 2) } /node.name = "output.loopback/ { print id }'; }
wait_until 10 test -n "$(loop_input)" || fail "no loopback"
pactl set-sink-input-volume "$(loop_input)" 50%
pactl set-default-sink effects

"$program" &
pid=$!
title='^Sonivex\.\.\.$'
chooser='^Set WaveAudio Format to PCM 44,100 16 Bit Stereo$'
wait_until 10 shown "$title" 2 || fail "the notice did not show"
xdotool key Return
wait_until 10 shown "$chooser" 1 || fail "the chooser did not show"
xdotool key Return
main=$(xdotool search --onlyvisible --name "$title" | head -1)
xdotool windowfocus --sync "$main"
xdotool key alt+t
wait_until 10 playing_to_effects || fail "Alt+T played nothing"
# The graph's route and its rate settle within a second of playing.
sleep 2
eval "$(xdotool getwindowgeometry --shell "$main")"
# The Test button, as the form places it.
xdotool mousemove $((X + 219)) $((Y + 212))
sleep 3
import -window root -crop 660x480+$((X - 5))+$((Y - 4)) +repage "$tooltip_png"
xdotool mousemove 0 0
xdotool key ctrl+k
wait_until 10 shown '^Path check$' 1 || fail "the check did not open"
xdotool key alt+c
# 3.5 s of recording and the comparison.
sleep 8
import -window "$(xdotool search --onlyvisible --name '^Path check$' | tail -1)" "$check_png"
echo "saved $tooltip_png and $check_png"
