#!/usr/bin/env bash
# End-to-end tests of the desktop program in a private X server: Xvfb with no
# window manager, the program driven from the keyboard with xdotool, and what
# it shows checked with xwininfo, xprop and screenshots compared pixel for
# pixel with the pictures quorvile-render draws.
#
#   tests/e2e/run.sh BUILD_DIR [PATTERN]
# BUILD_DIR holds quorvile and quorvile-render; PATTERN (a grep -E pattern)
# picks cases by name, the canvas case always runs first.
#
# Needs xvfb, xdotool, x11-utils, imagemagick, libx11-dev, cmake and a C++
# compiler.
# Every wait polls an observable state with a time limit. The last line reads
# "e2e: N passed, M failed"; the exit status is 1 when any case failed.
set -uo pipefail

build=$(cd "${1:?usage: tests/e2e/run.sh BUILD_DIR}" && pwd) || exit 2
here=$(cd "$(dirname "$0")" && pwd)
program=$build/quorvile
render=$build/quorvile-render
for f in "$program" "$render"; do
  [ -x "$f" ] || { echo "e2e: $f is missing; build it first"; exit 2; }
done

work=$(mktemp -d /tmp/quorvile-e2e.XXXXXX)
xvfb_pid=""
program_pid=""
cleanup() {
  stop_program
  stop_x
  rm -rf "$work"
}
trap cleanup EXIT

c++ -std=c++20 -O2 -Wall -Wextra "$here/wm_close.cpp" -lX11 -o "$work/wm_close" ||
  { echo "e2e: cannot build wm_close"; exit 2; }

readonly kWidth=640 kHeight=480 kStride=1920   # the canvas, 3 bytes a pixel
readonly kTimeout=10                           # seconds for any one state to show

# ---- Waiting ----------------------------------------------------------------

# Polls a command until it succeeds; fails after kTimeout seconds.
wait_for() {
  local deadline=$((SECONDS + kTimeout))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}

# ---- The X server -----------------------------------------------------------

# Starts Xvfb with one screen of the given size on a free display.
start_x() {
  stop_x
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  wait_for test -s "$work/display" || { echo "Xvfb did not start"; return 1; }
  export DISPLAY=":$(cat "$work/display")"
}

stop_x() {
  [ -n "$xvfb_pid" ] || return 0
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
}

# ---- The program ------------------------------------------------------------

# Starts quorvile in directory $1 with a private, empty environment (no session
# bus, no accessibility bridge), waits for its window and focuses it once.
# Sets main (the window id) and main_x, main_y (its position on the screen).
start_program() {
  stop_program
  local dir=$1 env=$work/env
  rm -rf "$env" "$work/rc"
  mkdir -p "$env/home" "$env/config" "$env/data" "$env/cache" "$env/state" "$env/runtime"
  chmod 700 "$env/runtime"
  rm -f "$work/pid"
  (
    cd "$dir" || exit
    env -i PATH="$PATH" DISPLAY="$DISPLAY" HOME="$env/home" LANG=C.UTF-8 NO_AT_BRIDGE=1 \
      XDG_CONFIG_HOME="$env/config" XDG_DATA_HOME="$env/data" XDG_CACHE_HOME="$env/cache" \
      XDG_STATE_HOME="$env/state" XDG_RUNTIME_DIR="$env/runtime" \
      "$program" >"$work/stdout" 2>"$work/stderr" &
    echo $! >"$work/pid"
    wait $!
    echo $? >"$work/rc"
  ) &
  wait_for test -s "$work/pid" || return 1
  program_pid=$(cat "$work/pid")
  wait_for find_main || { echo "the window did not appear"; return 1; }
  read -r main_x main_y < <(window_geometry "$main" | cut -d' ' -f1,2)
  timeout 5 xdotool windowfocus --sync "$main" || { echo "cannot focus the window"; return 1; }
}

# Windows are looked for by the program's pid as well as by title: a window of
# the program before may outlive its process for a moment.
find_main() {
  main=$(program_windows '^quorvile$' | head -n 1)
  [ -n "$main" ]
}
program_windows() {
  xdotool search --all --onlyvisible --pid "$program_pid" --name "$1" 2>/dev/null
}

# Ends a program a failed case left running.
stop_program() {
  [ -n "$program_pid" ] || return 0
  kill "$program_pid" 2>/dev/null
  wait_for test -s "$work/rc"
  wait_for no_program_windows
  program_pid=""
}
no_program_windows() { [ -z "$(program_windows '.')" ]; }

