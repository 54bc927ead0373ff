#!/usr/bin/env bash
# Builds the browser page on Debian 12: the portable core compiled to
# WebAssembly with clang 14 for wasm32-wasi, and the one self-contained page
# around it, BUILD_DIR/quorvile.html (the module alone is
# BUILD_DIR/quorvile.wasm). Open the page in a browser: from the file, from
# any static server, offline. Installs clang, lld, wasi-libc and libc++ for
# wasm32 when they are missing.
#   scripts/build-web.sh [BUILD_DIR]    (default build-web)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages cmake make python3 clang-14 lld-14 llvm-14 wasi-libc libc++-14-dev-wasm32 \
  libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32
dir=${1:-build-web}
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake -DQUORVILE_WERROR=ON >/dev/null
cmake --build "$dir" --parallel "$(($(nproc) < 4 ? $(nproc) : 4))"
echo "web build: $dir/quorvile.html ($(stat -c %s "$dir/quorvile.html") bytes)"
