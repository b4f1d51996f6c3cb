#!/usr/bin/env bash
# The README's test command on Debian 13 (trixie) as on a fresh machine, and
# the package on another: debootstrap's minbase of trixie, this checkout's
# files copied into a copy of it, and there, as root, scripts/deps.sh test,
# scripts/build.sh (each timed on its own) and scripts/test.sh, which finds
# both done. Then the package, built from that build, is installed with
# apt's defaults on the minbase, which has nothing else, where the
# window must show on an Xvfb of this machine and sonivex-render must write
# what the build's writes. The build and the tests run in namespaces of their
# own (no network, their own IPC and process ids): they reach no server of
# this machine, and none of their processes outlives them; the systems' /dev
# holds no sound card or camera. Nothing stays mounted, and the systems are
# removed at the end. Prints each part's time; keeps the test run's output as
# $build/debian13-test.log, the other parts' in $build/debian13-logs/ and the
# window as $build/debian13.png.
#   .ci/debian13.sh
# Mirrors: SONIVEX_DEBIAN_MIRROR (default http://deb.debian.org/debian) and
# SONIVEX_DEBIAN_SECURITY_MIRROR (http://deb.debian.org/debian-security).
# SONIVEX_TEST_ARGS: words added to scripts/test.sh's ctest runs there, e.g.
# "-V" to keep what every test printed (the route reports) in the log.
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/lib.sh

