#!/usr/bin/env bash
# End-to-end tests of the desktop program in private display servers, the
# program driven from the keyboard with xdotool, and what it shows checked
# with xwininfo, xprop and screenshots compared pixel for pixel with the
# pictures quorvile-render draws.
#
# One table of configurations runs the canvas checks: Xvfb with no window
# manager, openbox as the window manager, GDK_SCALE=2 (each picture pixel a
# 2x2 block of the screen), and Wayland (weston nested in Xvfb, the program
# with no DISPLAY, its keys typed into weston's window and its screenshots
# taken of weston's output there). The other cases run on plain Xvfb or start
# the server they need themselves. Whichever cases run, each configuration's
# servers are started for its cases (Xvfb with -displayfd, weston on a
# private socket) and ended by pid, and everything goes to a private
# directory, so that several runs can share the machine.
#
#   tests/e2e/run.sh --list                   the cases' names, one a line
#   tests/e2e/run.sh BUILD_DIR [PATTERN]      the cases whose names match
#                                             PATTERN (grep -E), or all
#   tests/e2e/run.sh BUILD_DIR --case NAME    the one case called NAME
# BUILD_DIR holds quorvile and quorvile-render, and in tests/ the helpers
# built beside the unit tests: menu_routes (the keys to each menu entry,
# from the menu the program builds), e2e_wm_request, e2e_shot_diff and
# e2e_dialog_probe.so. CTest runs every case by --case (label e2e).
#
# The program runs inside a session bus of its own (dbus-run-session), as in
# a desktop session; one case runs it with none.
#
# The window managers' cases (openbox, fluxbox, icewm, i3, xfwm4, metacity)
# check the window's type and taskbar entry, its allowed actions, that its
# size holds against other programs and every maximised state, and that its
# frame is centred at scale factors 1, 2 and 3. The accessibility cases read
# the program over AT-SPI (tests/e2e/atspi_tree.py).
#
# Needs xvfb, xdotool, x11-utils, imagemagick, openbox, weston, locales
# (localedef), gettext-base, dbus-daemon, fluxbox, icewm, i3-wm, xfwm4,
# metacity, wmctrl, at-spi2-core and python3-pyatspi. Cases that need a user other than root run
# the program as nobody. Every wait polls an observable state with a time
# limit. Each case prints "ok NAME" or "FAIL NAME: why"; the last line reads
# "e2e: N passed, M failed"; the exit status is 1 when any case failed.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../drive_lib.sh"  # waiting, the X server, ending by pid
xvfb_pid=""
wm_pid=""
weston_pid=""
program_pid=""
work=""

# The build's programs and helpers, a private directory, the menu's routes.
setup() {
  build=$(cd "$1" && pwd) || return 1
  program=$build/quorvile
  render=$build/quorvile-render
  helpers=$build/tests
  local f
  for f in "$program" "$render" "$helpers/menu_routes" "$helpers/e2e_wm_request" \
    "$helpers/e2e_shot_diff" "$helpers/e2e_dialog_probe.so"; do
    [ -f "$f" ] || { echo "e2e: $f is missing; build it first"; return 1; }
  done
  work=$(mktemp -d /tmp/quorvile-e2e.XXXXXX) || return 1
  chmod 755 "$work"  # nobody runs the program's copy in $work/pub
  trap cleanup EXIT
  menu_routes_load "$helpers/menu_routes" || return 1
  mkdir -p "$work/pub" && chmod 1777 "$work/pub" && cp "$program" "$work/pub/quorvile" &&
    chmod 755 "$work/pub/quorvile" || { echo "e2e: cannot copy the program"; return 1; }
  # The session bus's daemon, its messages kept apart from the program's (run
  # as root it warns that it cannot raise its descriptor limit).
  printf '%s\n' '#!/bin/sh' "exec dbus-daemon \"\$@\" 2>>$work/pub/dbus-daemon.\$(id -u).log" \
    >"$work/pub/dbus-daemon" && chmod 755 "$work/pub/dbus-daemon" || return 1
}
cleanup() {
  stop_config
  rm -rf "$work"
}

readonly kWidth=640 kHeight=480   # the canvas
readonly kTimeout=20              # seconds for any one state to show

# ---- Waiting ----------------------------------------------------------------

# Polls a command until it succeeds; fails after kTimeout seconds.
wait_for() { poll_for "$kTimeout" "$@"; }

# ---- Servers ----------------------------------------------------------------

# Starts Xvfb with one screen of the given size on a free display.
start_x() {
  stop_x
  start_xvfb "$1" -noreset
}

stop_x() {
  stop_pid "$xvfb_pid"
  xvfb_pid=""
}


# ---- Configurations ---------------------------------------------------------

# Name, screen, scale factor; what each starts besides Xvfb is in start_config.
readonly configs=(
  "xvfb 1279x1023 1"
  "openbox 1279x1023 1"
  "scale2 2560x1600 2"
  "weston 1024x768 1"
  "fluxbox 2559x2047 1"
  "icewm 2559x2047 1"
  "i3 2559x2047 1"
  "xfwm4 2559x2047 1"
  "metacity 2559x2047 1"
)
# The configurations that run a window manager.
readonly window_managers=(openbox fluxbox icewm i3 xfwm4 metacity)

config=xvfb       # the configuration running
scale=1           # screen pixels a picture pixel takes, each way
screen_w=1279 screen_h=1023
program_env=()    # how the program reaches its display
wayland=""        # set when the program runs on weston
weston_window=""  # weston's X window, which takes the keys

