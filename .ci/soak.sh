#!/usr/bin/env bash
# Soak: the program's stream plays in real time to the null sink of a
# PulseAudio server of its own (tests/servers/with-test-server.sh) while stress-ng keeps a core busy; the sink's
# monitor is recorded and every frame checked against the synthesis, through
# all seven signals. Fails on any gap, lost or repeated frame, or underrun
# the server logs.
#   .ci/soak.sh [seconds]      default 600 (the ten-minute soak); CI runs 30
# SONIVEX_SOAK_STRESS_WORKERS sets the busy cores (default 1: the other core;
# 0: none, to tell the load's part in a fault from the program's).
# SONIVEX_SOAK_SERVER picks the server (pulseaudio or pipewire; default the
# first test server). On PipeWire the graph's dropouts, which every client
# gets alike, are counted and allowed while the stream never ran dry, and the
# reference client pacat plays as long on the same server afterwards, its
# dropouts counted beside ours (tests/servers/server-check.sh).
# Every gap is shown beside the longest stall of the machine at that moment
# (a sleeping thread woken late). SONIVEX_SOAK_ALLOW_STALLS=1 lets gaps pass
# that such a stall explains, for machines (virtual ones on a busy host) that
# stop longer than a buffer's 92.9 ms; lost or repeated frames always fail.
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/lib.sh
. tests/servers/test_servers.sh
seconds=${1:-600}
workers=${SONIVEX_SOAK_STRESS_WORKERS:-1}
# A server of its own. PulseAudio logs each underrun of the stream it plays
# (at debug, which PipeWire ignores); PipeWire (where the machine allows only
# that) runs its graph at 44.1 kHz (which PulseAudio ignores), and its
# underruns go uncounted.
rerun_with_test_server SONIVEX_SOAK_IN_SERVER --build soak_driver "${SONIVEX_SOAK_SERVER:-$(first_test_server)}" \
  --log-level debug --graph-rate 44100 -- "$0" "$@"
server_options=()
[ "$SONIVEX_TEST_SERVER" = pulseaudio ] && server_options=(--server-log "$SONIVEX_TEST_SERVER_LOG")
[ "$SONIVEX_TEST_SERVER" = pipewire ] && server_options=(--graph-may-drop-out)

stress_pid=""
stop_stress() {
  [ -z "$stress_pid" ] || stop_pids "$stress_pid"
}
trap stop_stress EXIT

if [ "$workers" -gt 0 ]; then
  stress-ng --cpu "$workers" --timeout "$((seconds + 30))s" --quiet &
  stress_pid=$!
fi
say "${seconds}s with stress-ng loading $workers core(s) of $(nproc)"
allow=()
[ "${SONIVEX_SOAK_ALLOW_STALLS:-0}" = 1 ] && allow=(--allow-machine-stalls)
status=0
"$build/tests/soak/soak_driver" --seconds "$seconds" "${server_options[@]}" "${allow[@]}" || status=$?
if [ "$SONIVEX_TEST_SERVER" = pipewire ]; then
  # Beside ours whatever our figures were: a graph that fails every client
  # alike is the server's.
  say "the reference client, as long, on the same server and load"
  tests/servers/server-check.sh "$seconds" || say "the server dropped or changed frames for pacat too (above)"
fi
exit "$status"
