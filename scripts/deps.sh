#!/usr/bin/env bash
# Installs what Sonivex needs on Debian 12 or 13, only the packages missing:
#   scripts/deps.sh run     what builds and runs the program: the compiler,
#                         CMake, Qt, libpulse (the sound server's client
#                         library), Qt's Wayland platform and a font that
#                         fits the layout. Never a sound server: the program
#                         plays through the desktop's.
#   scripts/deps.sh test    that, the test and benchmark tools, and the private
#                         test servers that this machine's sound stack allows
#                         (see choose_test_servers in
#                         tests/servers/test_servers.sh).
#   --dry-run             prints what it would install and apt's simulation
#                         of it, and installs nothing.
# Nothing is installed that makes apt remove a package.
# With SONIVEX_DEPS_DONE=test (or run) in the environment the check is
# skipped: the caller has just installed that set (.ci/run, scripts/test.sh).
# SONIVEX_DPKG_ADMINDIR (scripts/lib.sh) checks the policy against another
# machine's package database; use it with --dry-run.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/../tests/servers/test_servers.sh"

set_name=run
dry=()
for arg in "$@"; do
  case $arg in
  run | test) set_name=$arg ;;
  --dry-run) dry=(--dry-run) ;;
  *) echo "usage: $0 [run|test] [--dry-run]" >&2; exit 2 ;;
  esac
done
case "${SONIVEX_DEPS_DONE:-}:$set_name" in test:* | run:run) ((${#dry[@]})) || exit 0 ;; esac

pkgs=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-wayland
  libpulse-dev
  # PipeWire's client library: the graph past the pulse layer (audio/pipewire/).
  libpipewire-0.3-dev
  libfftw3-dev qt6-charts-dev
  # A font as narrow as the window's design font, as the package depends on.
  fonts-liberation2
)
# Qt Charts' CMake files ask for Qt's OpenGL modules, which Debian 12 keeps
# in a package of their own (Debian 13's qt6-base-dev holds them).
if [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" = bookworm ]; then
  pkgs+=(libqt6opengl6-dev)
fi
if [ "$set_name" = test ]; then
  pkgs+=(
    libgtest-dev libgmock-dev libbenchmark-dev
    pulseaudio-utils python3 sox hyperfine stress-ng valgrind time
    xvfb xauth xdotool x11-utils imagemagick fonts-dejavu-core fonts-dejavu-extra
    at-spi2-core python3-pyatspi gir1.2-atspi-2.0 dbus
    # LADSPA plugins that chains in the tests run: a gain (amp) and a
    # nonlinearity of known harmonics (harmonic generator).
    ladspa-sdk swh-plugins
  )
  choose_test_servers
  for server in "${TEST_SERVERS[@]}"; do
    read -ra server_pkgs <<<"$(server_packages "$server")"
    pkgs+=("${server_pkgs[@]}")
  done
  if ((${#dry[@]})); then
    echo "test servers: ${TEST_SERVERS[*]}"
    printf 'skipped: %s\n' "${TEST_SERVERS_SKIPPED[@]}" | grep -v '^skipped: $' || true
  fi
fi
apt_install_missing "${dry[@]}" "${pkgs[@]}"
