#!/usr/bin/env bash
# Builds quorvile-render three ways (gcc -O0, gcc -O2, clang -O2), renders all
# nine paths in several colour pairs with each, and requires the same bytes
# from all three. Prints one sha256 per picture and a closing count; exits
# non-zero on any difference or failed render.
# Needs: cmake, make, g++, clang-14, coreutils.
# Usage: scripts/determinism.sh
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
clangxx=$(command -v clang++-14 || command -v clang++) || {
  echo "clang++ not found: install clang-14" >&2
  exit 1
}

# name, compiler, optimisation; each in its own build directory.
builds=(
  "gcc-O0 g++ -O0"
  "gcc-O2 g++ -O2"
  "clang-O2 $clangxx -O2"
)
# background drawing, web-order RRGGBB: the desktop program's start colours,
# their inverse, and two mixed pairs whose bytes all differ.
colours=(
  "000000 FFFFFF"
  "FFFFFF 000000"
  "123456 FEDCBA"
  "FF8000 0040C0"
)

for b in "${builds[@]}"; do
  read -r name cxx opt <<<"$b"
  dir=build-det-$name
  # An unknown build type adds no flags of its own, so opt is the whole story.
  cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Determinism \
    -DCMAKE_CXX_FLAGS="$opt" -DBUILD_TESTING=OFF -DQUORVILE_DESKTOP=OFF \
    -DQUORVILE_WERROR=ON >/dev/null
  cmake --build "$dir" --parallel "$jobs" --target quorvile-render >/dev/null
  mkdir -p "$dir/pictures"
done

passed=0
failed=0
for pair in "${colours[@]}"; do
  read -r background drawing <<<"$pair"
  for path in 1 2 3 4 5 6 7 8 9; do
    file=$path-$background-$drawing.bmp
    sums=()
    ok=1
    for b in "${builds[@]}"; do
      read -r name _ <<<"$b"
      out=build-det-$name/pictures/$file
      rm -f "$out"
      if ! "build-det-$name/quorvile-render" --background "$background" --drawing "$drawing" \
        "$path" "$out"; then
        echo "FAIL $file: $name did not render it"
        ok=0
        continue
      fi
      size=$(stat -c %s "$out")
      if [ "$size" -ne 921654 ]; then
        echo "FAIL $file: $name wrote $size bytes"
        ok=0
      fi
      sums+=("$(sha256sum "$out" | cut -d' ' -f1)")
    done
    if [ "$ok" -eq 1 ] && [ "${#sums[@]}" -eq "${#builds[@]}" ] &&
      [ "${sums[0]}" = "${sums[1]}" ] && [ "${sums[0]}" = "${sums[2]}" ]; then
      echo "ok   $file ${sums[0]}"
      passed=$((passed + 1))
    else
      [ "$ok" -eq 1 ] && echo "FAIL $file differs: ${sums[*]}"
      failed=$((failed + 1))
    fi
  done
done

echo "determinism: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