# Waits for the program to end and checks it ended well: exit code 0, nothing
# on stderr or stdout, and its window gone.
expect_clean_exit() {
  wait_for test -s "$work/rc" || { echo "the program did not end"; return 1; }
  local rc
  rc=$(cat "$work/rc")
  [ "$rc" = 0 ] || { echo "exit code $rc"; return 1; }
  [ ! -s "$work/stderr" ] || { echo "stderr not empty:"; cat "$work/stderr"; return 1; }
  [ ! -s "$work/stdout" ] || { echo "stdout not empty"; return 1; }
  wait_for no_program_windows || { echo "a window stays after the end"; return 1; }
  program_pid=""
}

# ---- Windows ----------------------------------------------------------------

# Prints "x y width height" of a window on the screen.
window_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

# Visible windows other than the main one whose title matches $1 (anchored by the caller).
other_windows() {
  program_windows "$1" | grep -vx "$main"
}

# Waits for a window titled $1 besides the main one, focuses it, sets dialog.
wait_dialog() {
  wait_for has_other "$1" || { echo "no window titled $1"; return 1; }
  dialog=$(other_windows "$1" | head -n 1)
  timeout 5 xdotool windowfocus --sync "$dialog" || { echo "cannot focus $1"; return 1; }
}
has_other() { [ -n "$(other_windows "$1")" ]; }

