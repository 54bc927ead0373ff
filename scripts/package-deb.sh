#!/usr/bin/env bash
# Builds the Debian package build-deb/package/quorvile_<version>_amd64.deb as
# a packager would (dpkg-buildflags, build type None, no tests), checks it
# with lintian, desktop-file-validate, appstreamcli and man, then installs it
# with apt-get, runs quorvile-render from the PATH against the build's own
# renderer, checks where a launcher looks for the entry and the icons, and
# removes the package again, requiring that nothing of it is left. The
# package is removed on every way out, so the machine ends as it began.
# Must run as root (or with sudo), like apt-get.
#   scripts/package-deb.sh BUILD_DIR   (BUILD_DIR holds the reference quorvile-render)
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" dpkg-dev lintian desktop-file-utils appstream man-db imagemagick \
  groff-base || exit 1
reference=${1:?usage: package-deb.sh BUILD_DIR}/quorvile-render
dir=build-deb
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
apt_get() { DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 -y -q "$@"; }
fail() {
  echo "package: $*" >&2
  exit 1
}
installed() { dpkg-query -W -f='${db:Status-Abbrev}' quorvile 2>/dev/null | grep -q '^ii'; }

# The flags Debian's own packages are built with, hardening included.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF -DQUORVILE_DESKTOP=ON \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null || fail "configure failed"
cmake --build "$dir" --parallel 6 >/dev/null || fail "build failed"
rm -f "$dir"/package/*.deb
(cd "$dir" && cpack -G DEB >/dev/null) || fail "cpack failed"
debs=("$dir"/package/quorvile_*_amd64.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single quorvile_*_amd64.deb in $dir/package"
deb=$(realpath "${debs[0]}")
echo "package: $deb"
dpkg-deb -f "$deb" Package Version Depends
# quorvile-render opens libpng only for a PNG: no shared-library dependency
# shows it, so the package must name it.
dpkg-deb -f "$deb" Depends | grep -Eq '(^|, )libpng16-16( |,|$)' || fail "Depends lacks libpng16-16"

tmp=$(mktemp -d)
chmod 755 "$tmp"
trap 'rm -rf "$tmp"' EXIT

# The ecosystem's own checks. lintian: no error, no warning (infos are
# shown), run as a user without privileges as it asks.
cp "$deb" "$tmp/" && chmod 644 "$tmp/${deb##*/}"
as_nobody=()
[ "$(id -u)" -ne 0 ] || as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$tmp")
out=$("${as_nobody[@]}" lintian --info --fail-on error,warning "$tmp/${deb##*/}" 2>&1) ||
  fail "lintian: $out"
echo "lintian: ${out:-no tags}"
dpkg-deb -x "$deb" "$tmp/root"
desktop-file-validate "$tmp/root/usr/share/applications/quorvile.desktop" ||
  fail "desktop-file-validate failed"
echo "desktop-file-validate: no messages"
metainfo=("$tmp"/root/usr/share/metainfo/*.metainfo.xml)
[ ${#metainfo[@]} -eq 1 ] || fail "not one metainfo file"
appstreamcli validate --no-net "${metainfo[0]}" || fail "appstreamcli validate failed"
for page in quorvile quorvile-render; do
  file=$tmp/root/usr/share/man/man1/$page.1.gz
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null) ||
    fail "man -l $page.1.gz failed"
  [ -z "$warnings" ] || fail "man -l $page.1.gz: $warnings"
  [ "$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$file" 2>/dev/null | grep -c .)" -gt 10 ] ||
    fail "$page.1.gz renders almost nothing"
done
echo "man -l: both pages render without warnings"

# Installed for real. A quorvile already installed is not ours to replace.
installed && fail "quorvile is installed already; remove it first"
packages_before=$(dpkg-query -W -f='${Package}\n' | sort)
# Nothing but quorvile itself may come in: every dependency is there already.
plan=$(apt_get install -s --no-install-recommends "$deb" | grep '^Inst ' | cut -d' ' -f2)
[ "$plan" = quorvile ] || fail "installing would also bring: $(echo $plan)"
trap 'installed && apt_get remove quorvile >/dev/null; rm -rf "$tmp"' EXIT
apt_get install --no-install-recommends "$deb" >/dev/null || fail "apt-get install failed"
installed || fail "quorvile is not installed after apt-get install"
dpkg-query -L quorvile >"$tmp/files"
echo "installed files:"
while read -r f; do [ -d "$f" ] || echo "  $f"; done <"$tmp/files"

# From the PATH, as a user without privileges, in a directory of its own.
[ "$(command -v quorvile-render)" = /usr/bin/quorvile-render ] || fail "quorvile-render is not on the PATH"
[ "$(command -v quorvile)" = /usr/bin/quorvile ] || fail "quorvile is not on the PATH"
mkdir "$tmp/out" && chown nobody:nogroup "$tmp/out"
for colours in "" "--background 102040 --drawing ffcc00"; do
  for ending in bmp png; do
    # shellcheck disable=SC2086
    setpriv --reuid=nobody --regid=nogroup --clear-groups env -i PATH=/usr/bin:/bin \
      quorvile-render $colours 9 "$tmp/out/nine.$ending" || fail "installed quorvile-render failed"
    # shellcheck disable=SC2086
    "$reference" $colours 9 "$tmp/reference.$ending" || fail "$reference failed"
    cmp "$tmp/out/nine.$ending" "$tmp/reference.$ending" ||
      fail "installed picture differs ($ending $colours)"
  done
done
echo "quorvile-render 9 from the PATH: the build's bytes, $(stat -c %s "$tmp/out/nine.bmp") of BMP and $(stat -c %s "$tmp/out/nine.png") of PNG"

# Where a launcher looks: the entry in XDG_DATA_DIRS' applications/, an
# Exec on the PATH, and its Icon in the hicolor theme at every size.
entry=/usr/share/applications/quorvile.desktop
[ -f "$entry" ] || fail "no $entry"
grep -qx 'Exec=quorvile' "$entry" && grep -qx 'Icon=quorvile' "$entry" || fail "$entry: Exec or Icon"
for size in 32 48 64 128 256; do
  icon=/usr/share/icons/hicolor/${size}x$size/apps/quorvile.png
  [ "$(identify -format %wx%h "$icon" 2>/dev/null)" = "${size}x$size" ] || fail "no ${size}x$size icon at $icon"
done
[ "$(man -w quorvile-render)" = /usr/share/man/man1/quorvile-render.1.gz ] || fail "man quorvile-render not found"
echo "desktop entry, icons (32 to 256) and manual pages where they are looked for"

# Removed, nothing of it may be left: no file, no directory of its own, no
# record in dpkg, and no package more or less than before.
apt_get remove quorvile >/dev/null || fail "apt-get remove failed"
status=$(dpkg-query -W -f='${db:Status-Abbrev}' quorvile 2>/dev/null)
case $status in "" | "un "*) ;; *) fail "dpkg still lists quorvile: $status" ;; esac
left=()
while read -r f; do
  [ -e "$f" ] || continue
  [ -d "$f" ] && [ -n "$(dpkg-query -S "$f" 2>/dev/null)" ] && continue  # a shared directory
  left+=("$f")
done <"$tmp/files"
[ ${#left[@]} -eq 0 ] || fail "left behind after removal: ${left[*]}"
[ "$(dpkg-query -W -f='${Package}\n' | sort)" = "$packages_before" ] || fail "the installed packages changed"
echo "apt-get remove quorvile: none of its $(wc -l <"$tmp/files") paths left"