# Starts the servers of a configuration and sets the variables above.
start_config() {  # name, screen, scale
  stop_config
  config=$1 scale=$3
  screen_w=${2%x*} screen_h=${2#*x}
  start_x "$2x24" || return 1
  program_env=(DISPLAY="$DISPLAY")
  case $config in
    openbox | fluxbox | icewm | i3 | xfwm4 | metacity) start_wm "$config" || return 1 ;;
    scale2) program_env+=(GDK_SCALE=2) ;;
    weston) start_weston || return 1 ;;
  esac
}
wm_manages() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# Each window manager with a private HOME for its settings, as it comes:
# icewm with its taskbar, fluxbox with its toolbar. i3 gets the smallest
# configuration it takes (no bar), its IPC socket in $work; xfwm4 reads its
# settings over D-Bus (xfconf), so it gets a session bus; metacity keeps
# them in memory. The two GTK ones start no accessibility bus.
start_wm() {
  local home=$work/wm-home log=$work/$1.log
  mkdir -p "$home"
  case $1 in
    openbox) HOME=$home openbox --sm-disable >"$log" 2>&1 & ;;
    fluxbox)
      # No wallpaper: fluxbox's setter would find no program to set one with
      # and say so in a window of its own.
      mkdir -p "$home/.fluxbox" && echo 'background: none' >"$home/.fluxbox/overlay"
      HOME=$home fluxbox >"$log" 2>&1 &
      ;;
    icewm) HOME=$home icewm >"$log" 2>&1 & ;;
    i3)
      printf '%s\n' '# i3 config file (v4)' 'font pango:monospace 8' \
        "ipc-socket $work/i3.sock" >"$work/i3.conf"
      HOME=$home i3 -c "$work/i3.conf" >"$log" 2>&1 &
      ;;
    xfwm4)
      HOME=$home NO_AT_BRIDGE=1 dbus-run-session -- xfwm4 --compositor=off --sm-client-disable \
        >"$log" 2>&1 &
      ;;
    metacity) HOME=$home NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory metacity >"$log" 2>&1 & ;;
  esac
  wm_pid=$!
  # xfwm4 is ended itself, so that dbus-run-session ends its bus with it.
  if [ "$1" = xfwm4 ]; then
    local runner=$wm_pid
    wait_for wm_child "$runner" || { echo "xfwm4 did not start"; return 1; }
  fi
  wait_for wm_manages || { echo "$1 did not start"; return 1; }
}
wm_child() {
  local child
  child=$(pgrep -P "$1" -x xfwm4) && [ -n "$child" ] && wm_pid=$child
}

# weston's X11 backend shows its one output in an X window as large as the
# screen; no panel and no animations, so that its frames depend on the
# program alone, and a background unlike any picture, so that the canvas
# cannot be found in the wrong place (black around it would match black rows).
start_weston() {
  local runtime=$work/wayland
  mkdir -p "$runtime" && chmod 700 "$runtime"
  printf '%s\n' '[core]' 'idle-time=0' '[shell]' 'panel-position=none' \
    'background-color=0xff204060' 'locking=false' 'animation=none' 'close-animation=none' \
    'startup-animation=none' 'focus-animation=none' >"$work/weston.ini"
  XDG_RUNTIME_DIR=$runtime weston --backend=x11-backend.so --use-pixman --width="$screen_w" \
    --height="$screen_h" --socket=quorvile-e2e --config="$work/weston.ini" \
    --log="$work/weston.log" >/dev/null 2>&1 &
  weston_pid=$!
  wait_for test -S "$runtime/quorvile-e2e" && wait_for find_weston_window ||
    { echo "weston did not start"; return 1; }
  program_env=(WAYLAND_DISPLAY=quorvile-e2e XDG_RUNTIME_DIR="$runtime")
  wayland=1
  # weston draws the pointer into its output: away in a corner.
  timeout 5 xdotool mousemove "$((screen_w - 1))" "$((screen_h - 1))"
}
find_weston_window() {  # named by its class only
  weston_window=$(xdotool search --class '^Weston Compositor$' 2>/dev/null | head -n 1)
  [ -n "$weston_window" ] && xwininfo -id "$weston_window" | grep -q IsViewable
}

stop_config() {
  stop_program
  stop_pid "$weston_pid"
  stop_pid "$wm_pid"
  weston_pid="" wm_pid="" wayland=""
  stop_x
}

# ---- The program ------------------------------------------------------------

