#!/usr/bin/env bash
# Start-up time and peak memory of Sonivex against a plain Qt Widgets window
# (bench/minimal-window, built in the same tree with the same flags), and
# against the same window showing one line of text (minimal-window --text),
# since any caption brings in font loading and text shaping.
#
#   bench/startup.sh [BUILD_DIR] [RUNS]      (defaults: the build folder of scripts/lib.sh, 11)
#
# Start-up: from launching the program to its first window being mapped on
# the X server, as the MapNotify that one xev watching the root window
# reports, under one Xvfb for all runs. (Polling with a new X client every
# few milliseconds instead makes the programs' own connections fail now and
# then.) Peak memory: the maximum resident set size that GNU
# time reports for the whole run, which lasts until half a second after the
# window appeared, so Sonivex's device check (sound-server connection, the
# format notice) is included. The two programs take turns, run after run,
# and the medians are printed with Sonivex's ratios to the two yardsticks
# (goal: at most 1.2 against the plain window).
#
# Sonivex talks to the sound server at activation; a private test server is
# started for the run (tests/servers/with-test-server.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
. tests/servers/test_servers.sh
build=${1:-$build}
runs=${2:-11}
sonivex=$build/app/sonivex
minimal=$build/bench/minimal-window/minimal-window
for p in "$sonivex" "$minimal"; do
  [ -x "$p" ] || { echo "missing $p: build first (cmake --build $build)" >&2; exit 2; }
done
for tool in xvfb-run xev /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/deps.sh installs it)" >&2; exit 2; }
done

rerun_with_test_server SONIVEX_BENCH_IN_SERVER "$(first_test_server)" -- "$0" "$@"
rerun_in_xvfb SONIVEX_BENCH_IN_XVFB "$0" "$@"
unset QT_QPA_PLATFORM

work=$(mktemp -d)
trap 'kill "${XEV_PID:-}" 2>/dev/null; rm -rf "$work"' EXIT
settle=0.5 # how long a program runs on after its window appeared

now_ms() { echo $(($(date +%s%N) / 1000000)); }

coproc XEV { exec xev -root -event substructure; }
sleep 0.3 # xev is selecting events before the first program starts

# One run: prints "startup_ms peak_rss_kib".
measure() { # program [argument]
  local start shown pid line
  # Forget what the previous run mapped (Sonivex's notice box, for one).
  while read -r -t 0.2 line <&"${XEV[0]}"; do :; done
  start=$(now_ms)
  /usr/bin/time -f "%M" -o "$work/rss" "$@" >"$work/out" 2>&1 &
  pid=$!
  while :; do
    if ! read -r -t 10 line <&"${XEV[0]}"; then
      echo "$1 showed no window:" >&2
      cat "$work/out" >&2
      exit 1
    fi
    [[ $line == MapNotify* ]] && break
  done
  shown=$(now_ms)
  sleep "$settle"
  # GNU time's child is the program itself.
  pkill -TERM -P "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$((shown - start)) $(tail -n 1 "$work/rss")"
}

programs=(minimal text sonivex)
run() { # name
  case $1 in
  minimal) measure "$minimal" ;;
  text) measure "$minimal" --text ;;
  sonivex) measure "$sonivex" ;;
  esac
}

# One warm-up run each, so all start from a warm file cache.
for p in "${programs[@]}"; do run "$p" >/dev/null; done
for ((i = 1; i <= runs; i++)); do
  for p in "${programs[@]}"; do run "$p" >>"$work/$p"; done
done

declare -A ms kib
for p in "${programs[@]}"; do
  ms[$p]=$(cut -d' ' -f1 "$work/$p" | median)
  kib[$p]=$(cut -d' ' -f2 "$work/$p" | median)
done
printf '%-28s %18s %22s\n' "medians of $runs runs" "start-up to shown" "peak resident memory"
printf '%-28s %15s ms %18s KiB\n' "minimal-window" "${ms[minimal]}" "${kib[minimal]}"
printf '%-28s %15s ms %18s KiB\n' "minimal-window --text" "${ms[text]}" "${kib[text]}"
printf '%-28s %15s ms %18s KiB\n' "sonivex" "${ms[sonivex]}" "${kib[sonivex]}"
printf '%-28s %18s %22s\n' "sonivex / minimal-window" "$(ratio "${ms[sonivex]}" "${ms[minimal]}")" \
  "$(ratio "${kib[sonivex]}" "${kib[minimal]}")"
printf '%-28s %18s %22s\n' "sonivex / ... --text" "$(ratio "${ms[sonivex]}" "${ms[text]}")" \
  "$(ratio "${kib[sonivex]}" "${kib[text]}")"
