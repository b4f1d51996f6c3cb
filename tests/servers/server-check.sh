#!/usr/bin/env bash
# The reference client on a test server: pacat plays seconds of fixed
# pseudo-random 16-bit stereo at 44,100 Hz to the default sink while parec
# records the sink's monitor, and every recorded frame is compared with what
# was played. Prints the frames compared, the frames that differ, and each
# run of silence inside the signal (a dropout: the graph played a cycle
# without data, for every client alike) with its length and how many played
# frames went with it (none if they were only delayed; a skip forward soon
# after the silence, as the graph catches up, counts with it). Fails on any
# changed, shifted or repeated frame, or if the recording misses the
# signal's start or end; dropouts are counted, not failed: they are the
# server's. The comparison is frame-check's (built with the tests, in the
# build folder of scripts/lib.sh).
# Run it inside tests/servers/with-test-server.sh:
#   tests/servers/with-test-server.sh pipewire --graph-rate 44100 -- tests/servers/server-check.sh [seconds]
set -euo pipefail
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
seconds=${1:-10}
rate=44100
: "${SONIVEX_TEST_SERVER:?run inside tests/servers/with-test-server.sh}"
frame_check=$build/tests/servers/frame-check
[ -x "$frame_check" ] || { echo "missing $frame_check: build first (scripts/build.sh)" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/sonivex-server-check-XXXXXX")
parec_pid=""
trap '[ -n "$parec_pid" ] && kill "$parec_pid" 2>/dev/null; rm -rf "$work"' EXIT

# Never a zero frame, so silence in the recording is never the signal.
python3 - "$work/played.raw" "$((seconds * rate))" <<'EOF'
import struct, sys
path, frames = sys.argv[1], int(sys.argv[2])
x, out = 1, bytearray()
for _ in range(frames):
    x = (x * 1103515245 + 12345) & 0x7FFFFFFF
    left, right = (x >> 15) & 0xFFFF or 1, (x >> 3) & 0xFFFF or 1
    out += struct.pack("<HH", left, right)
open(path, "wb").write(out)
EOF

format=(--raw --format=s16le --rate="$rate" --channels=2)
parec --device=nullsink.monitor "${format[@]}" --latency-msec=20 >"$work/heard.raw" &
parec_pid=$!
# The monitor sends silence as soon as the recording runs.
wait_until --alive "$parec_pid" 10 test -s "$work/heard.raw" || { echo "server-check: parec recorded nothing" >&2; exit 1; }
pacat "${format[@]}" "$work/played.raw" &
pacat_pid=$!
# The rate the sink actually runs at while it plays: its negotiated format.
sink_rate() {
  pw-dump nullsink 2>/dev/null | python3 -c '
import json, sys
for node in json.load(sys.stdin):
    for f in node.get("info", {}).get("params", {}).get("Format", []):
        print(f.get("rate", "?")); sys.exit()
sys.exit(1)'
}
graph=""
if [ "$SONIVEX_TEST_SERVER" = pipewire ]; then
  wait_until --alive "$pacat_pid" 10 sink_rate && graph=$(sink_rate) || graph="?"
fi
wait "$pacat_pid"
# The last frames played have reached the monitor.
heard_to_the_end() {
  python3 - "$work/played.raw" "$work/heard.raw" <<'TAIL'
import sys
tail = open(sys.argv[1], "rb").read()[-64:]
sys.exit(0 if tail in open(sys.argv[2], "rb").read() else 1)
TAIL
}
wait_until --alive "$parec_pid" 5 heard_to_the_end || echo "server-check: the signal's end was not heard within 5 s" >&2
kill "$parec_pid"
wait "$parec_pid" 2>/dev/null || true
parec_pid=""

echo "server-check: $SONIVEX_TEST_SERVER${graph:+, sink running at $graph Hz}, $seconds s played by pacat"
"$frame_check" "$work/played.raw" "$work/heard.raw" | sed 's/^/server-check: /'