# Starts quorvile in directory $1 with a private, empty environment and a
# session bus of its own (dbus-run-session, as a desktop session gives one; no
# accessibility bridge), waits for its window and focuses it once.
# Sets main (the window id) and main_x, main_y (its position on the screen).
# On Wayland no window can be seen: weston's gets the focus, and the canvas
# checks find the client area on the screen.
# Set before a call, for that one start: launch_env (assignments replacing
# the private HOME and XDG directories), launch_as (a command to run the
# program under, such as setpriv), launch_closed (fds 0 to 2 closed, and no
# bus: dbus-run-session would hand its own descriptors on), launch_no_bus
# (no session bus at all), launch_scale (GDK_SCALE).
launch_env=()
launch_as=()
launch_closed=""
launch_no_bus=""
launch_scale=""
start_program() {
  stop_program
  local dir=$1 env=$work/env
  rm -rf "$env" "$work/rc" "$work/pid" "$work/stdout" "$work/stderr"
  mkdir -p "$env/home" "$env/config" "$env/data" "$env/cache" "$env/state" "$env/runtime"
  chmod 700 "$env/runtime"
  local settings=(PATH="$PATH" LANG=C.UTF-8 NO_AT_BRIDGE=1)
  if [ ${#launch_env[@]} -eq 0 ]; then
    settings+=(HOME="$env/home" XDG_CONFIG_HOME="$env/config" XDG_DATA_HOME="$env/data"
      XDG_CACHE_HOME="$env/cache" XDG_STATE_HOME="$env/state" XDG_RUNTIME_DIR="$env/runtime")
  fi
  settings+=("${launch_env[@]}" "${program_env[@]}")
  [ -z "$launch_scale" ] || settings+=(GDK_SCALE="$launch_scale")
  local bus=(dbus-run-session --dbus-daemon="$work/pub/dbus-daemon" --)
  [ -z "$launch_no_bus$launch_closed" ] || bus=()
  local command=("${launch_as[@]}" env -i "${settings[@]}" "${bus[@]}" "$work/pub/quorvile")
  local closed=$launch_closed
  launch_env=() launch_as=() launch_closed="" launch_no_bus="" launch_scale=""
  : >"$work/stdout" && : >"$work/stderr"
  (
    cd "$dir" || exit
    if [ -n "$closed" ]; then
      (exec 0<&- 1>&- 2>&- && exec "${command[@]}") &
    else
      "${command[@]}" >"$work/stdout" 2>"$work/stderr" &
    fi
    echo $! >"$work/pid"
    wait $!
    echo $? >"$work/rc"
  ) &
  wait_for test -s "$work/pid" || return 1
  program_pid=$(cat "$work/pid")
  # setpriv and env exec what follows them; dbus-run-session starts the
  # program as its child, beside the bus daemon.
  if [ ${#bus[@]} -gt 0 ]; then
    local runner=$program_pid
    wait_for program_child "$runner" || { echo "dbus-run-session started no program"; return 1; }
  fi
  if [ -n "$wayland" ]; then
    main=""
    timeout 5 xdotool windowfocus --sync "$weston_window" || { echo "cannot focus weston"; return 1; }
    return 0
  fi
  wait_for find_main || { echo "the window did not appear"; return 1; }
  read -r main_x main_y < <(window_geometry "$main" | cut -d' ' -f1,2)
  # A window manager's frame moves the window once, to centre the frame.
  if [ -n "$wm_pid" ]; then
    wait_for frame_centred || { echo "frame not centred: $frame"; return 1; }
  fi
  timeout 5 xdotool windowfocus --sync "$main" || { echo "cannot focus the window"; return 1; }
}

program_child() {
  local child
  child=$(pgrep -P "$1" -x quorvile) && [ -n "$child" ] && program_pid=$child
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

# A screenshot of the whole screen as raw RGB.
grab() {
  import -window root -depth 8 "rgb:$1"
}

# The menu bar covers the top rows of the client area, the canvas sits below
# it, so the visible canvas rows are rows bar..479 of the client area and rows
# 0..479-bar of the picture, each picture pixel a scale x scale block. bar is
# found by each configuration's canvas case, in logical pixels.
bar=""
diff_count=""  # differing pixels of the visible canvas in the last comparison
canvas_diff() {  # screenshot, picture
  diff_count=$("$helpers/e2e_shot_diff" canvas "$1" "$screen_w" "$screen_h" "$2" "$scale" \
    "$main_x" "$main_y" "$bar")
}
canvas_is() {
  grab "$work/shot.rgb" && canvas_diff "$work/shot.rgb" "$work/$1.rgb" && [ "$diff_count" = 0 ]
}
expect_canvas() {
  wait_for canvas_is "$1" ||
    { echo "the canvas does not show $1: ${diff_count:-?} pixels differ"; return 1; }
}
# Screen pixels of the visible canvas, and the differing ones outside it
# between two screenshots.
canvas_pixels() { echo $((kWidth * (kHeight - bar) * scale * scale)); }
outside_diff() {  # screenshot, screenshot
  "$helpers/e2e_shot_diff" outside "$1" "$2" "$screen_w" "$screen_h" "$main_x" \
    "$((main_y + bar * scale))" "$((kWidth * scale))" "$(((kHeight - bar) * scale))"
}

# Where the canvas shows path 1: on X the window's position is known and the
# one bar height that matches is found; on Wayland the client area's place
# and the bar height are found together.
locate_canvas() {
  grab "$work/shot.rgb" || return 1
  if [ -n "$wayland" ]; then
    read -r main_x main_y bar < <("$helpers/e2e_shot_diff" find "$work/shot.rgb" "$screen_w" \
      "$screen_h" "$work/path1.rgb" "$scale")
    [ -n "$bar" ]
  else
    bar=$("$helpers/e2e_shot_diff" bar "$work/shot.rgb" "$screen_w" "$screen_h" "$work/path1.rgb" \
      "$scale" "$main_x" "$main_y")
  fi
}

# A line of figures for the case's ok line.
note() { echo "$*" >>"$work/note"; }

# ---- Keyboard routes through the "file" menu ---------------------------------
# The keys to each entry come from the menu the program builds: F10 opens
# "file" with nothing selected, Down skips the separators, Right opens a
# submenu on its first entry.
. "$here/../menu_routes.sh"

# On Wayland a key typed before a popup is mapped goes to the surface below
# it and is lost, so there each key that opens a menu waits until the screen
# shows something new. X queues the keys for the grab, so there they go at once.
menu_keys() {
  [ -n "$wayland" ] || { keys "$@"; return; }
  local key
  for key in "$@"; do
    case $key in
      F10 | Right)
        grab "$work/menu_before.rgb" && keys "$key" && wait_for screen_changed &&
          wait_for screen_settled || { echo "$key opened no menu"; return 1; }
        ;;
      *) keys "$key" || return 1 ;;
    esac
  done
}
screen_changed() { grab "$work/menu_after.rgb" && ! cmp -s "$work/menu_before.rgb" "$work/menu_after.rgb"; }
# The popup is drawn whole: two screenshots in a row are the same.
screen_settled() {
  mv "$work/menu_after.rgb" "$work/menu_before.rgb" && grab "$work/menu_after.rgb" &&
    cmp -s "$work/menu_before.rgb" "$work/menu_after.rgb"
}
menu_save() { menu "Save image.."; }
menu_background() { menu "Backgroundd color.."; }
menu_drawing() { menu "Drawing color.."; }
menu_quit() { menu quit; }
menu_path() { menu "$1"; }  # the path entries are labelled with their numbers

# In a colour dialog of a run with no custom colours yet: Shift+Tab three
# times from the first swatch reaches "+", which opens the editor; Tab goes to
# its colour entry, with the text selected; alt+s is "Select".
type_colour() {
  keys shift+Tab shift+Tab shift+Tab space Tab && type_text "$1" && keys Return alt+s
}

# Opens and closes the menu: once its popup has shown, the command before has
# run to its end, repaint included. X only.
settle() {
  keys F10 && wait_for has_other '.' || { echo "F10 opened no menu"; return 1; }
  local popup
  popup=$(other_windows '.' | head -n 1)
  keys Escape && wait_gone "$popup"
}

# The bar height of the configuration running: the canvas case finds it; a
# case run without it finds it the same way, in a run of its own.
needs_bar() {
  [ -z "$bar" ] || return 0
  start_program "$work" && expected path1 1 || return 1
  wait_for locate_canvas || { echo "path 1 is not on the canvas at any menu bar height"; return 1; }
  menu_quit && expect_clean_exit
}

# ---- The canvas checks, run in every configuration ---------------------------

# The visible canvas rows are path 1 exactly; on X, Tab and Shift+Tab change
# nothing.
canvas_case() {
  bar=""
  start_program "$work" || return 1
  expected path1 1 || return 1
  wait_for locate_canvas || { echo "path 1 is not on the canvas at any menu bar height"; return 1; }
  canvas_diff "$work/shot.rgb" "$work/path1.rgb" || return 1
  note "path 1: $diff_count of $(canvas_pixels) pixels differ, bar $bar"
  if [ -z "$wayland" ]; then
    grab "$work/before.rgb" || return 1
    keys Tab shift+Tab Tab && settle || return 1
    wait_for screen_is_before || { echo "Tab or Shift+Tab changed the screen"; return 1; }
  fi
  menu_quit && expect_clean_exit
}
screen_is_before() { grab "$work/after.rgb" && cmp -s "$work/before.rgb" "$work/after.rgb"; }

# Each path command repaints the whole canvas in place: its visible rows are
# the new picture exactly, and nothing outside them changed (the bar, the
# frame, GTK's decorations and shadow on Wayland, the screen around).
paths_case() {
  needs_bar || return 1
  start_program "$work" || return 1
  expected path1 1 && expected path7 7 && expected path3 3 || return 1
  if [ -n "$wayland" ]; then
    wait_for locate_canvas || { echo "path 1 is not on the canvas"; return 1; }
  fi
  expect_canvas path1 && cp "$work/shot.rgb" "$work/before.rgb" || return 1
  local n outside
  for n in 7 3; do
    menu_path $n && expect_canvas path$n || return 1
    outside=$(outside_diff "$work/before.rgb" "$work/shot.rgb") || return 1
    note "path $n: $diff_count of $(canvas_pixels) pixels differ, $outside outside the canvas"
    [ "$outside" = 0 ] || { echo "path $n: $outside pixels changed outside the canvas"; return 1; }
  done
  menu_quit && expect_clean_exit
}

# ---- Window managers: caption, taskbar, fixed size, centred frame -------------

# What each window manager allows a fixed-size window with the program's
# hints (a normal window, Motif functions move and close, equal minimum and
# maximum size): the _NET_WM_ALLOWED_ACTIONS that must not be there, "-" for
# none. openbox builds a normal window's caption from its type alone, with a
# minimise button whatever the Motif hints say; only types that panels leave
# out of the taskbar (toolbar, utility) lose it there, and the program keeps
# the taskbar entry. i3 sets no allowed actions and draws no caption buttons.
wm_refused_actions() {
  case $config in
    openbox) echo "MAXIMIZE_HORZ MAXIMIZE_VERT RESIZE" ;;
    i3 | xvfb) echo "-" ;;
    *) echo "MINIMIZE MAXIMIZE_HORZ MAXIMIZE_VERT RESIZE" ;;
  esac
}

