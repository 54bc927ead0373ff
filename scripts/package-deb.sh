#!/usr/bin/env bash
# Builds the Debian package build-deb/package/quorvile_<version>_amd64.deb as
# a packager would (dpkg-buildflags, build type None, no tests), builds it a
# second time from a clone in another folder and requires the same bytes,
# checks it with lintian (every tag shown, informational and pedantic ones
# included: none may be left), desktop-file-validate, appstreamcli and man,
# then installs it with apt-get, runs quorvile-render from the PATH against
# the build's own renderer, checks where a launcher looks for the entry and
# the icons, and removes the package again, requiring that nothing of it is
# left. The package is removed on every way out, so the machine ends as it
# began. Must run as root (or with sudo), like apt-get.
#   scripts/package-deb.sh BUILD_DIR   (BUILD_DIR holds the reference quorvile-render)
# The time stamps in the package are SOURCE_DATE_EPOCH, the last commit's
# time unless the caller sets it; the umask is 022 whatever the caller's.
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

# Files and directories as a packager's umask gives them, whatever the caller's
# (under 077 an installed /usr/share/doc/quorvile would be unreadable to users).
umask 022
# Every time stamp in the package: the last commit's, unless the caller says.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) ||
    fail "not a git clone: set SOURCE_DATE_EPOCH to the release's time"
fi
export SOURCE_DATE_EPOCH
echo "package: SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH ($(date -u -d "@$SOURCE_DATE_EPOCH" '+%F %T UTC'))"

tmp=$(mktemp -d)
chmod 755 "$tmp"
trap 'rm -rf "$tmp"' EXIT

# Builds the package from the source folder $1 in its build folder $2 and
# prints the .deb's full name. The flags are the ones Debian's own packages
# are built with, hardening included. The source folder is mapped to "."
# (-ffile-prefix-map), so that no path of the builder's reaches the programs'
# debug data and, through it, their build ids: dpkg-buildflags maps it too,
# but not when the path holds a space, so it is given here again, quoted for
# the shell that runs the compiler.
build_deb() (
  cd "$1" || exit 1
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cmake -S . -B "$2" -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF -DQUORVILE_DESKTOP=ON \
    -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS) \"-ffile-prefix-map=$PWD=.\"" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null || fail "configure failed in $1"
  cmake --build "$2" --parallel 4 >/dev/null || fail "build failed in $1"
  rm -f "$2"/package/*.deb
  (cd "$2" && cpack -G DEB >/dev/null) || fail "cpack failed in $1"
  local debs=("$2"/package/quorvile_*_amd64.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single quorvile_*_amd64.deb in $1/$2/package"
  realpath "${debs[0]}"
)
deb=$(build_deb "$PWD" "$dir") || exit 1
echo "package: $deb"

# The same package again from a clone of this one in another folder, at
# another depth: the same bytes. What the working tree changes against the
# last commit goes into the clone too (tracked changes and new files).
second="$tmp/a second clone, elsewhere/quorvile"
git clone -q --no-hardlinks "$PWD" "$second" || fail "cannot clone into $second"
git diff HEAD --binary | (cd "$second" && git apply --allow-empty) || fail "cannot bring the changes into $second"
git ls-files -z --others --exclude-standard | xargs -0r cp --parents -t "$second" ||
  fail "cannot copy the new files into $second"
deb2=$(build_deb "$second" build-deb) || exit 1
sums=$(sha256sum "$deb" "$deb2" | cut -d' ' -f1)
echo "package: sha256 $(head -n1 <<<"$sums") ($(stat -c %s "$deb") bytes) in $PWD"
echo "package: sha256 $(tail -n1 <<<"$sums") ($(stat -c %s "$deb2") bytes) in $second"
if ! cmp -s "$deb" "$deb2"; then
  diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$deb2") | head -n 20
  fail "the two builds differ"
fi
echo "package: both builds give the same bytes"
dpkg-deb -f "$deb" Package Version Depends
# quorvile-render opens libpng only for a PNG: no shared-library dependency
# shows it, so the package must name it.
dpkg-deb -f "$deb" Depends | grep -Eq '(^|, )libpng16-16( |,|$)' || fail "Depends lacks libpng16-16"

# The ecosystem's own checks. lintian: every tag shown (-I the
# informational ones, --pedantic the pedantic ones) and none allowed, run as
# a user without privileges as it asks: on a copy of the package, in a folder
# of its own that user can enter wherever this clone lies.
mkdir "$tmp/lintian"
cp "$deb" "$tmp/lintian/" && chmod 644 "$tmp/lintian/${deb##*/}"
as_nobody=()
[ "$(id -u)" -ne 0 ] || as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$tmp/lintian")
out=$(cd "$tmp/lintian" && "${as_nobody[@]}" lintian -I --pedantic --fail-on error,warning,info,pedantic \
  "${deb##*/}" 2>&1) || fail "lintian: $out"
[ -z "$out" ] || fail "lintian: $out"
echo "lintian -I --pedantic: no tags"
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
packages() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | sed -n 's/^ii *//p' | LC_ALL=C sort; }
packages_before=$(packages)
# Nothing but quorvile itself may come in: every dependency is there already.
plan=$(apt_get install -s --no-install-recommends "$deb" | grep '^Inst ' | cut -d' ' -f2)
[ "$plan" = quorvile ] || fail "installing would also bring: $(echo $plan)"
trap 'installed && apt_get remove quorvile >/dev/null; rm -rf "$tmp"' EXIT
apt_get install --no-install-recommends "$deb" >/dev/null || fail "apt-get install failed"
installed || fail "quorvile is not installed after apt-get install"
# What this install added: what came in since, of what apt-get planned (any
# other package came from someone else installing meanwhile).
added=$(LC_ALL=C comm -13 <(echo "$packages_before") <(packages) | grep -Fx "$plan")
[ "$added" = quorvile ] || fail "the install added: $(tr '\n' ' ' <<<"$added")"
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
completion=/usr/share/bash-completion/completions/quorvile-render
[ "$(bash --norc -c ". $completion && complete -p quorvile-render")" = \
  "complete -F _quorvile_render quorvile-render" ] || fail "no bash completion at $completion"
echo "desktop entry, icons (32 to 256), manual pages and bash completion where they are looked for"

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
still=$(LC_ALL=C comm -12 <(echo "$added") <(packages))
[ -z "$still" ] || fail "installed still after the removal: $still"
echo "apt-get remove quorvile: none of its $(wc -l <"$tmp/files") paths left"
