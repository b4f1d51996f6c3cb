#!/usr/bin/env bash
# Leaks: one whole scripted run of the program (the activation's notice and
# format chooser answered, Test, two signal changes, a level move, stop, Info,
# quit with Yes) under Valgrind's memcheck, against a private test server of its
# own (tests/servers/with-test-server.sh). Fails on any definite leak or memory error; prints the leak summary.
#   .ci/leaks.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/lib.sh
. tests/servers/test_servers.sh
rerun_with_test_server SONIVEX_LEAKS_IN_SERVER --build sonivex_full_run "$(first_test_server)" -- "$0" "$@"
log=$(mktemp /tmp/sonivex-leaks-XXXXXX.log)
trap 'rm -f "$log"' EXIT

status=0
QT_QPA_PLATFORM=offscreen valgrind --leak-check=full --show-leak-kinds=definite \
  --errors-for-leak-kinds=definite --error-exitcode=3 --num-callers=40 --log-file="$log" \
  "$build/tests/system/sonivex_full_run" 2> >(grep -v propagateSizeHints >&2) || status=$?
grep -E "definitely lost:|indirectly lost:|possibly lost:|still reachable:|ERROR SUMMARY:" "$log" |
  sed "s/^==[0-9]*== *//; s/^/$CHECK_NAME: /"
if [ "$status" -ne 0 ]; then
  sed -n '/are definitely lost/,/^==[0-9]*== $/p; /Invalid\|uninitialised\|Mismatched/,/^==[0-9]*== $/p' "$log" >&2
  fail "a definite leak or memory error (exit $status); its records are above"
fi
say "PASS"