# A normal window with a taskbar entry (no skip-taskbar state, in the
# manager's client list, where panels find it), a close box and only what a
# fixed size leaves; another program's resize (xdotool, wmctrl -e) and every
# maximised state and fullscreen are undone: the window is 640x480 after each.
wm_case() {
  start_program "$work" || return 1  # waits for the frame to be centred
  note "frame $frame"
  local props
  props=$(xprop -id "$main" _NET_WM_WINDOW_TYPE _NET_WM_STATE _NET_WM_ALLOWED_ACTIONS)
  grep -q '_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL$' <<<"$props" ||
    { echo "not a normal window: $props"; return 1; }
  ! grep -q SKIP_TASKBAR <<<"$props" || { echo "kept out of the taskbar: $props"; return 1; }
  [ -z "$wm_pid" ] || xprop -root _NET_CLIENT_LIST | grep -qi "$(printf '0x%x' "$main")" ||
    { echo "not in the client list: $(xprop -root _NET_CLIENT_LIST)"; return 1; }
  local refused action
  refused=$(wm_refused_actions)
  if [ "$refused" != - ]; then
    grep -q _NET_WM_ACTION_CLOSE <<<"$props" || { echo "close not allowed: $props"; return 1; }
    for action in $refused; do
      ! grep -q "_NET_WM_ACTION_$action" <<<"$props" || { echo "$action allowed: $props"; return 1; }
    done
  fi
  note "allowed: $(sed -n 's/^_NET_WM_ALLOWED_ACTIONS(ATOM) = //p' <<<"$props" | sed 's/_NET_WM_ACTION_//g')"
  timeout 5 xdotool windowsize "$main" 800 600 && expect_fixed "xdotool windowsize" || return 1
  timeout 5 wmctrl -i -r "$main" -e 0,-1,-1,800,600 && expect_fixed "wmctrl -e" || return 1
  local state
  for state in MAXIMIZED_VERT MAXIMIZED_HORZ "MAXIMIZED_VERT MAXIMIZED_HORZ" FULLSCREEN; do
    timeout 5 wmctrl -i -r "$main" -b "add,$(tr 'A-Z ' 'a-z,' <<<"$state")" &&
      expect_fixed "$state" || return 1
  done
  "$helpers/e2e_wm_request" "$main" close && expect_clean_exit
}
# After a request to resize or maximise: once the manager has dealt with it
# (a state it shows toggled after it), the window is its own size again, with
# no maximised or fullscreen state.
expect_fixed() {
  wm_barrier || { echo "$1: the window manager took no request after it"; return 1; }
  wait_for is_fixed || { echo "$1: $(window_geometry "$main"), $(xprop -id "$main" _NET_WM_STATE)"; return 1; }
}
is_fixed() {
  [ "$(window_geometry "$main" | cut -d' ' -f3,4)" = "$kWidth $kHeight" ] &&
    ! xprop -id "$main" _NET_WM_STATE | grep -Eq 'MAXIMIZED|FULLSCREEN'
}
# Window managers take requests in order: a state toggled after the others
# shows once they have been dealt with (above where the manager has it,
# sticky in i3). Without a window manager every request is the server's and
# done at once.
wm_barrier() {
  [ -n "$wm_pid" ] || return 0
  local atom=_NET_WM_STATE_ABOVE
  xprop -root _NET_SUPPORTED | grep -q "$atom" || atom=_NET_WM_STATE_STICKY
  if state_has "$atom"; then
    "$helpers/e2e_wm_request" "$main" remove "$atom" && wait_for not_state_has "$atom"
  else
    "$helpers/e2e_wm_request" "$main" add "$atom" && wait_for state_has "$atom"
  fi
}
state_has() { xprop -id "$main" _NET_WM_STATE | grep -q "$1"; }
not_state_has() { ! state_has "$1"; }

