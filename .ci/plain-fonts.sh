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
. scripts/lib.sh
fail() {
  echo "plain-fonts: $*" >&2
  exit 1
}
deb=${1:-$(find build-package -maxdepth 1 -name 'sonivex_*.deb' 2>/dev/null | head -1)}
[ -f "$deb" ] || fail "no package: run .ci/package-check.sh first, or name one"
ui_tests=$build/tests/ui/ui_tests
program=$build/app/sonivex
if [ ! -x "$ui_tests" ] || [ ! -x "$program" ]; then
  fail "build first (scripts/build.sh)"
fi
caption_tests='LayoutTest.EveryCaptionFitsItsControl:LayoutTest.LabelsSizeThemselvesToTheirText:LayoutTest.ScaleLabelWrapsOneMarkPerLineWithinItsWidth'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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
echo "plain-fonts: the package depends on ${font_packages[*]:-no font}"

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

echo "plain-fonts: the plain fonts alone ($(FONTCONFIG_FILE=$plain fc-list : family | sort -u | paste -sd,)):"
FONTCONFIG_FILE=$plain QT_QPA_PLATFORM=offscreen "$ui_tests" --gtest_filter="$caption_tests" --gtest_brief=1 |
  grep -E 'FAILED|PASSED|actual' || true
echo "plain-fonts: with the package's fonts ($(FONTCONFIG_FILE=$packaged fc-list : family | sort -u | paste -sd,)):"
FONTCONFIG_FILE=$packaged QT_QPA_PLATFORM=offscreen "$ui_tests" --gtest_filter="$caption_tests" ||
  fail "a caption does not fit with the fonts the package brings"

# The window as such a desktop shows it; nowhere to play, so the device
# check's box comes up over it. -noreset: Xvfb would otherwise reset when
# the last xdotool of the wait leaves, dropping a program still connecting.
shot=$build/plain-fonts.png
# shellcheck disable=SC2016 # expanded by the inner shell
FONTCONFIG_FILE=$packaged PULSE_SERVER=unix:/nonexistent/sonivex/native \
  xvfb-run -a -s "-screen 0 800x600x24 -noreset" bash -c '
    . scripts/lib.sh
    "$0" & pid=$!
    shown() { xdotool search --onlyvisible --name "^Sonivex\.\.\.$" >/dev/null; }
    wait_until 30 shown || { kill "$pid"; exit 1; }
    import -window root "$1"
    stop_pids "$pid"' "$program" "$shot" || fail "the window did not show"
echo "plain-fonts: every caption fits; the window is in $shot"
