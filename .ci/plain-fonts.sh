#!/usr/bin/env bash
# The window's captions on a plain Debian 12 desktop that has only the fonts
# every system has (fonts-dejavu-core) and those the package depends on.
# The window tests that measure captions run with a fontconfig of exactly
# those fonts, and fail when a caption does not fit; a screenshot of the
# window with them is kept as $build/plain-fonts.png. The same tests with the
# plain fonts alone are run too and only reported: they show why the
# package depends on a font.
#   .ci/plain-fonts.sh [PACKAGE.deb]   default: build-package/sonivex_*.deb (.ci/package-check.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/lib.sh
deb=${1:-$(find build-package -maxdepth 1 -name 'sonivex_*.deb' 2>/dev/null | head -1)}
[ -f "$deb" ] || fail "no package: run .ci/package-check.sh first, or name one"
ui_tests=$build/tests/ui/ui_tests
program=$build/app/sonivex
if [ ! -x "$ui_tests" ] || [ ! -x "$program" ]; then
  fail "build first (scripts/build.sh)"
fi
# On a display of its own, for the window's picture at the end.
rerun_in_xvfb SONIVEX_PLAIN_FONTS_IN_XVFB "$0" "$@"
caption_tests=$(caption_tests)
work=$(mktemp -d)
program_pid=""
trap '[ -z "$program_pid" ] || stop_pids "$program_pid"; rm -rf "$work"' EXIT

# The font packages the package depends on: of each alternative, the first
# installed here.
font_packages=()
while IFS= read -r alternatives; do
  [[ $alternatives == *fonts-* ]] || continue
  chosen=""
  for p in ${alternatives//|/ }; do
    package_installed "$p" && { chosen=$p; break; }
  done
  [ -n "$chosen" ] || fail "none of '$alternatives' is installed here (scripts/deps.sh run installs it)"
  font_packages+=("$chosen")
done < <(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/([^)]*)//g')
say "the package depends on ${font_packages[*]:-no font}"

# A fontconfig that sees only the fonts of the packages named.
fonts_config() { # name package...
  local dir="$work/$1"
  shift
  mkdir -p "$dir/fonts"
  dpkg -L "$@" | grep -E '\.(ttf|otf)$' | xargs -r ln -s -t "$dir/fonts"
  cat >"$dir/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig><dir>$dir/fonts</dir><cachedir>$dir/cache</cachedir><include ignore_missing="yes">/etc/fonts/conf.d</include></fontconfig>
EOF
  echo "$dir/fonts.conf"
}
plain=$(fonts_config plain fonts-dejavu-core)
packaged=$(fonts_config packaged fonts-dejavu-core "${font_packages[@]}")

say "the plain fonts alone ($(FONTCONFIG_FILE=$plain fc-list : family | sort -u | paste -sd,)):"
FONTCONFIG_FILE=$plain QT_QPA_PLATFORM=offscreen "$ui_tests" --gtest_filter="$caption_tests" --gtest_brief=1 |
  grep -E 'FAILED|PASSED|actual' || true
say "with the package's fonts ($(FONTCONFIG_FILE=$packaged fc-list : family | sort -u | paste -sd,)):"
FONTCONFIG_FILE=$packaged QT_QPA_PLATFORM=offscreen "$ui_tests" --gtest_filter="$caption_tests" ||
  fail "a caption does not fit with the fonts the package brings"

# The window as such a desktop shows it; nowhere to play, so the device
# check's box comes up over it.
shot=$build/plain-fonts.png
FONTCONFIG_FILE=$packaged PULSE_SERVER=unix:/nonexistent/sonivex/native QT_QPA_PLATFORM=xcb "$program" &
program_pid=$!
shown() { xdotool search --onlyvisible --name "^Sonivex\.\.\.$"; }
wait_until --alive "$program_pid" 30 shown || fail "the window did not show"
import -window root "$shot"
say "every caption fits; the window is in $shot"