# The frame centred at scale factors 2 and 3, in device pixels; a frame
# larger than the screen starts at its edge.
scaled_frame_case() {
  local n
  for n in 2 3; do
    launch_scale=$n
    start_program "$work" && wait_for frame_centred || { echo "scale $n: $frame"; return 1; }
    note "scale $n: frame $frame"
    "$helpers/e2e_wm_request" "$main" close && expect_clean_exit || return 1
  done
}

# The frame's extents (left, right, top, bottom) around the client area at
# main_x, main_y; the frame at x = (screen width - min(frame width, screen
# width)) / 2, and so y. i3 reports no extents: there the frame is i3's own
# window round the client, the outermost below the root.
frame=""
frame_centred() {
  local l r t b x y w h
  read -r x y w h < <(window_geometry "$main")
  read -r l r t b < <(frame_extents) || return 1
  [ -n "$b" ] || return 1
  local fw=$((w + l + r)) fh=$((h + t + b))
  local cx=$(((screen_w - (fw < screen_w ? fw : screen_w)) / 2))
  local cy=$(((screen_h - (fh < screen_h ? fh : screen_h)) / 2))
  frame="${fw}x$fh at $((x - l)),$((y - t)) (extents $l $r $t $b)"
  [ $((x - l)) = "$cx" ] && [ $((y - t)) = "$cy" ] && main_x=$x main_y=$y
}
frame_extents() {
  [ -n "$wm_pid" ] || { echo 0 0 0 0; return; }
  local extents
  extents=$(xprop -id "$main" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ,)
  if [ -n "$extents" ] || [ "$config" != i3 ]; then
    echo "$extents"
    return
  fi
  local window=$main parent root
  root=$(xwininfo -root | awk '/Window id:/ {print $4}')
  while parent=$(xwininfo -children -id "$window" | awk '/Parent window id:/ {print $4}') &&
    [ -n "$parent" ] && [ $((parent)) != $((root)) ]; do
    window=$parent
  done
  [ "$window" != "$main" ] || return 1
  local fx fy fw fh cx cy cw ch
  read -r fx fy fw fh < <(window_geometry "$window")
  read -r cx cy cw ch < <(window_geometry "$main")
  echo "$((cx - fx)) $((fx + fw - cx - cw)) $((cy - fy)) $((fy + fh - cy - ch))"
}

# i3 floats a window whose minimum and maximum sizes are equal. Tiled by
# "floating disable", its size is i3's: i3 answers every resize of a tiled
# window with the tile's size, and the program, having asked once, leaves it.
# Floating again, the window is 640x480.
i3_floating_case() {
  start_program "$work" || return 1
  local tree
  tree=$(i3-msg -s "$work/i3.sock" -t get_tree)
  grep -q '"floating":"auto_on"' <<<"$tree" || { echo "i3 did not float the window"; return 1; }
  i3-msg -s "$work/i3.sock" "[id=$main] floating disable" >/dev/null || return 1
  wait_for size_is_not "$kWidth $kHeight" || { echo "i3 did not tile it: $(window_geometry "$main")"; return 1; }
  note "tiled: $(window_geometry "$main")"
  i3-msg -s "$work/i3.sock" "[id=$main] floating enable" >/dev/null || return 1
  wait_for is_fixed || { echo "floating again: $(window_geometry "$main")"; return 1; }
  "$helpers/e2e_wm_request" "$main" close && expect_clean_exit
}
size_is_not() { [ "$(window_geometry "$main" | cut -d' ' -f3,4)" != "$1" ]; }

# ---- GDK_SCALE=2: the window's size ------------------------------------------

# The window and its bar follow GTK's scale: 1280x960 screen pixels, centred
# (the bar's height in screen pixels is checked by the canvas checks).
scaled_window_case() {
  start_program "$work" || return 1
  local geometry
  geometry=$(window_geometry "$main")
  local expected_geometry="$(((screen_w - 2 * kWidth) / 2)) $(((screen_h - 2 * kHeight) / 2)) 1280 960"
  [ "$geometry" = "$expected_geometry" ] ||
    { echo "at $geometry, expected $expected_geometry"; return 1; }
  menu_quit && expect_clean_exit
}

# ---- Assistive technology ----------------------------------------------------

# The program on a session bus of its own that the test can reach too, with
# GTK's accessibility bridge on: AT-SPI's bus is started from it on demand.
start_a11y_program() {
  local home=$work/a11y-home
  mkdir -p "$home" && rm -f "$work/bus" "$work/bus.pid"
  env -i PATH="$PATH" HOME="$home" DISPLAY="$DISPLAY" dbus-daemon --session --fork \
    --print-address=3 --print-pid=4 3>"$work/bus" 4>"$work/bus.pid" 2>>"$work/dbus-a11y.log" ||
    { echo "no session bus"; return 1; }
  bus_address=$(head -n 1 "$work/bus")
  launch_no_bus=1
  launch_env=(HOME="$home" XDG_RUNTIME_DIR="$work/env/runtime" DBUS_SESSION_BUS_ADDRESS="$bus_address"
    NO_AT_BRIDGE=0)
  start_program "$work"
}
stop_a11y_bus() { [ ! -s "$work/bus.pid" ] || kill "$(cat "$work/bus.pid")" 2>/dev/null; }
# The tree as AT-SPI gives it (Debian's python3, which has pyatspi); $1, if
# given, is a menu item to click through AT-SPI after reading it.
a11y_tree() {
  DBUS_SESSION_BUS_ADDRESS=$bus_address timeout 10 /usr/bin/python3 "$here/atspi_tree.py" quorvile \
    "$@" >"$work/tree.txt" 2>"$work/tree.err"
}
# The canvas's line in the tree is $1: image, name, description, extents.
canvas_line() { a11y_tree && grep -q "^ *0/0/1 $1\$" "$work/tree.txt"; }

