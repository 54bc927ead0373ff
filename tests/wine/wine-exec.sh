#!/bin/bash
# Runs a cross-built Windows program under wine; ctest and gtest_discover_tests
# use it as the emulator (cmake/mingw-w64.cmake). The prefix lives in the build
# directory that holds the program.
#
# The output goes through files, not pipes: wine's own background processes
# (explorer, services) inherit the program's output and would hold a pipe
# open long after it ends.
# Carriage returns are dropped, so CMake reads the test lists as a native
# program's.
exe=$1
dir=$(cd "$(dirname "$exe")" && pwd)
while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
if [ ! -f "$dir/CMakeCache.txt" ]; then
  echo "wine-exec.sh: $exe is not inside a build directory" >&2
  exit 125
fi
. "$(dirname "$0")/prefix.sh"
quorvile_wine_prefix "$dir" || { echo "wine-exec.sh: cannot make the wine prefix" >&2; exit 125; }
output=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT
wine "$@" >"$output" 2>"$errors"
status=$?
tr -d '\r' <"$output"
tr -d '\r' <"$errors" >&2
exit "$status"
