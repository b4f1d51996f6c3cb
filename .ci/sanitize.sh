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
build=${SONIVEX_ASAN_BUILD_DIR:-build-asan}
sanitizers="-fsanitize=address,undefined"
bash scripts/deps.sh test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONIVEX_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$sanitizers -fno-omit-frame-pointer -fno-sanitize-recover=undefined" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" >/dev/null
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
cmake --build "$build" -j"$(nproc)" --target "${tests[@]##*/}" "${server_tests[@]##*/}"

export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 QT_QPA_PLATFORM=offscreen
for t in "${tests[@]}"; do
  echo "== $t (address and undefined-behaviour sanitizers)"
  "$build/$t" --gtest_brief=1
done

. scripts/lib.sh
choose_test_servers
for server in "${TEST_SERVERS[@]}"; do
  for t in "${server_tests[@]}"; do
    echo "== $t on $server (address and undefined-behaviour sanitizers)"
    tests/servers/with-test-server.sh "$server" --graph-rate 44100 -- "$build/$t" --gtest_brief=1
  done
done
