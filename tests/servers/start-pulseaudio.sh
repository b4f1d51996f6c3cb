#!/usr/bin/env bash
# Runs PulseAudio in the foreground as every private test server runs it
# (with-test-server.sh, and the C++ harness's own server per test in
# test_server.cpp): no hardware, no configuration files read, no pid file,
# no idle exit; the null sink "nullsink" (44,100 Hz 16-bit stereo) and the
# native protocol without authentication, which only the caller's private
# XDG_RUNTIME_DIR guards. The server takes the caller's process (exec), so
# the caller's signals reach it.
#   tests/servers/start-pulseaudio.sh [--no-sink] [pulseaudio options...]
# --no-sink: module-always-sink puts in the stand-in instead of the null
# sink, as PulseAudio's default configuration does on a machine without a
# sound card. The options (log settings, more --load=MODULE) go to
# pulseaudio after these.
set -euo pipefail
# norewinds=1: without it the monitor loses the first frames.
sink="module-null-sink sink_name=nullsink rate=44100 channels=2 format=s16le norewinds=1"
if [ "${1:-}" = --no-sink ]; then
  sink=module-always-sink
  shift
fi
exec pulseaudio --daemonize=no -n --use-pid-file=no --exit-idle-time=-1 --disallow-exit \
  --load="$sink" \
  --load="module-native-protocol-unix auth-anonymous=1" \
  "$@"
