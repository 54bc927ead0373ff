#!/usr/bin/env bash
# Cross-builds the Windows program on Debian 12: quorvile.exe (GUI),
# quorvile-render.exe (console) and the Windows unit tests in build-win/, packs
# the two programs, stripped, with the README, the licence and the copyright
# into build-win/package/quorvile-<version>-windows-x86_64.zip, and builds
# their installer beside it, quorvile-<version>-windows-x86_64-setup.exe
# (NSIS). The programs in build-win/ itself keep their debug data.
# Installs mingw-w64, GoogleTest's sources and NSIS when they are missing.
#   scripts/build-windows.sh [BUILD_DIR]    (default build-win)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages cmake make g++-mingw-w64-x86-64 googletest nsis
dir=${1:-build-win}
# The Windows unit suite is tests/wine, always configured, whatever the
# directory held before.
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DQUORVILE_WERROR=ON \
  -DBUILD_TESTING=ON -DQUORVILE_DESKTOP=ON >/dev/null
cmake --build "$dir" --parallel "$(($(nproc) < 6 ? $(nproc) : 6))"  # a shared machine
(cd "$dir" && cpack --config CPackConfig.cmake >/dev/null)
cmake --build "$dir" --target installer
echo "windows build: $dir/quorvile.exe $dir/quorvile-render.exe $(ls "$dir"/package/*.zip)" \
  "$(ls "$dir"/package/*-setup.exe)"
for exe in quorvile.exe quorvile-render.exe; do
  echo "  $exe: $(stat -c %s "$dir/$exe") bytes built, $(stat -c %s "$dir/stripped/$exe") packaged (stripped)"
done
