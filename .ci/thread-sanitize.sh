#!/usr/bin/env bash
# The backend's suites on each real server, built with ThreadSanitizer in a
# build directory of their own: libpulse's thread and the caller's meet
# only under the main loop's lock or the stream's handover mutex, and this
# shows it. Any report fails the run.
#   .ci/thread-sanitize.sh    build directory: build-tsan (SONIVEX_TSAN_BUILD_DIR)
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/lib.sh
. tests/servers/test_servers.sh
# Not lib.sh's build folder: this one is built with the sanitizer.
tsan_build=${SONIVEX_TSAN_BUILD_DIR:-build-tsan}
tests=(tests/audio/pulse/pulse_server_tests)
sanitized_build "$tsan_build" -fsanitize=thread "${tests[@]##*/}"

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/.ci/tsan.supp"
run_on_test_servers "thread sanitizer" "${tests[@]/#/$tsan_build/}"
