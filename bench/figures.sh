#!/usr/bin/env bash
# The performance figures in one table of medians (a benchmark, not a test:
# nothing here passes or fails on a timing):
#   - fill time per signal (bench/sonivex-bench) and its share of the 92.9 ms
#     that the other buffer plays meanwhile;
#   - render speed of sonivex-render beside SoX's synth, same length, format
#     and machine;
#   - CPU while streaming and click-to-heard latency (bench/stream.sh);
#   - CPU and wakeups of the whole program playing, beside pacat's, on each
#     test server (bench/cpu.sh);
#   - start-up to the shown window and peak memory against a minimal Qt
#     window (bench/startup.sh).
#   bench/figures.sh [stream seconds per run, default 30] [runs, default 3]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
stream_seconds=${1:-30}
runs=${2:-3}
render_seconds=600 # ten minutes of audio per render
bash scripts/build.sh >/dev/null

work=$(mktemp -d /tmp/sonivex-figures-XXXXXX)
trap 'rm -rf "$work"' EXIT
rows=$work/rows
row() { printf '%-46s %-26s %s\n' "$1" "$2" "${3:-}" >>"$rows"; }

echo "figures: fill time per signal" >&2
"$build/bench/sonivex-bench" --benchmark_repetitions=9 --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null >"$work/fill.csv"
# Columns: name ... "budget_fraction","us_per_fill" (the last two).
awk -F, '$1 ~ /_median"$/ {
    name = $1; gsub(/"|fillSignal\/|_median/, "", name)
    printf "fill %s\t%.1f us\t%.4f %% of 92.9 ms\n", name, $NF, 100 * $(NF - 1)
  }' "$work/fill.csv" | while IFS=$'\t' read -r what value note; do row "$what" "$value" "$note"; done

echo "figures: render speed beside sox" >&2
# The same audio from both: ${render_seconds} s, 44,100 Hz, 16-bit stereo, raw.
render() { echo "$build/render/sonivex-render --signal $1 --seconds $render_seconds --format raw -o - >/dev/null"; }
sox_synth() { echo "sox -n -r 44100 -b 16 -c 2 -e signed -t raw - synth $render_seconds $1 2>/dev/null >/dev/null"; }
for pair in "noise whitenoise" "sine-1050 sine 1050" "imd-8000-9000 sine 8000 sine 9000"; do
  signal=${pair%% *}
  synth=${pair#* }
  hyperfine --style none --warmup 1 --runs 9 --export-csv "$work/render.csv" \
    "$(render "$signal")" "$(sox_synth "$synth")" >/dev/null
  # Columns: command,mean,stddev,median,...
  awk -F, -v s="$signal" -v synth="$synth" -v audio="$render_seconds" 'NR > 1 {
      who = (NR == 2) ? "sonivex-render " s : "sox synth " synth
      printf "render %d s: %s\t%.3f s\t%.0fx real time\n", audio, who, $4, audio / $4
    }' "$work/render.csv" | while IFS=$'\t' read -r what value note; do row "$what" "$value" "$note"; done
done

echo "figures: streaming ($runs runs of ${stream_seconds} s)" >&2
bash bench/stream.sh "$stream_seconds" "$runs" >"$work/stream.out"
cpu=$(sed -n 's/.*cpu_percent_of_one_core=\([0-9.]*\).*/\1/p' "$work/stream.out" | tail -n 1)
latency=$(sed -n 's/^median over .*click_to_heard_ms=\([0-9.]*\).*/\1/p' "$work/stream.out" | tail -n 1)
row "CPU streaming IMD 8/9 kHz" "${cpu:-?} % of one core" "goal <= 0.5"
row "click-to-heard latency of a signal change" "${latency:-?} ms" "92.9 to 185.8 ms plus the server's"

echo "figures: CPU and wakeups beside pacat ($runs runs of 20 s per server)" >&2
bash bench/cpu.sh 20 "$runs" >"$work/cpu.out"
# After each "server: NAME; ..." line, the medians: "  WHO cpu_percent_of_one_core=M (..) runtime_percent=M (..)
# wakeups_per_s=M (..)" and "ratio sonivex/pacat cpu (utime+stime): of the medians R, ...".
awk '$1 == "server:" { server = $2; sub(/;$/, "", server); medians = 0 }
     /^medians over/ { medians = 1 }
     medians && ($1 == "sonivex" || $1 == "pacat") && $2 ~ /^cpu_percent_of_one_core=/ {
       sub(/.*=/, "", $2); sub(/.*=/, "", $6)
       printf "CPU, IMD 8/9 kHz on %s: %s\t%s %% of one core\t%s wakeups/s\n", server, $1, $2, $6
     }
     /^ratio sonivex\/pacat cpu \(utime\+stime\)/ {
       r = $0; sub(/.*of the medians /, "", r); sub(/,.*/, "", r)
       printf "CPU, IMD 8/9 kHz on %s: sonivex/pacat\t%s\tgoal <= 1.5\n", server, r
     }' "$work/cpu.out" | while IFS=$'\t' read -r what value note; do row "$what" "$value" "$note"; done

echo "figures: start-up and peak memory" >&2
bash bench/startup.sh "$build" 11 >"$work/startup.out"
# Lines "<program> <n> ms <n> KiB" and "sonivex / minimal-window <ratio> <ratio>".
read -r ms_min kib_min < <(awk '$1 == "minimal-window" && $3 == "ms" { print $2, $4 }' "$work/startup.out")
read -r ms_son kib_son < <(awk '$1 == "sonivex" && $3 == "ms" { print $2, $4 }' "$work/startup.out")
read -r ms_txt kib_txt < <(awk '$1 == "minimal-window" && $2 == "--text" && $4 == "ms" { print $3, $5 }' "$work/startup.out")
row "start-up to shown window: sonivex" "${ms_son:-?} ms" "$(ratio "${ms_son:-0}" "${ms_min:-0}")x the minimal window (goal <= 1.2)"
row "start-up to shown window: minimal Qt window" "${ms_min:-?} ms"
row "start-up to shown window: the same with a label" "${ms_txt:-?} ms"
row "peak memory: sonivex" "${kib_son:-?} KiB" "$(ratio "${kib_son:-0}" "${kib_min:-0}")x the minimal window (goal <= 1.2)"
row "peak memory: minimal Qt window" "${kib_min:-?} KiB"
row "peak memory: the same with a label" "${kib_txt:-?} KiB"

echo
echo "Sonivex figures, medians: $(date -u +%F), $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
printf '%-46s %-26s %s\n' "what" "median" "note"
cat "$rows"