[ "$(id -u)" -eq 0 ] || fail "run as root: debootstrap, chroot and mount need it"
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || fail "run from a git checkout: its files are what the system gets"
apt_install_missing debootstrap xvfb xauth xdotool imagemagick
mirror=${SONIVEX_DEBIAN_MIRROR:-http://deb.debian.org/debian}
security=${SONIVEX_DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}
build_dir=${SONIVEX_BUILD_DIR:-build}

mkdir -p "$build"
work=$(mktemp -d "$build/debian13.XXXXXX")
minbase=$work/minbase
root=$work/test
report_parts() {
  say "parts:"
  steps_report
  say "$SECONDS s in all"
}
trap 'report_parts; remove_systems "$work" || exit 1' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# Every part's output, kept.
logs=$build/debian13-logs
rm -rf "$logs"
mkdir "$logs"
test_log=$build/debian13-test.log

# The minbase gets apt's sources and nothing else until the package is
# installed on it.
prepare_minbase() {
  debootstrap_minbase trixie "$minbase" "$mirror" "$logs/debootstrap.log"
  printf 'deb %s\n' "$mirror trixie main" "$mirror trixie-updates main" "$security trixie-security main" \
    >"$minbase/etc/apt/sources.list"
  # Systems that live for one run: dpkg need not sync each file it unpacks.
  echo force-unsafe-io >"$minbase/etc/dpkg/dpkg.cfg.d/sonivex-ci"
  echo 'Acquire::Languages "none";' >"$minbase/etc/apt/apt.conf.d/99sonivex-ci"
  system_command in_minbase "$minbase"
  say "minbase: $("${in_minbase[@]}" dpkg-query -W | grep -c '') packages, $(du -sm "$minbase" | cut -f1) MB, Debian $(cat "$minbase/etc/debian_version")"
}

copy_checkout() {
  cp -a "$minbase" "$root"
  mkdir "$root/src"
  # The checkout's files as they are in the working tree: tracked ones and
  # new ones git does not ignore; no build folder.
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf - | tar -xf - -C "$root/src"
  install -d -m 700 "$root/run/user/0"
  system_mount_basics "$root"
  system_command in_root "$root" XDG_RUNTIME_DIR=/run/user/0 SONIVEX_BUILD_DIR="$build_dir"
}

# In the checkout, in process and IPC namespaces of its own, so no process
# it starts outlives it; with --offline, without a network too.
in_test() { # [--offline] command [args...]
  local namespaces=(--ipc --uts --pid --fork --kill-child --mount-proc="$root/proc")
  if [ "$1" = --offline ]; then
    namespaces+=(--net)
    shift
  fi
  unshare "${namespaces[@]}" "${in_root[@]}" sh -c 'cd /src && exec "$@"' sh "$@"
}

install_test_set() {
  logged "$logs/deps.log" "scripts/deps.sh test failed" in_test bash scripts/deps.sh test
  say "installed: $("${in_root[@]}" dpkg-query -W | grep -c '') packages, $(du -sm --exclude=proc --exclude=sys --exclude=dev --exclude=src "$root" | cut -f1) MB"
  say "$("${in_root[@]}" dpkg-query -W -f='${Package} ${Version}\n' pipewire wireplumber libpulse0 pulseaudio \
    qt6-base-dev g++ cmake libgtest-dev at-spi2-core 2>/dev/null | paste -sd, | sed 's/,/, /g')"
}

build_in_test() {
  logged "$logs/build.log" "the build failed" in_test --offline bash scripts/build.sh
}

# The run's headings, counts, failures and step times as they come; all of
# it in the log. A failure is told at the end, after the package's parts.
tests_passed=1
run_tests() {
  local args
  read -ra args <<<"${SONIVEX_TEST_ARGS:-}"
  in_test --offline bash scripts/test.sh "${args[@]}" 2>&1 | tee "$test_log" |
    grep --line-buffered -E '^== |^test\.sh: |^ +[0-9]+ s  |tests passed, |\*\*\*|\(Failed\)|\(Timeout\)|Not Run' || true
  # The run's own status, not the filter's.
  grep -q '^test\.sh: all passed$' "$test_log" || tests_passed=0
}

# The package from the build the tests ran on: it installs no test or
# benchmark, so it is the package .ci/package-check.sh builds apart, without
# a second compile. The manual pages need scdoc, CPack's library
# dependencies file.
package_in_test() {
  logged "$logs/package-tools.log" "apt could not install scdoc and file" \
    in_test bash -c '. scripts/lib.sh && apt_install_missing scdoc file'
  logged "$logs/package.log" "the package did not build" \
    in_test --offline sh -c 'cmake -S . -B "$SONIVEX_BUILD_DIR" >/dev/null && cmake --build "$SONIVEX_BUILD_DIR" --target package'
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/src/$build_dir/CMakeCache.txt")
  deb=$root/src/$build_dir/sonivex_${version}_amd64.deb
  [ -f "$deb" ] || fail "no $build_dir/sonivex_${version}_amd64.deb"
  say "$(basename "$deb"): $(stat -c %s "$deb") bytes; depends on $(dpkg-deb -f "$deb" Depends)"
}

# The package on the minbase, as a user installs it: apt with its
# defaults, recommends too. The packages the test system fetched are lent
# to it, so none is fetched twice.
install_package() {
  system_mount -t proc proc "$minbase/proc"
  system_mount --bind "$root/var/cache/apt/archives" "$minbase/var/cache/apt/archives"
  system_install_package "$minbase" "$deb" "$logs/install.log"
}

check_programs() {
  show_system_window "$minbase" "$build/debian13.png" "$logs" || fail "the window did not show as it should"
  say "the window is in $build/debian13.png"
  stop_pids "${SYSTEM_PIDS[@]}"
  SYSTEM_PIDS=()
  local render=(--signal imd-60-7000 --seconds 2.5 -o) installed_version
  installed_version=$("${in_minbase[@]}" sonivex-render --version)
  [ "$installed_version" = "sonivex-render $version" ] || fail "sonivex-render --version: $installed_version"
  "${in_minbase[@]}" sonivex-render "${render[@]}" /tmp/installed.wav || fail "the installed sonivex-render failed"
  in_test --offline "$build_dir/render/sonivex-render" "${render[@]}" /tmp/built.wav
  cmp "$minbase/tmp/installed.wav" "$root/tmp/built.wav" || fail "the installed sonivex-render wrote other bytes than the build's"
  say "sonivex-render wrote $(stat -c %s "$minbase/tmp/installed.wav") bytes of imd-60-7000, the build's bytes"
}

step "debootstrap" prepare_minbase
step "copy of the minbase and the checkout" copy_checkout
step "apt: the test set (scripts/deps.sh test)" install_test_set
step "build (scripts/build.sh)" build_in_test
step "tests (scripts/test.sh; its log: $test_log)" run_tests
step "package" package_in_test
step "apt: the package on the minbase" install_package
step "the programs on the minbase" check_programs
step "unmounting and removing the systems" remove_systems "$work"
trap report_parts EXIT
((tests_passed)) || fail "scripts/test.sh failed on Debian 13 (above; all of it in $test_log)"
