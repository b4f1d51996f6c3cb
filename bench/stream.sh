#!/usr/bin/env bash
# Benchmark of the output stream (not a test): streams the heaviest signal,
# IMD 8/9 kHz, to the null sink of a private test server and reports
#   - the driver's CPU time over wall time (goal: at most 0.5 % of one core),
#     libpulse's thread included;
#   - the click-to-heard latency of signal changes, measured on the sink's
#     monitor, median over several changes;
# each over several runs, with the median of the runs.
#   bench/stream.sh [seconds per run, default 30] [runs, default 3] [changes per run, default 15]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
runs=${2:-3}
changes=${3:-15}
. scripts/lib.sh
. tests/servers/test_servers.sh
# A server of its own (on PipeWire at a 44.1 kHz graph, so the stream is
# not resampled), so no test run meets it.
rerun_with_test_server SONIVEX_BENCH_IN_SERVER --build stream_bench_driver "$(first_test_server)" \
  --graph-rate 44100 -- "$0" "$@"

out=$(mktemp)
trap 'rm -f "$out"' EXIT
echo "server: $SONIVEX_TEST_SERVER" >&2
for run in $(seq 1 "$runs"); do
  echo "run $run of $runs" >&2
  "$build/bench/stream_bench_driver" --seconds "$seconds" --switches "$changes" | tee -a "$out"
done
field() { # line-prefix key: the key's values in those lines, one a line
  grep "^$1" "$out" | tr ' ' '\n' | sed -n "s/^$2=//p"
}
printf 'median over %d runs: cpu_percent_of_one_core=%.3f (goal <= 0.5)\n' "$runs" "$(field cpu: cpu_percent_of_one_core | median)"
printf 'median over %d runs: click_to_heard_ms=%.1f\n' "$runs" "$(field 'latency: switches=' median | median)"