# The canvas, read over AT-SPI after two commands (path 7, then a background
# of #102040): an image named "quorvile picture", described by its path and
# colours, after the menu bar in the window's order, its extents the rows
# that show below the bar.
a11y_case() {
  needs_bar || return 1
  start_a11y_program || { stop_a11y_bus; return 1; }
  menu_path 7 && menu_background && wait_dialog '^Color$' && type_colour '#102040' &&
    wait_gone "$dialog" || { stop_a11y_bus; return 1; }
  local want
  want="image | quorvile picture | path 7, drawing colour #FFFFFF on #102040 | $main_x,$((main_y + bar)) ${kWidth}x$((kHeight - bar)) | showing"
  wait_for canvas_line "$want" ||
    { echo "expected $want; the tree:"; cat "$work/tree.txt" "$work/tree.err"; stop_a11y_bus; return 1; }
  grep -q '^ *0/0/0 menu bar ' "$work/tree.txt" ||
    { echo "the menu bar is not first:"; cat "$work/tree.txt"; stop_a11y_bus; return 1; }
  note "$(grep -E '^ *(\.|0|0/0|0/0/0|0/0/1) ' "$work/tree.txt")"
  menu_quit && expect_clean_exit
  local status=$?
  stop_a11y_bus
  return $status
}