is_gone() { ! xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
wait_gone() { wait_for is_gone "$1" || { echo "window $1 stays open"; return 1; }; }

keys() { timeout 5 xdotool key --delay 20 "$@"; }
type_text() { timeout 10 xdotool type --delay 10 "$1"; }

# ---- Pictures ---------------------------------------------------------------

# Renders the expected picture as raw RGB: $1 is the name, the rest are
# quorvile-render's arguments before the file.
expected() {
  local name=$1
  shift
  "$render" "$@" "$work/$name.bmp" && convert "$work/$name.bmp" -depth 8 "rgb:$work/$name.rgb"
}

# The main window's 640x480 client area from a screenshot of the root window.
grab() {
  import -window root -crop "${kWidth}x${kHeight}+${main_x}+${main_y}" -depth 8 "rgb:$1"
}

# The menu bar covers the top rows of the client area, the canvas sits below
# it, so the visible canvas rows are rows bar..479 of the screen and rows
# 0..479-bar of the picture. bar is found once, in the canvas case.
bar=""
rows_match() {  # screenshot, picture, bar height
  cmp -s -i "$(($3 * kStride)):0" -n "$(((kHeight - $3) * kStride))" "$1" "$2"
}
canvas_is() {
  grab "$work/shot.rgb" && rows_match "$work/shot.rgb" "$work/$1.rgb" "$bar"
}
expect_canvas() {
  wait_for canvas_is "$1" || { echo "the canvas does not show $1"; return 1; }
}

# ---- Keyboard routes through the "file" menu ---------------------------------
# F10 opens "file" with nothing selected; Down skips the separators:
# Save image.., Backgroundd color.., Drawing color.., Paths, quit.

menu_save() { keys F10 Down Return; }
menu_background() { keys F10 Down Down Return; }
menu_drawing() { keys F10 Down Down Down Return; }
menu_quit() { keys F10 Down Down Down Down Down Return; }
menu_path() {  # Right opens "Paths" on "1"
  local downs=()
  for ((i = 1; i < $1; i++)); do downs+=(Down); done
  keys F10 Down Down Down Down Right "${downs[@]}" Return
}

# In a colour dialog of a run with no custom colours yet: Shift+Tab three
# times from the first swatch reaches "+", which opens the editor; Tab goes to
# its colour entry, with the text selected; alt+s is "Select".
type_colour() {
  keys shift+Tab shift+Tab shift+Tab space Tab && type_text "$1" && keys Return alt+s
}

# ---- Cases ------------------------------------------------------------------

# Title, size, position by the centring rule, and the hints the window gives.
window_case() {  # screen, expected x, expected y
  start_x "$1x24" || return 1
  start_program "$work" || return 1
  local geometry
  geometry=$(window_geometry "$main")
  [ "$geometry" = "$2 $3 640 480" ] || { echo "on $1: at $geometry, expected $2 $3 640 480"; return 1; }
  local props
  props=$(xprop -id "$main")
  grep -q '^WM_NAME(STRING) = "quorvile"' <<<"$props" || { echo "title: $(grep ^WM_NAME <<<"$props")"; return 1; }
  grep -q 'program specified minimum size: 640 by 480' <<<"$props" &&
    grep -q 'program specified maximum size: 640 by 480' <<<"$props" || { echo "resizable"; return 1; }
  grep -q 'window gravity: Static' <<<"$props" || { echo "gravity not static"; return 1; }
  # Motif hints: functions and decorations given; move and close; border, title, window menu.
  grep -q '^_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x24, 0x1a' <<<"$props" ||
    { echo "decoration hints: $(grep ^_MOTIF <<<"$props")"; return 1; }
  grep -q '^_NET_WM_ICON(CARDINAL) = .*Icon (32 x 32)' <<<"$props" || { echo "no 32x32 icon"; return 1; }
  "$work/wm_close" "$main" && expect_clean_exit
}

# The visible canvas rows are path 1 exactly; Tab and Shift+Tab change nothing.
canvas_case() {
  start_program "$work" || return 1
  expected path1 1 || return 1
  wait_for canvas_shows_path1 || { echo "path 1 is not on the canvas at any menu bar height"; return 1; }
  grab "$work/before.rgb" || return 1
  keys Tab shift+Tab Tab && settle || return 1
  wait_for window_is_before || { echo "Tab or Shift+Tab changed the window"; return 1; }
  menu_quit && expect_clean_exit
}
window_is_before() { grab "$work/after.rgb" && cmp -s "$work/before.rgb" "$work/after.rgb"; }
# Exactly one bar height in 1..60 makes the rows match.
canvas_shows_path1() {
  grab "$work/shot.rgb" || return 1
  local found=()
  for ((h = 1; h <= 60; h++)); do
    rows_match "$work/shot.rgb" "$work/path1.rgb" $h && found+=($h)
  done
  [ ${#found[@]} -eq 1 ] && bar=${found[0]}
}

# Opens and closes the menu: once its popup has shown, the command before has
# run to its end, repaint included.
settle() {
  keys F10 && wait_for has_other '.' || { echo "F10 opened no menu"; return 1; }
  local popup
  popup=$(other_windows '.' | head -n 1)
  keys Escape && wait_gone "$popup"
}

needs_bar() { [ -n "$bar" ] || { echo "needs the canvas case's bar height"; return 1; }; }

paths_case() {
  needs_bar || return 1
  start_program "$work" || return 1
  expected path7 7 && expected path3 3 || return 1
  menu_path 7 && expect_canvas path7 || return 1
  menu_path 3 && expect_canvas path3 || return 1
  menu_quit && expect_clean_exit
}

# Cancel changes nothing; a typed background and the preselected black as the
# drawing colour are drawn.
colour_case() {
  needs_bar || return 1
  start_program "$work" || return 1
  expected path1 1 && expected blue 1 --background 3366CC &&
    expected blue_black 1 --background 3366CC --drawing 000000 || return 1
  expect_canvas path1 || return 1
  menu_background && wait_dialog '^Color$' && keys Escape && wait_gone "$dialog" || return 1
  settle && expect_canvas path1 || return 1
  menu_background && wait_dialog '^Color$' &&
    type_colour '#3366CC' && wait_gone "$dialog" && expect_canvas blue || return 1
  menu_drawing && wait_dialog '^Color$' && keys alt+s && wait_gone "$dialog" || return 1
  expect_canvas blue_black || return 1
  menu_quit && expect_clean_exit
}

# A name typed without an ending is saved as name.bmp; the next save starts in
# the directory chosen last and replaces a file without asking.
save_case() {
  local dir=$work/save
  rm -rf "$dir" && mkdir -p "$dir/sub" && echo old >"$dir/sub/7.bmp"
  start_program "$dir" || return 1
  expected path7 7 || return 1
  menu_path 7 && expect_canvas path7 || return 1
  menu_save && wait_dialog '^Please choose file to save$' || return 1
  keys ctrl+a && type_text picture && keys Return && wait_gone "$dialog" || return 1
  wait_for cmp -s "$dir/picture.bmp" "$work/path7.bmp" || { echo "picture.bmp is not path 7"; return 1; }
  menu_save && wait_dialog '^Please choose file to save$' || return 1
  keys ctrl+a && type_text sub/Upper.BMP && keys Return && wait_gone "$dialog" || return 1
  wait_for cmp -s "$dir/sub/Upper.BMP" "$work/path7.bmp" || { echo "sub/Upper.BMP is not path 7"; return 1; }
  # The suggestion is now sub/7.bmp: accepting it replaces the old file there.
  menu_save && wait_dialog '^Please choose file to save$' && keys Return && wait_gone "$dialog" || return 1
  wait_for cmp -s "$dir/sub/7.bmp" "$work/path7.bmp" || { echo "sub/7.bmp was not replaced"; return 1; }
  local files
  files=$(cd "$dir" && find . -type f | sort | tr '\n' ' ')
  [ "$files" = "./picture.bmp ./sub/7.bmp ./sub/Upper.BMP " ] || { echo "files: $files"; return 1; }
  menu_quit && expect_clean_exit
}

# A write that fails (no file can be made in /proc, not even by root) shows
# the error box, titled "quorvile"; OK closes it and the program goes on.
error_case() {
  start_program "$work" || return 1
  menu_save && wait_dialog '^Please choose file to save$' || return 1
  keys ctrl+a && type_text /proc/quorvile-e2e && keys Return && wait_gone "$dialog" || return 1
  wait_dialog '^quorvile$' || return 1
  local box=$dialog
  read -r _ _ w h < <(window_geometry "$box")
  [ "$w" -lt 640 ] && [ "$h" -lt 480 ] || { echo "the box is ${w}x$h"; return 1; }
  keys Return && wait_gone "$box" || return 1
  menu_quit && expect_clean_exit
}

# The close request, Alt+F4 and "quit" all end the program cleanly.
close_case() {
  start_program "$work" || return 1
  case $1 in
    request) "$work/wm_close" "$main" ;;
    alt+F4) keys alt+F4 ;;
    quit) menu_quit ;;
  esac || return 1
  expect_clean_exit
}

