#!/usr/bin/env bash
# Benchmark (not a test): what playing costs the machine, the program beside
# pacat. The heaviest signal, IMD 8/9 kHz, plays to the null sink of a
# private test server, by
#   - the program as app/main.cpp starts it (bench/play_bench_driver: the
#     window and its event loop, offscreen, the real boxes answered, Test
#     pressed), and
#   - pacat, the same signal rendered by sonivex-render, at 200 ms latency,
# one after the other, the order alternating run by run. Each is measured
# for the given seconds after a 2 s settle, from outside, through /proc:
#   - CPU: utime+stime over wall time, % of one core (goal: the program at
#     most 1.5x pacat); these count in clock ticks (1/100 s: 0.05 % of a core
#     over 20 s), so beside them runtime_percent, the same time to the
#     nanosecond as the scheduler keeps it (/proc/<pid>/task/*/schedstat);
#   - wakeups: voluntary and involuntary context switches of all its
#     threads, per second;
# per thread too, and the medians of the runs. On each server this machine
# allows (PipeWire at a 44.1 kHz graph, so nothing is resampled).
#   bench/cpu.sh [seconds per run, default 20] [runs, default 3]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
runs=${2:-3}
. scripts/lib.sh
. tests/servers/test_servers.sh
settle=2

if [ "${SONIVEX_BENCH_IN_SERVER:-}" != 1 ]; then
  bash scripts/build.sh play_bench_driver sonivex-render >/dev/null
  choose_test_servers
  for skipped in "${TEST_SERVERS_SKIPPED[@]}"; do echo "skipped $skipped" >&2; done
  status=0
  # A server of its own for each, so no test run meets it.
  for server in "${TEST_SERVERS[@]}"; do
    SONIVEX_BENCH_IN_SERVER=1 tests/servers/with-test-server.sh "$server" --graph-rate 44100 -- "$0" "$@" ||
      status=$?
  done
  exit "$status"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/sonivex-cpu-XXXXXX")
pid=""
trap '[ -n "$pid" ] && stop_pids "$pid"; rm -rf "$work"' EXIT
# Long enough that pacat is still playing when the window closes.
"$build/render/sonivex-render" --signal imd-8000-9000 --seconds "$((settle + seconds + 5))" --format raw \
  -o "$work/imd.raw"
ticks_per_s=$(getconf CLK_TCK)

# One line per thread, "tid cpu_ticks context_switches runtime_ns name",
# then "all cpu_ticks" for the whole process (threads that ended included).
snapshot() { # pid
  local task stat fields name
  for task in "/proc/$1/task/"*; do
    stat=$(<"$task/stat") || continue
    # The name in parentheses may hold spaces: the fields after it.
    read -r -a fields <<<"${stat##*) }"
    name=$(<"$task/comm")
    echo "${task##*/} $((fields[11] + fields[12]))" \
      "$(awk '/^(non)?voluntary_ctxt_switches:/ { n += $2 } END { print n }' "$task/status")" \
      "$(cut -d' ' -f1 "$task/schedstat")" "${name// /_}"
  done
  read -r -a fields <<<"$(sed 's/.*) //' "/proc/$1/stat")"
  echo "all $((fields[11] + fields[12]))"
}

# Prints "total cpu_percent runtime_percent wakeups_per_s" and "thread name
# count cpu_percent runtime_percent wakeups_per_s" for each thread name
# (threads of one name summed), from the snapshots at the window's two ends;
# a thread new in the window counts from zero.
figures() { # before after wall_s
  awk -v wall="$3" -v hz="$ticks_per_s" '
    FNR == NR { if ($1 == "all") all0 = $2; else { t0[$1] = $2; s0[$1] = $3; r0[$1] = $4 }; next }
    $1 == "all" { cpu = $2 - all0; next }
    {
      n[$5]++; c[$5] += $2 - t0[$1]; w[$5] += $3 - s0[$1]; r[$5] += $4 - r0[$1]
      wakeups += $3 - s0[$1]; runtime += $4 - r0[$1]
    }
    END {
      printf "total %.3f %.3f %.1f\n", 100 * cpu / hz / wall, 100 * runtime / 1e9 / wall, wakeups / wall
      for (name in n)
        printf "thread %s %d %.3f %.3f %.1f\n", name, n[name], 100 * c[name] / hz / wall, 100 * r[name] / 1e9 / wall,
          w[name] / wall
    }' "$1" "$2"
}

now_s() { date +%s.%N; }