# A menu item clicked through AT-SPI (doAction) runs its command. GTK 3
# prints two warnings then, from its own menu item accessible walking past
# the window to the application object: a GObject invalid cast and a
# Gtk-CRITICAL in gtk_accessible_get_widget; any GTK 3 program with a menu
# bar prints them, and nothing the program does changes that walk. Those two
# are all that is printed.
a11y_action_case() {
  needs_bar || return 1
  start_a11y_program || { stop_a11y_bus; return 1; }
  expected path7 7 || return 1
  a11y_tree 7 || { echo "no item 7 to click: $(cat "$work/tree.err")"; stop_a11y_bus; return 1; }
  expect_canvas path7 || { stop_a11y_bus; return 1; }
  menu_quit
  wait_for test -s "$work/rc" && [ "$(cat "$work/rc")" = 0 ] || { echo "exit code $(cat "$work/rc")"; stop_a11y_bus; return 1; }
  program_pid=""
  stop_a11y_bus
  local printed
  printed=$(grep -v '^$' "$work/stderr" | sed 's/^(quorvile:[0-9]*): //; s/ [0-9:.]*: / /')
  [ "$printed" = "GLib-GObject-WARNING **: invalid cast from 'GtkToplevelAccessible' to 'GtkAccessible'
Gtk-CRITICAL **: gtk_accessible_get_widget: assertion 'GTK_IS_ACCESSIBLE (accessible)' failed" ] ||
    { echo "stderr:"; cat "$work/stderr"; return 1; }
}

# ---- Cases on plain Xvfb ------------------------------------------------------

# Title, size, position by the centring rule, and the hints the window gives.
window_case() {  # screen, expected x, expected y
  start_x "$1x24" || return 1
  program_env=(DISPLAY="$DISPLAY")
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
  "$helpers/e2e_wm_request" "$main" close && expect_clean_exit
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
  needs_bar || return 1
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

# The save keeps nothing of the run in HOME: no recent-files entry, no
# directory made, nothing on stderr. Run as nobody (root could write a
# read-only HOME), with only HOME set, as GLib then derives every user
# directory from it, and a private TMPDIR to see that nothing stays there.
#   read-only  HOME exists, mode 555, empty
#   missing    HOME does not exist, in a directory anyone may write to (so
#              that nothing would stop GTK from making it)
#   lived-in   HOME with .config/gtk-3.0, .cache and .local/share, and a
#              recent-files list of another program's
# Each runs with its own session bus. One more runs the lived-in HOME with no
# session bus at all: GLib then asks D-Bus to autolaunch one for the display
# (dbus-launch, of the package dbus-x11), and dbus-launch itself writes
# ~/.dbus/session-bus/MACHINE-ID-DISPLAY, the new bus's address for later
# clients, and leaves that bus running. That one file (in its two new
# directories) is the only change allowed, and only where dbus-launch is
# installed; the program writes nothing either way.
readonly home_kinds=(read-only missing lived-in)
home_case() {  # kind, "no-bus" for a run without a session bus
  local base=$work/pub/home-$1 home=$work/pub/home-$1/home tmp=$work/pub/tmp-$1
  local dir=$work/pub/save-$1
  rm -rf "$base" "$tmp" "$dir" && mkdir -p "$base" "$tmp" "$dir" &&
    chmod 777 "$base" "$tmp" "$dir" || return 1
  local recent=$home/.local/share/recently-used.xbel
  case $1 in
    read-only) mkdir "$home" && chmod 555 "$home" ;;
    missing) ;;
    lived-in)
      mkdir -p "$home/.config/gtk-3.0" "$home/.cache" "$home/.local/share" &&
        printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
          '<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks">' \
          '  <bookmark href="file:///srv/earlier.txt" added="2026-01-01T00:00:00Z"' \
          '   modified="2026-01-01T00:00:00Z" visited="2026-01-01T00:00:00Z"/>' \
          '</xbel>' >"$recent" && chmod -R a+rwX "$home"
      ;;
  esac || return 1
  local before
  before=$(home_listing "$base")
  expected path1 1 || return 1
  launch_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  launch_env=(HOME="$home" TMPDIR="$tmp")
  [ "${2:-}" != no-bus ] || launch_no_bus=1
  start_program "$dir" || return 1
  menu_save && wait_dialog '^Please choose file to save$' || return 1
  keys ctrl+a && type_text picture && keys Return && wait_gone "$dialog" || return 1
  wait_for cmp -s "$dir/picture.bmp" "$work/path1.bmp" || { echo "picture.bmp is not path 1"; return 1; }
  menu_quit && expect_clean_exit || return 1
  if [ "${2:-}" = no-bus ]; then
    autolaunched "$home" || return 1
    before=$(sed '/^home d /s/ [^ ]*$//' <<<"$before")
  fi
  local after
  after=$(home_listing "$base")
  [ "${2:-}" != no-bus ] || after=$(sed '/^home d /s/ [^ ]*$//' <<<"$after")
  [ "$after" = "$before" ] || { echo "HOME changed:"; diff <(echo "$before") <(echo "$after"); return 1; }
  [ -z "$(ls -A "$tmp")" ] || { echo "left in TMPDIR: $(ls -A "$tmp")"; return 1; }
  if [ "$1" = lived-in ]; then
    note "recently-used.xbel untouched: $(md5sum <"$recent" | cut -c1-12), $(stat -c '%s bytes, modified %y' "$recent")"
  fi
}
# After a run without a session bus: where dbus-launch is installed, the
# address file it writes for the display, and nothing else under ~/.dbus; the
# bus it started is ended, and the file with its directories removed, so that
# the rest of HOME can be compared (the time of HOME itself aside). Without
# dbus-launch there is no ~/.dbus.
autolaunched() {
  local dbus=$1/.dbus
  if ! command -v dbus-launch >/dev/null; then
    [ ! -e "$dbus" ] || { echo "~/.dbus made with no dbus-launch: $(cd "$1" && find .dbus)"; return 1; }
    note "no session bus, no dbus-launch: nothing written"
    return 0
  fi
  local id
  id=$(cat /var/lib/dbus/machine-id 2>/dev/null || cat /etc/machine-id) || return 1
  local file=$dbus/session-bus/$id-${DISPLAY#:}
  [ "$(cd "$1" && find .dbus | sort | tr '\n' ' ')" = ".dbus .dbus/session-bus .dbus/session-bus/$id-${DISPLAY#:} " ] ||
    { echo "under ~/.dbus: $(cd "$1" && find .dbus 2>&1 | tr '\n' ' ')"; return 1; }
  grep -q '^DBUS_SESSION_BUS_ADDRESS=' "$file" || { echo "not an address file: $(cat "$file")"; return 1; }
  local pid
  pid=$(sed -n 's/^DBUS_SESSION_BUS_PID=//p' "$file")
  [ -z "$pid" ] || kill "$pid" 2>/dev/null
  note "no session bus: dbus-launch wrote ~/.dbus/session-bus/$id-${DISPLAY#:}, nothing else changed"
  rm -rf "$dbus"
}

# With HOME missing, the program ended by SIGTERM still leaves nothing in
# TMPDIR, and exits with 0.
home_term_case() {
  local base=$work/pub/home-term tmp=$work/pub/tmp-term
  rm -rf "$base" "$tmp" && mkdir -p "$base" "$tmp" && chmod 777 "$base" "$tmp" || return 1
  launch_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  launch_env=(HOME="$base/home" TMPDIR="$tmp")
  start_program "$work/pub" || return 1
  [ -n "$(ls -A "$tmp")" ] || { echo "no stand-in directory to see removed"; return 1; }
  kill -TERM "$program_pid" && wait_for test -s "$work/rc" || { echo "the program did not end"; return 1; }
  [ "$(cat "$work/rc")" = 0 ] || { echo "exit code $(cat "$work/rc")"; return 1; }
  program_pid=""
  [ -z "$(ls -A "$tmp")" ] || { echo "left in TMPDIR: $(ls -A "$tmp")"; return 1; }
  [ ! -e "$base/home" ] || { echo "HOME was made"; return 1; }
}

# Every entry under $1 with its size, mode, time and, for files, contents' sum.
home_listing() {
  find "$1" -printf '%P %y %s %m %T@\n' | sort
  find "$1" -type f -exec md5sum {} + | sort
}

# The save dialog's buttons carry GTK's own translations, as read by the
# dialog probe (a GTK module) from the buttons themselves; the expected ones
# come from GTK's message catalogue through gettext(1). The locale is
# compiled into $work/locale.
readonly dialog_locales=(he_IL ar_EG)
locale_case() {
  local locale=$1.UTF-8 probe=$work/probe.txt
  mkdir -p "$work/locale" && rm -f "$probe"
  [ -d "$work/locale/$locale" ] || localedef -i "$1" -f UTF-8 "$work/locale/$locale" ||
    { echo "cannot compile $locale"; return 1; }
  local cancel save
  cancel=$(LOCPATH=$work/locale LC_ALL=$locale gettext -d gtk30 _Cancel)
  save=$(LOCPATH=$work/locale LC_ALL=$locale gettext -d gtk30 _Save)
  [ "$cancel" != _Cancel ] && [ "$save" != _Save ] || { echo "GTK has no $1 translation"; return 1; }
  launch_env=(HOME="$work/env/home" LANG="$locale" LOCPATH="$work/locale"
    GTK_MODULES="$helpers/e2e_dialog_probe.so" QUORVILE_DIALOG_PROBE="$probe")
  start_program "$work" || return 1
  menu_save && wait_dialog '^Please choose file to save$' || return 1
  wait_for grep -q '^Please choose file to save|' "$probe" || { echo "the probe saw no save dialog"; return 1; }
  local line
  line=$(grep '^Please choose file to save|' "$probe")
  [ "$line" = "Please choose file to save|$cancel|$save" ] ||
    { echo "buttons: $line; expected $cancel and $save"; return 1; }
  note "buttons $cancel $save"
  keys Escape && wait_gone "$dialog" && menu_quit && expect_clean_exit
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

# The close request, Alt+F4 (with the menu closed, and while the "file" menu
# or the "Paths" submenu holds the keyboard) and "quit" all end the program
# cleanly. Under a window manager Alt+F4 with the menu closed is its key.
close_case() {
  start_program "$work" || return 1
  case $1 in
    request) "$helpers/e2e_wm_request" "$main" close ;;
    alt+F4) keys alt+F4 ;;
    alt+F4-in-file) keys F10 Down && wait_for has_other '.' && keys alt+F4 ;;
    alt+F4-in-Paths) menu Paths && wait_for popups 2 && keys alt+F4 ;;
    quit) menu_quit ;;
  esac || return 1
  expect_clean_exit
}
popups() { [ "$(other_windows '.' | wc -l)" -ge "$1" ]; }

