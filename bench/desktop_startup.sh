#!/usr/bin/env bash
# The desktop program's start-up and repaint figures, measured in a private
# Xvfb (no window manager). A benchmark, not a test: it prints figures and the
# targets beside them, and fails only when it cannot measure.
#
#   bench/desktop_startup.sh BUILD_DIR [RUNS]
#
# Start-up: time from exec to the first frame of the 640x480 window on the X
# server, and peak RSS at that moment, taken by a preloaded probe
# (first_paint_probe.cpp) so that the program itself carries no timing code.
# quorvile runs side by side with minimal_gtk.cpp, the least a GTK 3 program
# does to show one 640x480 image, with and without GDK's OpenGL set-up
# (GDK_GL=disable, which quorvile sets for itself). Runs are interleaved and
# the medians reported. Targets: within 1.2x the minimal program's time, and
# at most 10 MiB above its peak RSS.
# Repaint: desktop_repaint.cpp times each path command from Dispatch until the
# X server has the repainted canvas. Target: under 2 ms.
#
# Needs xvfb, libgtk-3-dev, a C++ compiler, and BUILD_DIR built (Release).
set -euo pipefail

build=$(cd "${1:?usage: bench/desktop_startup.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-15}
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/packages.sh"
ensure_packages xvfb x11-utils libgtk-3-dev g++
work=$(mktemp -d /tmp/quorvile-bench.XXXXXX)
xvfb_pid=""
cleanup() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

gtk=$(pkg-config --cflags --libs gtk+-3.0)
flags=(-std=c++20 -O3 -DNDEBUG -Wall -Wextra -ffp-contract=off)
# shellcheck disable=SC2086
{
  c++ "${flags[@]}" -fPIC -shared "$root/bench/first_paint_probe.cpp" $gtk -ldl -o "$work/probe.so"
  c++ "${flags[@]}" "$root/bench/minimal_gtk.cpp" $gtk -o "$work/minimal_gtk"
  c++ "${flags[@]}" -I"$root" -I"$build/generated" "$root/bench/desktop_repaint.cpp" \
    "$root/ui/ui_gtk.cpp" "$build/libquorvile_app.a" "$build/libquorvile_core.a" $gtk \
    -o "$work/desktop_repaint"
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
display=":$(cat "$work/display")"
mkdir -p "$work/home"

# Runs one program under the probe and appends "milliseconds KiB" to $work/$1.
measure() {
  local name=$1
  shift
  rm -f "$work/paint"
  (
    cd "$work"
    t0=$EPOCHREALTIME
    echo "$t0" >"$work/t0"
    exec env -i PATH="$PATH" DISPLAY="$display" HOME="$work/home" NO_AT_BRIDGE=1 \
      LD_PRELOAD="$work/probe.so" FIRST_PAINT_OUT="$work/paint" "$@"
  ) >/dev/null 2>&1 || true
  [ -s "$work/paint" ] || { echo "$name: no first paint"; exit 1; }
  local t0 t1 kib
  t0=$(cat "$work/t0")
  read -r t1 kib <"$work/paint"
  awk -v a="$t0" -v b="$t1" -v k="$kib" 'BEGIN {printf "%.2f %d\n", (b - a) * 1000, k}' >>"$work/$name"
}

median() {  # column $2 of file $1
  sort -n -k"$2" "$work/$1" | awk -v c="$2" '{v[NR] = $c} END {print v[int((NR + 1) / 2)]}'
}

programs=(minimal_gl minimal quorvile)
run() {
  case $1 in
    minimal_gl) measure "$1" "$work/minimal_gtk" ;;
    minimal) measure "$1" env GDK_GL=disable "$work/minimal_gtk" ;;
    quorvile) measure "$1" "$build/quorvile" ;;
  esac
}
for p in "${programs[@]}"; do run "$p"; rm -f "$work/$p"; done  # warm the caches
for ((i = 0; i < runs; i++)); do
  for p in "${programs[@]}"; do run "$p"; done
done

echo "start-up to the first painted frame, median of $runs runs (Xvfb, no window manager):"
printf '  %-36s %9s %12s\n' program ms "peak RSS"
label() {
  case $1 in
    minimal_gl) echo "minimal GTK 3 program" ;;
    minimal) echo "minimal GTK 3 program, GDK_GL=disable" ;;
    quorvile) echo "quorvile" ;;
  esac
}
for p in "${programs[@]}"; do
  printf '  %-36s %9s %8.1f MiB\n' "$(label "$p")" "$(median "$p" 1)" \
    "$(awk -v k="$(median "$p" 2)" 'BEGIN {print k / 1024}')"
done
awk -v qt="$(median quorvile 1)" -v mt="$(median minimal 1)" -v gt="$(median minimal_gl 1)" \
  -v qk="$(median quorvile 2)" -v mk="$(median minimal 2)" -v gk="$(median minimal_gl 2)" 'BEGIN {
  printf "  quorvile / minimal (both without GL): %.2fx the time (target <= 1.2x), %+.1f MiB (target <= +10)\n", qt / mt, (qk - mk) / 1024
  printf "  quorvile / minimal with GDK default:  %.2fx the time, %+.1f MiB\n", qt / gt, (qk - gk) / 1024
  printf "  GDK_GL=disable saves the minimal program %.1f ms and %.1f MiB\n", gt - mt, (gk - mk) / 1024
}'

echo "a path command (render, copy to the canvas, repaint), from Dispatch (target < 2 ms):"
env -i PATH="$PATH" DISPLAY="$display" HOME="$work/home" NO_AT_BRIDGE=1 "$work/desktop_repaint" |
  awk '{printf "  %-42s median %.3f ms, 95th percentile %.3f ms, max %.3f ms\n",
    $1 == "sent" ? "until it returns (pixels sent):" : "until the X server has drawn them:", $3, $4, $5}'
