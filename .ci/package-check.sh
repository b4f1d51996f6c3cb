#!/usr/bin/env bash
# Builds the Debian package in a build directory of its own and checks it as
# a user meets it: the packaged desktop entry and metainfo validate, lintian
# finds no error, apt installs it, sonivex-render runs from PATH and writes
# the same bytes as the one just built, and purging leaves none of its files.
# It installs and purges the package on this machine, so it refuses to run
# where sonivex is installed already. With --build it only builds the
# package, and prints the .deb's path as its one line on stdout.
#   .ci/package-check.sh [--build]   (build directory: ${SONIVEX_PACKAGE_BUILD_DIR:-build-package})
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/lib.sh
# Not the build folder of scripts/lib.sh: the package is built apart.
build=${SONIVEX_PACKAGE_BUILD_DIR:-build-package}

build_only=0
case ${1:-} in
# Everything but the path goes to stderr.
--build) build_only=1; exec 3>&1 1>&2 ;;
"") ;;
*) echo "usage: $0 [--build]" >&2; exit 2 ;;
esac

bash scripts/deps.sh
# What packaging and its checks need besides the build.
apt_install_missing scdoc dpkg-dev lintian appstream desktop-file-utils

# The package holds no tests or benchmarks: they are not built here.
build_package() {
  rm -f "$build"/sonivex_*.deb
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSONIVEX_BUILD_TESTS=OFF -DSONIVEX_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target package
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  deb=$(realpath "$build/sonivex_${version}_amd64.deb")
  [ -f "$deb" ] || fail "no $build/sonivex_${version}_amd64.deb"
}
if ((build_only)); then
  build_package
  echo "$deb" >&3
  exit 0
fi

package_state() {
  dpkg-query -W -f='${db:Status-Status}' sonivex 2>/dev/null || echo not-installed
}
[ "$(package_state)" = not-installed ] || fail "sonivex is on this machine already ($(package_state)); apt-get purge sonivex first"

work=$(mktemp -d)
installed=0
purge_and_remove() {
  if ((installed)); then
    DEBIAN_FRONTEND=noninteractive as_root apt-get purge -y -qq sonivex >/dev/null || true
  fi
  rm -rf "$work"
}
trap purge_and_remove EXIT

build_package
say "$deb, $(stat -c %s "$deb") bytes"
dpkg-deb -f "$deb" Version Depends

# One version everywhere: package, changelog, metainfo release.
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
head -n1 packaging/changelog | grep -qF "sonivex ($version)" || fail "packaging/changelog does not begin with $version"

root=$work/root
dpkg-deb -x "$deb" "$root"
id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$root"/usr/share/metainfo/*.metainfo.xml)
[ -n "$id" ] || fail "no metainfo with an <id> in the package"
grep -qF "<release version=\"$version\"" "$root/usr/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo has no release $version"
for f in usr/bin/sonivex usr/bin/sonivex-render usr/bin/sonivex-analyse \
         "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml" \
         usr/share/icons/hicolor/32x32/apps/sonivex.png usr/share/icons/hicolor/64x64/apps/sonivex.png \
         usr/share/icons/hicolor/scalable/apps/sonivex.svg \
         usr/share/man/man1/sonivex.1.gz usr/share/man/man1/sonivex-render.1.gz \
         usr/share/man/man1/sonivex-analyse.1.gz \
         usr/share/doc/sonivex/copyright usr/share/doc/sonivex/changelog.gz; do
  [ -f "$root/$f" ] || fail "the package lacks /$f"
done

# desktop-file-validate exits 0 on warnings: any output fails the check.
report=$(desktop-file-validate "$root/usr/share/applications/$id.desktop" 2>&1) || true
[ -z "$report" ] || fail "desktop-file-validate: $report"
# The tree, so the metainfo's launchable must find its desktop entry. No
# network: the screenshot's address is not fetched.
appstreamcli validate-tree --no-net --strict "$root"
lintian --fail-on error "$deb"

DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-remove "$deb" >/dev/null
installed=1
[ "$(dpkg-query -W -f='${Version}' sonivex)" = "$version" ] || fail "installed version is not $version"
dpkg -L sonivex >"$work/files"
while IFS= read -r path; do
  [ -e "$path" ] || fail "dpkg lists $path, which is not on disk"
done <"$work/files"

[ "$(command -v sonivex)" = /usr/bin/sonivex ] || fail "sonivex is not /usr/bin/sonivex on PATH"
[ "$(command -v sonivex-render)" = /usr/bin/sonivex-render ] || fail "sonivex-render is not /usr/bin/sonivex-render on PATH"
[ "$(command -v sonivex-analyse)" = /usr/bin/sonivex-analyse ] || fail "sonivex-analyse is not /usr/bin/sonivex-analyse on PATH"
[ "$(sonivex-render --version)" = "sonivex-render $version" ] || fail "sonivex-render --version: $(sonivex-render --version)"
built=$(realpath "$build/render/sonivex-render")
(cd "$work" && sonivex-render --signal imd-60-7000 --seconds 2.5 -o installed.wav &&
  "$built" --signal imd-60-7000 --seconds 2.5 -o built.wav)
cmp "$work/installed.wav" "$work/built.wav"
cmp <(sonivex-render --signal noise --seconds 1 --format raw -o -) \
    <("$built" --signal noise --seconds 1 --format raw -o -)

DEBIAN_FRONTEND=noninteractive as_root apt-get purge -y -qq sonivex >/dev/null
installed=0
[ "$(package_state)" = not-installed ] || fail "after purge, sonivex is $(package_state)"
left=()
while IFS= read -r path; do
  if [ ! -e "$path" ] || [ "$path" = /. ]; then continue; fi
  # A directory stays when other packages have files there.
  [ -d "$path" ] && dpkg -S "$path" >/dev/null 2>&1 && continue
  left+=("$path")
done <"$work/files"
((${#left[@]} == 0)) || fail "purge left ${left[*]}"
say "$(grep -c '' "$work/files") paths installed and purged, none left"
