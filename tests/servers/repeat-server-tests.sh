#!/usr/bin/env bash
# Runs the server suites of scripts/test.sh again and again, each pass against
# a fresh private server, to find tests that fail only now and then:
#   tests/servers/repeat-server-tests.sh [--load] RUNS [pulseaudio|pipewire...]
# (default: every server this machine allows, as scripts/test.sh tests on).
# With --load a clean build of the program into a folder of its own runs
# alongside all the while, as another build loads a developer's machine.
# On a machine with many processors that build leaves some idle; to load it
# as a two-processor laptop is loaded, run everything on two:
#   taskset -c 0,1 tests/servers/repeat-server-tests.sh --load 10
# Prints one line per pass, naming the tests that failed, and, at the end,
# per server the passes that failed and each failed test with the number of
# passes it failed in; the exit status is 1 if any pass failed.
# Build first (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib.sh
. tests/servers/test_servers.sh
load=0
[ "${1:-}" = --load ] && { load=1; shift; }
runs=${1:?usage: $0 [--load] RUNS [pulseaudio|pipewire...]}
shift
export QT_QPA_PLATFORM=offscreen
logs=$(mktemp -d "${TMPDIR:-/tmp}/sonivex-repeat-XXXXXX")

load_pid=""
if ((load)); then
  # A session of its own, so its compilers end with it.
  setsid bash -c 'while :; do
      cmake -S . -B "$0" -DCMAKE_BUILD_TYPE=Release -DSONIVEX_BUILD_TESTS=OFF -DSONIVEX_BUILD_BENCH=OFF >/dev/null
      cmake --build "$0" --clean-first -j"$(nproc)" >/dev/null 2>&1
    done' "$logs/load-build" &
  load_pid=$!
fi
trap '[ -z "$load_pid" ] || kill -TERM -- "-$load_pid" 2>/dev/null || true' EXIT

choose_test_servers
(($#)) && TEST_SERVERS=("$@")
declare -A failed failed_tests
for server in "${TEST_SERVERS[@]}"; do
  failed[$server]=0
  failed_tests[$server]=""
  for ((i = 1; i <= runs; i++)); do
    log=$logs/$server-$i.log
    status=passed
    {
      tests/servers/with-test-server.sh "$server" --graph-rate 44100 -- "${SUITE_CTEST[@]}" -L "^($SERVER_TEST_LABELS)\$" -LE '^graph48$' &&
        tests/servers/with-test-server.sh "$server" --no-sink -- "${SUITE_CTEST[@]}" -L '^standin$'
    } >"$log" 2>&1 || status="FAILED (see $log)"
    [ "$status" = passed ] || failed[$server]=$((failed[$server] + 1))
    # The names from ctest's list of failed tests (not its list of skipped
    # ones), so a flaky test shows in the lines.
    names=$(sed -n '/^The following tests FAILED:/,/^[^\t]/ s/^\t *[0-9]* - \([^ ]*\) (.*)$/\1/p' "$log" | paste -sd' ')
    echo "$server pass $i of $runs: $status, $(grep -ho '[0-9]* tests failed out of [0-9]*' "$log" | paste -sd' ')${names:+: $names}"
    failed_tests[$server]+=" $names"
  done
done
code=0
for server in "${TEST_SERVERS[@]}"; do
  echo "$server: ${failed[$server]} of $runs passes failed"
  # Each test that failed, and in how many passes.
  tr ' ' '\n' <<<"${failed_tests[$server]}" | sort | uniq -c | awk 'NF == 2 { printf "  %s in %d\n", $2, $1 }'
  ((failed[$server] == 0)) || code=1
done
exit "$code"
