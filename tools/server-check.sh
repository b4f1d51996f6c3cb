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
# server's.
# Run it inside tools/with-test-server.sh:
#   tools/with-test-server.sh pipewire --graph-rate 44100 -- tools/server-check.sh [seconds]
set -euo pipefail
seconds=${1:-10}
rate=44100
: "${SONIVEX_TEST_SERVER:?run inside tools/with-test-server.sh}"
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
sleep 0.5
pacat "${format[@]}" "$work/played.raw" &
pacat_pid=$!
graph=""
if [ "$SONIVEX_TEST_SERVER" = pipewire ]; then
  # The rate the sink actually runs at while it plays: its negotiated format.
  sleep 1
  graph=$(pw-dump nullsink 2>/dev/null | python3 -c '
import json, sys
for node in json.load(sys.stdin):
    for f in node.get("info", {}).get("params", {}).get("Format", []):
        print(f.get("rate", "?")); sys.exit()
print("?")')
fi
wait "$pacat_pid"
sleep 0.5 # the last frames reach the monitor
kill "$parec_pid"
wait "$parec_pid" 2>/dev/null || true
parec_pid=""

echo "server-check: $SONIVEX_TEST_SERVER${graph:+, sink running at $graph Hz}, $seconds s played by pacat"
python3 - "$work/played.raw" "$work/heard.raw" <<'EOF'
import sys
FRAME, KEY = 4, 16  # bytes per frame; frames that locate a position
CATCH_UP = 4 * 1024  # heard frames after a dropout in which a skip belongs to it
played, heard = (open(p, "rb").read() for p in sys.argv[1:3])
n_played, n_heard = len(played) // FRAME, len(heard) // FRAME
silence = bytes(FRAME)
frame = lambda data, i: data[i * FRAME:(i + 1) * FRAME]

def locate(h, start):
    """Where heard frames h.. appear in the played signal, from start on."""
    key = heard[h * FRAME:(h + KEY) * FRAME]
    at = played.find(key, start * FRAME)
    while at >= 0 and at % FRAME:
        at = played.find(key, at + 1)
    return at // FRAME if at >= 0 else None

h = 0
while h < n_heard and frame(heard, h) == silence:
    h += 1
p = locate(h, 0)
faults, dropouts, compared = [], [], 0
if p is None:
    faults.append("the signal was not found in the recording")
elif 0 < p <= CATCH_UP:
    dropouts.append((h, 0, p))  # the graph's first cycles went without it
elif p != 0:
    faults.append(f"the recording starts at played frame {p}, not 0")
while p is not None and p < n_played and h < n_heard:
    got = frame(heard, h)
    if got == frame(played, p):
        compared += 1; p += 1; h += 1
        continue
    if got != silence:
        # The graph may also drop a cycle shortly after playing one of
        # silence (it catches up): a jump forward close behind a dropout
        # belongs to it. Anything else is a fault.
        resumed = locate(h, p)
        if dropouts and resumed is not None and h - dropouts[-1][0] <= CATCH_UP:
            at, length, lost = dropouts[-1]
            dropouts[-1] = (at, length, lost + resumed - p)
            p = resumed
            continue
        faults.append(f"heard frame {h} differs from played frame {p}")
        break
    start = h
    while h < n_heard and frame(heard, h) == silence:
        h += 1
    if h >= n_heard:
        break
    resumed = locate(h, 0)
    if resumed is None or resumed < p:
        faults.append(f"after {h - start} silent frames at {start} the signal is repeated or changed")
        break
    dropouts.append((start, h - start, resumed - p))
    p = resumed
if p is not None and p < n_played and not faults:
    faults.append(f"the recording ends at played frame {p} of {n_played}")
print(f"server-check: {compared} of {n_played} played frames heard exactly")
for at, length, lost in dropouts:
    print(f"server-check: dropout at heard frame {at}: {length} silent frames, "
          + (f"{lost} played frames lost" if lost else "nothing lost (delayed)"))
print(f"server-check: dropouts {len(dropouts)}")
for f in faults:
    print("server-check: FAIL:", f)
sys.exit(1 if faults else 0)
EOF
