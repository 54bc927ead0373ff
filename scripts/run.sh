#!/usr/bin/env bash
# Builds quorvile (installing what it needs on Debian 12) and opens it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}"
cmake -S . -B build -DBUILD_TESTING=OFF >/dev/null
cmake --build build --parallel "$(nproc)" --target quorvile >/dev/null
exec ./build/quorvile