# Started with standard input, output and error closed, the program has them
# on /dev/null, and the X connection on a descriptor above them.
closed_fds_case() {
  launch_closed=1
  start_program "$work" || return 1
  local fd target
  for fd in 0 1 2; do
    target=$(readlink "/proc/$program_pid/fd/$fd")
    [ "$target" = /dev/null ] || { echo "fd $fd is ${target:-closed}"; return 1; }
  done
  menu_quit && expect_clean_exit
}

# The X server goes away under the program: it ends with exit code 0.
display_lost_case() {
  start_x 800x600x24 || return 1
  program_env=(DISPLAY="$DISPLAY")
  start_program "$work" || return 1
  stop_x
  wait_for test -s "$work/rc" || { echo "the program did not end"; return 1; }
  [ "$(cat "$work/rc")" = 0 ] || { echo "exit code $(cat "$work/rc")"; return 1; }
  [ ! -s "$work/stderr" ] || { echo "stderr not empty:"; cat "$work/stderr"; return 1; }
  program_pid=""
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

# ---- The cases ----------------------------------------------------------------

# The table of cases, in the order a whole run takes them: the configuration
# whose servers the case runs in ("-": the case starts what it needs), its
# name, and the function with its arguments.
case_configs=()
case_names=()
case_commands=()
add_case() {  # configuration, name, function and arguments
  case_configs+=("$1")
  case_names+=("$2")
  case_commands+=("${*:3}")
}
for row in "${configs[@]}"; do
  read -r name _ <<<"$row"
  case $name in
    xvfb | openbox | scale2 | weston)
      add_case "$name" "[$name] canvas shows path 1" canvas_case
      add_case "$name" "[$name] Paths then 7 and 3 repaint in place" paths_case
      ;;
  esac
  case " ${window_managers[*]} " in
    *" $name "*)
      add_case "$name" "[$name] normal window in the taskbar, close only, size held" wm_case
      add_case "$name" "[$name] frame centred at scale 2 and 3" scaled_frame_case
      ;;
  esac
  case $name in
    xvfb)  # the cases that need no configuration of their own
      add_case xvfb "colour cancel and accept" colour_case
      add_case xvfb "save as name.bmp" save_case
      for kind in "${home_kinds[@]}"; do
        add_case xvfb "save with a $kind HOME keeps nothing" home_case "$kind"
      done
      add_case xvfb "save with a lived-in HOME and no session bus: only autolaunch writes" \
        home_case lived-in no-bus
      add_case xvfb "missing HOME, ended by SIGTERM, leaves nothing" home_term_case
      for locale in "${dialog_locales[@]}"; do
        add_case xvfb "save dialog buttons in $locale" locale_case "$locale"
      done
      add_case xvfb "error box on a failed save" error_case
      for how in request alt+F4 alt+F4-in-file alt+F4-in-Paths quit; do
        add_case xvfb "close by $how" close_case "$how"
      done
      add_case xvfb "standard descriptors closed at start" closed_fds_case
      add_case xvfb "[xvfb] size held, no window manager" wm_case
      add_case xvfb "accessibility: the canvas a described image after the menu bar" a11y_case
      add_case xvfb "accessibility: a menu item clicked through AT-SPI" a11y_action_case
      add_case xvfb "[xvfb] centred at scale 2 and 3" scaled_frame_case
      ;;
    openbox)
      for how in alt+F4 alt+F4-in-file; do
        add_case openbox "[openbox] close by $how" close_case "$how"
      done
      ;;
    scale2) add_case scale2 "[scale2] window 1280x960, centred" scaled_window_case ;;
    i3) add_case i3 "[i3] floats by itself, and tiled takes the size i3 gives" i3_floating_case ;;
  esac
done
# Screen size, then where the centring rule puts the 640x480 window.
window_cases=(
  "1279x1023 319 271"
  "600x400 0 0"
  "1000x300 180 0"
)
for row in "${window_cases[@]}"; do
  read -r screen x y <<<"$row"
  add_case - "window on $screen at $x,$y" window_case "$screen" "$x" "$y"
done
add_case - "X server gone: exit code 0" display_lost_case
add_case - "no display" no_display_case
add_case - "install" install_case

# ---- Running ----------------------------------------------------------------

passed=0
failed=0
report() {  # name, log: counts and prints the case's outcome
  if [ "$3" = 0 ]; then
    passed=$((passed + 1))
    echo "ok    $1"
  else
    failed=$((failed + 1))
    echo "FAIL  $1: $(cat "$2")"
  fi
}
# Runs case number $1, starting its configuration's servers unless they run.
running=-
run_case() {
  local config=${case_configs[$1]} name=${case_names[$1]} command
  read -ra command <<<"${case_commands[$1]}"
  if [ "$config" != "$running" ]; then
    stop_config
    running=$config
    bar=""
    if [ "$config" != - ]; then
      local row screen factor
      row=$(printf '%s\n' "${configs[@]}" | grep -m1 "^$config ")
      read -r _ screen factor <<<"$row"
      start_config "$config" "$screen" "$factor" >"$work/case.log" 2>&1 ||
        { report "$name (servers)" "$work/case.log" 1; running=-; return; }
    fi
  fi
  rm -f "$work/note"
  # In this shell, not a subshell: the cases set the display and window ids.
  "${command[@]}" >"$work/case.log" 2>&1
  report "$name" "$work/case.log" $?
  [ ! -s "$work/note" ] || sed 's/^/        /' "$work/note"
  stop_program
}

if [ "${1:-}" = --list ]; then
  printf '%s\n' "${case_names[@]}"
  exit 0
fi
setup "${1:?usage: tests/e2e/run.sh BUILD_DIR [PATTERN | --case NAME] | --list}" || exit 2
chosen=()
if [ "${2:-}" = --case ]; then
  for i in "${!case_names[@]}"; do
    [ "${case_names[$i]}" != "${3:?--case needs a name}" ] || chosen+=("$i")
  done
  [ ${#chosen[@]} = 1 ] || { echo "e2e: no case is called $3"; exit 2; }
else
  for i in "${!case_names[@]}"; do
    [ -z "${2:-}" ] || grep -Eq "$2" <<<"${case_names[$i]}" && chosen+=("$i")
  done
fi
for i in "${chosen[@]}"; do
  run_case "$i"
done
stop_config

echo "e2e: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
