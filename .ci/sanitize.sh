#!/usr/bin/env bash
# The random sequence tests and the stream and wave unit tests, built with
# AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer in a build
# directory of their own, and run; any report fails the run.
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
cmake --build "$build" -j"$(nproc)" --target "${tests[@]##*/}"

export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 QT_QPA_PLATFORM=offscreen
for t in "${tests[@]}"; do
  echo "== $t (address and undefined-behaviour sanitizers)"
  "$build/$t" --gtest_brief=1
done
