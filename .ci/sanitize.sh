#!/usr/bin/env bash
# The random sequence tests and the stream and wave unit tests, built with
# AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer in a build
# directory of their own, and run; then the backend's suites on each real
# server (open, write, close, a move, a stream the server ends, a hung server,
# teardown in a move, an underrun and after a timed-out open). Any report
# fails the run.
#   .ci/sanitize.sh           build directory: build-asan (SONIVEX_ASAN_BUILD_DIR)
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/lib.sh
. tests/servers/test_servers.sh
# Not lib.sh's build folder: this one is built with the sanitizers.
asan_build=${SONIVEX_ASAN_BUILD_DIR:-build-asan}
tests=(
  tests/system/random_stream_tests
  tests/system/random_window_tests
  tests/audio/stream_tests
  tests/audio/wave_tests
)
server_tests=(
  tests/audio/pulse/pulse_server_tests
  tests/system/hung_server_tests
  tests/system/server_faults_tests
)
sanitized_build "$asan_build" "-fsanitize=address,undefined -fno-sanitize-recover=undefined" \
  "${tests[@]##*/}" "${server_tests[@]##*/}"

export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 QT_QPA_PLATFORM=offscreen
for t in "${tests[@]}"; do
  echo "== $t (address and undefined-behaviour sanitizers)"
  "$asan_build/$t" --gtest_brief=1
done
run_on_test_servers "address and undefined-behaviour sanitizers" "${server_tests[@]/#/$asan_build/}"
