#!/usr/bin/env bash
# Starts or stops a private PulseAudio server with a null sink for the tests.
#   eval "$(tools/test-pulse.sh start)"   # prints the exports to use it
#   tools/test-pulse.sh stop
# The server lives under $SONIVEX_PULSE_DIR (default /tmp/sonivex-pulse) and
# logs to server.log there at $SONIVEX_PULSE_LOG_LEVEL (default notice; at
# debug it logs each underrun of a stream it plays).
set -euo pipefail
dir=${SONIVEX_PULSE_DIR:-/tmp/sonivex-pulse}
case "${1:-}" in
start)
  "$0" stop >/dev/null 2>&1 || true
  mkdir -p "$dir/runtime" "$dir/home"
  chmod 700 "$dir/runtime"
  # PULSE_SERVER too: one left over from another server would send the
  # checks below there.
  export XDG_RUNTIME_DIR="$dir/runtime" HOME="$dir/home" PULSE_SERVER="unix:$dir/runtime/pulse/native"
  # norewinds=1: without it the monitor loses the first frames.
  pulseaudio --daemonize=no -n --exit-idle-time=-1 --disallow-exit \
    --log-level="${SONIVEX_PULSE_LOG_LEVEL:-notice}" --log-target=stderr \
    --load="module-null-sink sink_name=nullsink rate=44100 channels=2 format=s16le norewinds=1" \
    --load="module-native-protocol-unix auth-anonymous=1" \
    >"$dir/server.log" 2>&1 &
  echo $! >"$dir/pid"
  for _ in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  pactl info >/dev/null 2>&1 || { echo "test PulseAudio server did not start; see $dir/server.log" >&2; exit 1; }
  pactl set-default-sink nullsink
  echo "export XDG_RUNTIME_DIR='$dir/runtime' PULSE_SERVER='unix:$dir/runtime/pulse/native' SONIVEX_TEST_PULSE=1"
  ;;
stop)
  if [ -f "$dir/pid" ]; then
    kill "$(cat "$dir/pid")" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$(cat "$dir/pid")" 2>/dev/null || break; sleep 0.1; done
    rm -f "$dir/pid"
  fi
  ;;
*) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
