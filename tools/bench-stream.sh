#!/usr/bin/env bash
# Benchmark of the output stream (not a test): streams the heaviest signal,
# IMD 8/9 kHz, to a private PulseAudio null sink and reports
#   - the driver's CPU time over wall time (goal: at most 0.5 % of one core),
#     libpulse's thread included;
#   - the click-to-heard latency of signal changes, measured on the sink's
#     monitor, median over several changes;
# each over several runs, with the median of the runs.
#   tools/bench-stream.sh [seconds per run, default 30] [runs, default 3] [changes per run, default 15]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
runs=${2:-3}
changes=${3:-15}
build=${SONIVEX_BUILD_DIR:-build}
bash tools/build.sh stream_bench_driver >/dev/null
# A server of its own, so a test run using the default one is left alone.
export SONIVEX_PULSE_DIR=${SONIVEX_BENCH_PULSE_DIR:-/tmp/sonivex-pulse-bench}
eval "$(tools/test-pulse.sh start)"
trap 'tools/test-pulse.sh stop' EXIT

out=$(mktemp)
for run in $(seq 1 "$runs"); do
  echo "run $run of $runs" >&2
  "$build/bench/stream_bench_driver" --seconds "$seconds" --switches "$changes" | tee -a "$out"
done
awk '
  function median(a, n,   i, j, t) {
    for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  /^cpu:/ { for (i = 1; i <= NF; i++) if ($i ~ /^cpu_percent_of_one_core=/) { split($i, kv, "="); cpu[++nc] = kv[2] } }
  /^latency: switches=/ { for (i = 1; i <= NF; i++) if ($i ~ /^median=/) { split($i, kv, "="); lat[++nl] = kv[2] } }
  END {
    printf "median over %d runs: cpu_percent_of_one_core=%.3f (goal <= 0.5)\n", nc, median(cpu, nc)
    printf "median over %d runs: click_to_heard_ms=%.1f\n", nl, median(lat, nl)
  }' "$out"
rm -f "$out"
