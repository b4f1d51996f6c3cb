#!/usr/bin/env bash
# The wave layer, the window's library and their tests as on a machine
# without libpulse-dev: in a mount namespace of this run's own, libpulse's
# headers and pkg-config files are hidden, and the build leaves the backend
# out (-DSONIVEX_BUILD_PULSE=OFF). Fails if anything outside audio/pulse/
# still needs libpulse, if a test binary links it, or if a test fails.
#   .ci/no-pulse.sh         builds in build-no-pulse/
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/lib.sh
dir="build-no-pulse"
targets=(wave_tests stream_tests support_tests ui_tests)

if [ "${SONIVEX_NO_PULSE_HIDDEN:-}" != 1 ]; then
  export SONIVEX_NO_PULSE_HIDDEN=1
  namespace=(--mount)
  [ "$(id -u)" -eq 0 ] || namespace+=(--map-root-user)
  exec unshare "${namespace[@]}" bash "$0" "$@"
fi

# Mounts made here stay in this namespace and end with it.
mount --make-rprivate /
hidden=$(mktemp -d)
trap 'rm -rf "$hidden"' EXIT
mkdir "$hidden/include" "$hidden/pkgconfig"
mount --bind "$hidden/include" /usr/include/pulse
pcdir=$(pkg-config --variable pcfiledir libpulse)
find "$pcdir" -maxdepth 1 -name '*.pc' ! -name 'libpulse*' -exec cp -t "$hidden/pkgconfig" {} +
mount --bind "$hidden/pkgconfig" "$pcdir"
if pkg-config --exists libpulse || [ -e /usr/include/pulse/pulseaudio.h ]; then
  fail "libpulse is still visible"
fi

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DSONIVEX_BUILD_PULSE=OFF -DSONIVEX_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}"
for t in "$dir"/tests/audio/wave_tests "$dir"/tests/audio/stream_tests "$dir"/tests/ui/ui_tests; do
  if ldd "$t" | grep -q libpulse; then
    fail "$t links libpulse"
  fi
done
QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" -L '^(audio|support|ui)$' -j"$(nproc)" --output-on-failure
say "the wave layer, the window's library and their tests built and passed without libpulse"
