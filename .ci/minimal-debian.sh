#!/usr/bin/env bash
# The package on a real minimal Debian 12: debootstrap's minbase, then apt
# installs the package as a user would, with its recommends. Inside it, with
# that system's fonts alone, the window tests that measure captions must
# pass; then, with the package's fonts taken out again, they must fail, or
# they prove nothing. The program itself runs in it on an Xvfb of this
# machine, and the screenshot is kept as $build/minimal-debian.png, the
# system's packages as $build/minimal-debian-packages.txt. Besides
# the package, the system gets only the Qt test library the window tests
# link. Nothing stays mounted, and the system is removed at the end.
#   .ci/minimal-debian.sh [PACKAGE.deb]   default: .ci/package-check.sh --build
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/lib.sh
started=$SECONDS

ui_tests=$build/tests/ui/ui_tests
[ -x "$ui_tests" ] || fail "build the tests first (scripts/build.sh)"
caption_tests=$(caption_tests)
apt_install_missing debootstrap xvfb xauth xdotool imagemagick
deb=$(realpath "${1:-$(bash .ci/package-check.sh --build)}")
[ -f "$deb" ] || fail "no package $deb"

# The Debian suites this machine installs from, on the same mirror.
suites=$(apt-get indextargets --format '$(SITE) $(RELEASE)' 'Identifier: Packages' 'Component: main' | sort -u)
mirror=$(awk '$2 == "bookworm" { print $1; exit }' <<<"$suites")
[ -n "$mirror" ] || fail "this machine's apt sources have no bookworm main"

work=$(mktemp -d "$build/minimal-debian.XXXXXX")
root=$work/root
trap 'remove_systems "$work" || exit 1' EXIT
# A command in the system, with a clean environment as a login would have.
system_command in_root "$root"
in_root() { # command [args...]
  "${in_root[@]}" "$@"
}

debootstrap_minbase bookworm "$root" "$mirror" "$work/debootstrap.log"
awk '$2 ~ /^bookworm/ { print "deb", $1, $2, "main" }' <<<"$suites" >"$root/etc/apt/sources.list"
system_mount -t proc proc "$root/proc"
say "minbase: $(in_root dpkg-query -W | grep -c '') packages, $(du -sm --exclude=proc "$root" | cut -f1) MB"

system_install_package "$root" "$deb" "$work/install.log"
grep -E '^(Need to get|After this operation)' "$work/install.log" | sed "s/^/$CHECK_NAME: /"
# Every package of that system, the largest first (installed size in KiB).
in_root dpkg-query -W -f='${Installed-Size}\t${Package}\n' | sort -rn >"$build/minimal-debian-packages.txt"
say "the package depends on: $(dpkg-deb -f "$deb" Depends)"
say "fonts installed: $(in_root dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' 'fonts-*' 2>/dev/null | awk '$2 == "ii" { print $1 }' | paste -sd' ')"
say "font families: $(in_root fc-list : family | sort -u | paste -sd,)"

logged "$work/test-lib.log" "apt could not install libqt6test6" \
  in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends libqt6test6
cp "$ui_tests" "$root/usr/local/bin/"
missing=$(in_root ldd /usr/local/bin/ui_tests | grep 'not found' || true)
[ -z "$missing" ] || fail "the window tests lack libraries in the system: $missing"
install -d -m 700 "$root/run/user/0"
caption_check() {
  in_root env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/run/user/0 /usr/local/bin/ui_tests --gtest_filter="$caption_tests" "$@"
}
caption_check || fail "a caption does not fit with the fonts a minimal Debian gets with the package"

# The window as that system shows it, behind the device check's box.
shot=$build/minimal-debian.png
show_system_window "$root" "$shot" "$work" || fail "the window did not show as it should"
say "the window is in $shot"

# Without the package's fonts the same tests must fail.
mapfile -t font_deps < <(dpkg-deb -f "$deb" Depends | tr ',|' '\n' | sed -n 's/^ *\(fonts-[^ ]*\).*/\1/p')
mapfile -t fonts < <(in_root dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${font_deps[@]}" 2>/dev/null |
  awk '$2 == "ii" { print $1 }')
((${#fonts[@]})) || fail "none of the package's fonts (${font_deps[*]}) is installed in the system"
in_root dpkg --remove --force-depends "${fonts[@]}" >/dev/null 2>&1
say "without ${fonts[*]} ($(in_root fc-list : family | sort -u | paste -sd,)):"
caption_check --gtest_brief=1 >"$work/without-fonts.log" 2>&1 &&
  fail "the caption tests pass without the package's fonts: they would not catch a missing font"
grep -E 'FAILED|actual' "$work/without-fonts.log" || true
grep -q '^\[  FAILED  \] [A-Za-z]' "$work/without-fonts.log" ||
  { cat "$work/without-fonts.log" >&2; fail "the caption tests broke without the package's fonts instead of failing"; }
say "without them the caption tests fail, as they must"
say "done in $((SECONDS - started)) s"