# Without a display the program says so in one line and exits with 0.
no_display_case() {
  env -i PATH="$PATH" HOME="$work" "$program" >"$work/stdout" 2>"$work/stderr"
  local rc=$?
  [ $rc = 0 ] || { echo "exit code $rc"; return 1; }
  [ ! -s "$work/stdout" ] && [ "$(wc -l <"$work/stderr")" = 1 ] && grep -q display "$work/stderr" ||
    { echo "stderr:"; cat "$work/stderr"; return 1; }
}

# cmake --install puts the program, its desktop entry and its icon in the
# freedesktop places, and the entry names the installed program and icon.
install_case() {
  local prefix=$work/prefix
  rm -rf "$prefix"
  cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; return 1; }
  local entry=$prefix/share/applications/quorvile.desktop
  local icon=$prefix/share/icons/hicolor/32x32/apps/quorvile.png
  [ -x "$prefix/bin/quorvile" ] && [ -f "$entry" ] && [ -f "$icon" ] ||
    { echo "installed: $(cd "$prefix" && find . -type f | tr '\n' ' ')"; return 1; }
  grep -qx 'Exec=quorvile' "$entry" && grep -qx 'Icon=quorvile' "$entry" &&
    grep -qx 'Type=Application' "$entry" || { echo "desktop entry:"; cat "$entry"; return 1; }
  [ "$(identify -format '%wx%h %[channels]' "$icon")" = "32x32 srgba" ] ||
    { echo "icon: $(identify "$icon")"; return 1; }
}

# ---- Running ----------------------------------------------------------------

passed=0
failed=0
only=${2:-}
run_case() {
  local name=$1
  shift
  [ -z "$only" ] || [[ $name == canvas* ]] || grep -Eq "$only" <<<"$name" || return 0
  # In this shell, not a subshell: the cases set the display and window ids.
  if "$@" >"$work/case.log" 2>&1; then
    passed=$((passed + 1))
    echo "ok    $name"
  else
    failed=$((failed + 1))
    echo "FAIL  $name: $(cat "$work/case.log")"
  fi
  stop_program
}

# Screen size, then where the centring rule puts the 640x480 window.
window_cases=(
  "1279x1023 319 271"
  "600x400 0 0"
  "1000x300 180 0"
)
for row in "${window_cases[@]}"; do
  read -r screen x y <<<"$row"
  run_case "window on $screen at $x,$y" window_case "$screen" "$x" "$y"
done

start_x 1279x1023x24 || { echo "e2e: no X server"; exit 1; }
run_case "canvas shows path 1" canvas_case
run_case "Paths then 7 and 3" paths_case
run_case "colour cancel and accept" colour_case
run_case "save as name.bmp" save_case
run_case "error box on a failed save" error_case
for how in request alt+F4 quit; do
  run_case "close by $how" close_case "$how"
done
stop_x
run_case "no display" no_display_case
run_case "install" install_case

echo "e2e: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
