#!/usr/bin/env bash
# The desktop program's start-up and repaint figures, measured in a private
# Xvfb (no window manager). A benchmark, not a test: it prints figures and the
# targets beside them, and fails only when it cannot measure.
#
#   bench/desktop_startup.sh BUILD_DIR [PAIRS]
#
# Start-up: time from exec to the first frame of the 640x480 window on the X
# server, and the CPU time and peak RSS at that moment, taken by a preloaded
# probe (first_paint_probe.cpp) so that the program itself carries no timing
# code.
# quorvile runs in pairs with minimal_gtk.cpp, the least a GTK 3 program does
# to show one label of text (fontconfig and Pango, as quorvile's menu bar) and
# one 640x480 image, turning GDK's OpenGL set-up off for itself as quorvile
# does. Both are started the same way, straight from this shell with the same
# environment; each pair swaps the order of the last, and the figure is the
# median of the pairs' ratios (PAIRS, default 61; at least 30 for a figure to
# report). Targets: within 1.1x the minimal program's time, and at most 10 MiB
# above its peak RSS. Beside the pairs, the minimal program with GDK's default
# OpenGL set-up shows what turning it off saves.
# Repaint: desktop_repaint.cpp times each path command from Dispatch until the
# X server has the repainted canvas. Target: under 2 ms.
#
# Needs xvfb, libgtk-3-dev, a C++ compiler, and BUILD_DIR built (Release).
set -euo pipefail

build=$(cd "${1:?usage: bench/desktop_startup.sh BUILD_DIR [PAIRS]}" && pwd)
pairs=${2:-61}
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/packages.sh"
ensure_packages xvfb x11-utils libgtk-3-dev libx11-dev pkg-config g++
work=$(mktemp -d /tmp/quorvile-bench.XXXXXX)
xvfb_pid=""
cleanup() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

gtk=$(pkg-config --cflags --libs gtk+-3.0)
gtk_x11=$(pkg-config --cflags --libs gtk+-3.0 x11)  # the GTK layer calls Xlib itself
flags=(-std=c++20 -O3 -DNDEBUG -Wall -Wextra -ffp-contract=off)
# shellcheck disable=SC2086
{
  c++ "${flags[@]}" -fPIC -shared "$root/bench/first_paint_probe.cpp" $gtk -ldl -o "$work/probe.so"
  c++ "${flags[@]}" "$root/bench/minimal_gtk.cpp" $gtk -o "$work/minimal_gtk"
  c++ "${flags[@]}" -DMINIMAL_KEEP_GL "$root/bench/minimal_gtk.cpp" $gtk -o "$work/minimal_gtk_gl"
  c++ "${flags[@]}" -I"$root" -I"$build/generated" "$root/bench/desktop_repaint.cpp" \
    "$root/platform/gtk/window.cpp" "$root/platform/gtk/process.cpp" "$build/libquorvile_app.a" \
    "$build/libquorvile_core.a" \
    "$build/libquorvile_files.a" $gtk_x11 \
    -o "$work/desktop_repaint"
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
display=":$(cat "$work/display")"
mkdir -p "$work/home"

# Runs one program under the probe and appends "milliseconds KiB CPU-ms" to $work/$1.
# The subshell drops every exported variable but the few both programs get and
# execs the program itself: no helper process (env) stands between.
measure() {
  local name=$1 program=$2
  rm -f "$work/paint"
  (
    cd "$work"
    # shellcheck disable=SC2163  # the variable named by $variable is meant
    while read -r variable; do export -n "$variable"; done < <(compgen -e)
    export PATH DISPLAY="$display" HOME="$work/home" NO_AT_BRIDGE=1 \
      LD_PRELOAD="$work/probe.so" FIRST_PAINT_OUT="$work/paint"
    echo "$EPOCHREALTIME" >"$work/t0"
    exec "$program"
  ) >/dev/null 2>&1 || true
  [ -s "$work/paint" ] || { echo "$name: no first paint"; exit 1; }
  local t0 t1 kib cpu
  t0=$(cat "$work/t0")
  read -r t1 kib cpu <"$work/paint"
  awk -v a="$t0" -v b="$t1" -v k="$kib" -v c="$cpu" \
    'BEGIN {printf "%.2f %d %.2f\n", (b - a) * 1000, k, c}' >>"$work/$name"
}

median() {  # column $2 of file $1
  sort -g -k"$2" "$work/$1" | awk -v c="$2" '{v[NR] = $c} END {
    print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

declare -A path=([minimal]="$work/minimal_gtk" [quorvile]="$build/quorvile"
  [minimal_gl]="$work/minimal_gtk_gl")
for p in minimal quorvile minimal_gl; do measure "$p" "${path[$p]}"; rm -f "$work/$p"; done  # warm the caches
for ((i = 0; i < pairs; i++)); do
  if ((i % 2)); then order=(quorvile minimal); else order=(minimal quorvile); fi
  for p in "${order[@]}"; do measure "$p" "${path[$p]}"; done
  measure minimal_gl "${path[minimal_gl]}"
done
paste "$work/minimal" "$work/quorvile" | awk '{print $4 / $1}' >"$work/ratio"

echo "start-up to the first painted frame, $pairs alternated pairs (Xvfb, no window manager, load $(cut -d' ' -f1 /proc/loadavg)):"
((pairs >= 30)) || echo "  (fewer than 30 pairs: a rough figure)"
printf '  %-44s %9s %9s %12s\n' "program (medians)" ms "CPU ms" "peak RSS"
label() {
  case $1 in
    minimal) echo "minimal GTK 3 program: label and image" ;;
    quorvile) echo "quorvile" ;;
    minimal_gl) echo "minimal program with GDK's OpenGL set-up" ;;
  esac
}
for p in minimal quorvile minimal_gl; do
  printf '  %-44s %9.2f %9.2f %8.1f MiB\n' "$(label "$p")" "$(median "$p" 1)" "$(median "$p" 3)" \
    "$(awk -v k="$(median "$p" 2)" 'BEGIN {print k / 1024}')"
done
awk -v r="$(median ratio 1)" -v lo="$(sort -g "$work/ratio" | head -1)" \
  -v hi="$(sort -g "$work/ratio" | tail -1)" -v qk="$(median quorvile 2)" \
  -v mk="$(median minimal 2)" -v mt="$(median minimal 1)" -v gt="$(median minimal_gl 1)" \
  -v gk="$(median minimal_gl 2)" 'BEGIN {
  printf "  quorvile / minimal, median of the pairs: %.3fx the time (pairs %.2fx to %.2fx; target <= 1.1x), %+.1f MiB (target <= +10)\n", r, lo, hi, (qk - mk) / 1024
  printf "  GDK_GL=disable saves the minimal program %.1f ms and %.1f MiB\n", gt - mt, (gk - mk) / 1024
}'

echo "a path command (render, copy to the canvas, repaint), from Dispatch (target < 2 ms):"
env -i PATH="$PATH" DISPLAY="$display" HOME="$work/home" NO_AT_BRIDGE=1 "$work/desktop_repaint" |
  awk '{printf "  %-42s median %.3f ms, 95th percentile %.3f ms, max %.3f ms\n",
    $1 == "sent" ? "until it returns (pixels sent):" : "until the X server has drawn them:", $3, $4, $5}'