measure() { # run sonivex|pacat: prints its figures, appends them to $work/runs
  local run=$1 who=$2 t0 t1
  case $who in
  sonivex)
    QT_QPA_PLATFORM=offscreen "$build/bench/play_bench_driver" >"$work/out" 2>&1 &
    pid=$!
    wait_until --alive "$pid" 20 grep -qx playing "$work/out" || {
      echo "the program did not start playing:" >&2
      cat "$work/out" >&2
      exit 1
    }
    ;;
  pacat)
    pacat --device=nullsink --raw --format=s16le --rate=44100 --channels=2 --latency-msec=200 \
      "$work/imd.raw" >"$work/out" 2>&1 &
    pid=$!
    ;;
  esac
  sleep "$settle"
  t0=$(now_s)
  snapshot "$pid" >"$work/before"
  sleep "$seconds"
  t1=$(now_s)
  snapshot "$pid" >"$work/after"
  kill -0 "$pid" 2>/dev/null || {
    echo "$who ended before the measurement did:" >&2
    cat "$work/out" >&2
    exit 1
  }
  stop_pids "$pid"
  pid=""
  figures "$work/before" "$work/after" "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" |
    sed "s/^/$run $who /" | tee -a "$work/runs" |
    awk '$3 == "total" {
           printf "  %-8s cpu_percent_of_one_core=%.3f runtime_percent=%.3f wakeups_per_s=%.1f\n", $2, $4, $5, $6 }
         $3 == "thread" {
           printf "    thread %-16s x%d cpu_percent=%.3f runtime_percent=%.3f wakeups_per_s=%.1f\n", $4, $5, $6, $7, $8 }'
}

# A run's figure for one of the two: column 4 utime+stime, 5 runtime.
figure_of() { # run who column
  awk -v r="$1" -v w="$2" -v c="$3" '$1 == r && $2 == w && $3 == "total" { print $c }' "$work/runs"
}

echo "server: $SONIVEX_TEST_SERVER${SONIVEX_TEST_GRAPH_RATE:+ at a $SONIVEX_TEST_GRAPH_RATE Hz graph};" \
  "IMD 8/9 kHz, $runs runs of $seconds s each after a ${settle} s settle"
for ((run = 1; run <= runs; run++)); do
  order=(sonivex pacat)
  ((run % 2)) || order=(pacat sonivex)
  echo "run $run: ${order[0]} first"
  for who in "${order[@]}"; do measure "$run" "$who"; done
  echo "  ratio sonivex/pacat cpu=$(ratio "$(figure_of "$run" sonivex 4)" "$(figure_of "$run" pacat 4)")" \
    "runtime=$(ratio "$(figure_of "$run" sonivex 5)" "$(figure_of "$run" pacat 5)")"
done

# Median, min and max of the lines' values in the given column.
spread() { # column [decimals, default 3]
  sort -n -k"$1" | awk -v c="$1" -v d="${2:-3}" '{ v[NR] = $c } END {
      m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%.*f (%.*f..%.*f)", d, m, d, v[1], d, v[NR] }'
}
echo "medians over $runs runs (min..max):"
for who in sonivex pacat; do
  totals=$(awk -v w="$who" '$2 == w && $3 == "total"' "$work/runs")
  echo "  $who cpu_percent_of_one_core=$(spread 4 <<<"$totals") runtime_percent=$(spread 5 <<<"$totals")" \
    "wakeups_per_s=$(spread 6 1 <<<"$totals")"
  while read -r name; do
    threads=$(awk -v w="$who" -v n="$name" '$2 == w && $3 == "thread" && $4 == n' "$work/runs")
    echo "    thread $name cpu_percent=$(spread 6 <<<"$threads") runtime_percent=$(spread 7 <<<"$threads")" \
      "wakeups_per_s=$(spread 8 1 <<<"$threads")"
  done < <(awk -v w="$who" '$2 == w && $3 == "thread" { print $4 }' "$work/runs" | sort -u)
done
for column in 4 5; do
  what=$( ((column == 4)) && echo "cpu (utime+stime)" || echo "runtime")
  medians=()
  for who in sonivex pacat; do
    medians+=("$(awk -v w="$who" -v c="$column" '$2 == w && $3 == "total" { print $c }' "$work/runs" | median)")
  done
  ratios=$(for ((run = 1; run <= runs; run++)); do
    ratio "$(figure_of "$run" sonivex "$column")" "$(figure_of "$run" pacat "$column")"
    echo
  done)
  echo "ratio sonivex/pacat $what: of the medians $(ratio "${medians[@]}"), per run $(spread 1 2 <<<"$ratios")" \
    "(goal <= 1.5)"
done
