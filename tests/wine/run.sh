#!/usr/bin/env bash
# The Windows build under wine, in a private Xvfb, in sections:
#   build         the .exe files need only system DLLs; the zip holds the
#                 programs and the README;
#   unit          the Windows unit suite (ctest, through wine);
#   pictures      quorvile-render.exe writes the same bytes as the Linux build's
#                 quorvile-render for all nine paths and four colour pairs;
#   files         quorvile-render.exe saving: FILE - (binary standard output), a
#                 read-only file refused, a full name of 250 characters, and
#                 Ctrl+C in the middle of saves leaving one complete file;
#   drive         quorvile.exe driven with xdotool and inspected with
#                 win32_probe.exe and screenshots: window, canvas, menu, colour
#                 dialog, save dialog, error box, and "quit";
#   close         the other three ways to end it;
#   small-screen  its place on a screen smaller than the window;
#   resources     the version resource and the manifest, read back from both
#                 .exe files (win32_probe, and windres), against project()'s
#                 version;
#   dpi           at 144 DPI: the canvas still the picture pixel for pixel,
#                 the client area 640x480, the outer size
#                 AdjustWindowRectExForDpi's;
#   unicode       names outside the legacy code pages: a folder 图片 to start
#                 in, 图 typed in the save dialog, the renderer's FILE; and,
#                 with the UTF-8 code page taken out of the manifest, such
#                 names fail with the program's message, nothing is written.
#   install       the setup program, silently: the files, the Start-menu entry
#                 (read back with link_probe.exe) and the uninstall key; the
#                 drive of the installed program opened from that entry as
#                 the desktop opens it (link_probe.exe open); the
#                 silent uninstall; and the prefix left as it was.
# The keys and ids of the menu entries come from the Linux build's
# tests/menu_routes, which prints them from the menu the program builds.
#
#   tests/wine/run.sh --list
#   tests/wine/run.sh [WINDOWS_BUILD [LINUX_BUILD [SECTION...]]]
# (default build-win, build and every section). CTest runs each section as a
# test of its own (label wine), one at a time, as they share a wine prefix.
#
# Needs wine, wine64, xvfb, xdotool, x11-utils, imagemagick and inotify-tools.
# The wine prefix is made once in WINDOWS_BUILD/wine-prefix. Every wait polls
# for a state; no step waits for a fixed time. Each failed check prints
# "FAIL: " and its name; the exit status is non-zero when any check failed.
set -uo pipefail
cd "$(dirname "$0")/../.."
# Each section, and the screen it runs on ("-": none).
readonly sections=("build -" "unit 1280x1024" "pictures 1280x1024" "files 1280x1024"
  "drive 1280x1024" "close 1280x1024" "small-screen 700x500"
  "resources -" "dpi 1280x1024" "unicode 1280x1024" "install 1280x1024")
if [ "${1:-}" = --list ]; then
  printf '%s\n' "${sections[@]%% *}"
  exit 0
fi
win=$(realpath -m "${1:-build-win}")
linux=$(realpath -m "${2:-build}")
for f in "$win/quorvile.exe" "$win/quorvile-render.exe" "$win/tests/wine/win32_probe.exe" \
  "$win/tests/wine/link_probe.exe" \
  "$linux/quorvile-render" "$linux/tests/menu_routes"; do
  [ -x "$f" ] || [ -f "$f" ] || { echo "wine: missing $f (build both first)"; exit 1; }
done
. tests/wine/prefix.sh
. tests/menu_routes.sh
menu_routes_load "$linux/tests/menu_routes" || exit 1
quorvile_wine_prefix "$win" || { echo "wine: cannot make the prefix in $win"; exit 1; }

work="$win/wine-run"
rm -rf "$work"
mkdir -p "$work"

total_passed=0
total_failed=0
passed=0
failed=0
check() {
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $name"
  fi
}

# Runs a command until it succeeds, for at most 30 s.
poll() {
  local deadline=$((SECONDS + 30))
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.05
  done
}

# ---- The X server, and the programs started here, ended by their ids ------

xvfb_pid=""
pid_files=()
# Starts a private X server with a screen of the given size and points DISPLAY
# at it. Wine's server, bound to the display it first saw, must have ended.
start_x() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" >>"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  poll test -s "$work/display" || { echo "wine: Xvfb did not start"; return 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
}
# Ends what is left: the programs, then (after its few seconds of grace) wine's
# server with its helpers, then the X server.
stop_all() {
  local f
  for f in "${pid_files[@]}"; do
    [ -s "$f" ] && kill "$(cat "$f")" 2>/dev/null
  done
  pid_files=()
  timeout 30 wineserver -w
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
  fi
}
trap stop_all EXIT
# Runs a Windows program in the background with wine; its process id goes to
# FILE.pid and its exit code, once it ends, to FILE.
launch() {
  local file=$1 dir=$2
  shift 2
  rm -f "$file" "$file.pid"
  pid_files+=("$file.pid")
  (
    cd "$dir" || exit
    wine "$@" >>"$work/programs.log" 2>&1 &
    echo $! >"$file.pid"
    wait $!
    echo $? >"$file"
    rm -f "$file.pid"
  ) &
}

# ---- build ----------------------------------------------------------------

section_build() {
  imports_are_system_dlls() {
    local dll
    while read -r dll; do
      case "${dll,,}" in
        kernel32.dll | user32.dll | gdi32.dll | comdlg32.dll | comctl32.dll | msvcrt.dll) ;;
        *) echo "  $1 imports $dll"; return 1 ;;
      esac
    done < <(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\tDLL Name: //p')
  }
  subsystem_is() {
    local headers
    headers=$(x86_64-w64-mingw32-objdump -p "$1")
    grep -q "^Subsystem.*($2)" <<<"$headers"
  }
  zip_holds_programs_and_readme() {
    local zip folder
    zip=$(ls "$win"/package/quorvile-*-windows-x86_64.zip 2>/dev/null | head -n1)
    [ -n "$zip" ] || { echo "  no zip in $win/package"; return 1; }
    folder=$(basename "$zip" .zip)
    [ "$(cmake -E tar tf "$zip" | LC_ALL=C sort | tr '\n' ' ')" = \
      "$folder/README.md $folder/quorvile-render.exe $folder/quorvile.exe " ]
  }
  check "quorvile.exe needs only system DLLs" imports_are_system_dlls "$win/quorvile.exe"
  check "quorvile-render.exe needs only system DLLs" imports_are_system_dlls "$win/quorvile-render.exe"
  check "quorvile.exe is a GUI program" subsystem_is "$win/quorvile.exe" "Windows GUI"
  check "quorvile-render.exe is a console program" subsystem_is "$win/quorvile-render.exe" "Windows CUI"
  check "the zip holds the two programs and the README" zip_holds_programs_and_readme
}

# ---- unit -----------------------------------------------------------------

section_unit() {
  ctest --test-dir "$win" --parallel "$(nproc)" --output-on-failure --no-tests=error \
    >"$work/ctest.log" 2>&1
  summary=$(grep -E "tests passed, [0-9]+ tests failed out of [0-9]+" "$work/ctest.log")
  if [[ $summary =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]] && [ "${BASH_REMATCH[2]}" -gt 0 ]; then
    failed=${BASH_REMATCH[1]}
    passed=$((BASH_REMATCH[2] - failed))
    [ "$failed" -eq 0 ] || grep -E "\(Failed\)|\*\*\*|Failure" "$work/ctest.log"
  else
    failed=1
    tail -n 20 "$work/ctest.log"
  fi
}

# ---- pictures: the same bytes as the Linux build --------------------------

section_pictures() {
  pairs=("000000 FFFFFF" "1E3C5A FFD700" "FFFFFF 000000" "123456 123456")
  mkdir -p "$work/pictures"
  for pair in "${pairs[@]}"; do
    read -r background drawing <<<"$pair"
    for path in 1 2 3 4 5 6 7 8 9; do
      name="$path-$background-$drawing"
      "$linux/quorvile-render" --background "$background" --drawing "$drawing" "$path" \
        "$work/pictures/$name-linux.bmp"
      (cd "$work/pictures" && wine "$win/quorvile-render.exe" --background "$background" \
        --drawing "$drawing" "$path" "$name-windows.bmp" >>"$work/render.log" 2>&1)
      check "path $path, $background on $drawing: same bytes" \
        cmp -s "$work/pictures/$name-linux.bmp" "$work/pictures/$name-windows.bmp"
    done
  done
}

# ---- files: how quorvile-render.exe saves ---------------------------------

section_files() {
  files="$work/files"
  mkdir -p "$files"
  render_exe() { (cd "$files" && wine "$win/quorvile-render.exe" "$@"); }
  # Colours of 0x0A and 0x0D bytes: a text-mode output would turn the one into both.
  "$linux/quorvile-render" --background 0A0D0A --drawing 0D0A0D 6 "$files/linux.bmp"
  render_exe --background 0A0D0A --drawing 0D0A0D 6 - >"$files/standard-output.bmp" 2>>"$work/render.log"
  check "FILE - writes the same bytes to the standard output" \
    cmp -s "$files/linux.bmp" "$files/standard-output.bmp"

  echo old >"$files/read-only.bmp"
  chmod 444 "$files/read-only.bmp"  # wine shows it as FILE_ATTRIBUTE_READONLY
  render_exe 6 read-only.bmp 2>"$files/read-only.err" >/dev/null
  code=$?
  check "a read-only file is refused with exit code 1" test "$code" = 1
  check "... saying why" grep -q "^quorvile-render: Error writing file! read-only.bmp: " "$files/read-only.err"
  check "... and kept" test "$(cat "$files/read-only.bmp")" = old

  # A full Windows name of 250 characters: Z:, the Unix path of a long folder,
  # and \x.bmp.
  folder="$files/"
  while [ $((2 + ${#folder} + 6)) -lt 250 ]; do folder+=l; done
  mkdir -p "$folder"
  long_name="Z:${folder//\//\\}\\x.bmp"
  "$linux/quorvile-render" 6 "$files/six.bmp"
  render_exe 6 "$long_name" 2>>"$work/render.log"
  render_exe 6 "$long_name" 2>>"$work/render.log"  # and over the file just written
  check "(the full name is 250 characters)" test "${#long_name}" = 250
  check "a full name of 250 characters is written and replaced" cmp -s "$files/six.bmp" "$folder/x.bmp"
  check "... and nothing else is left in its folder" test "$(ls -A "$folder")" = x.bmp

  # Ctrl+C (wine turns SIGINT into the console's Ctrl+C event) the moment a
  # save creates its first file beside the old one: each time, exactly one
  # complete file must be left, old or new.
  interrupts="$files/interrupts"
  mkdir -p "$interrupts"
  "$linux/quorvile-render" --background 0000FF 5 "$files/old.bmp"
  "$linux/quorvile-render" 5 "$files/new.bmp"
  olds=0 news=0 broken=0
  for run in $(seq 20); do
    cp "$files/old.bmp" "$interrupts/x.bmp"
    inotifywait -t 30 -e create "$interrupts" >/dev/null 2>"$files/watch" &
    watch=$!
    poll grep -q "Watches established" "$files/watch"
    (cd "$interrupts" && exec wine "$win/quorvile-render.exe" 5 x.bmp) >/dev/null 2>&1 &
    pid=$!
    wait "$watch" && kill -INT "$pid" 2>/dev/null
    wait "$pid"
    if [ "$(ls -A "$interrupts")" != x.bmp ]; then
      broken=$((broken + 1))
    elif cmp -s "$interrupts/x.bmp" "$files/old.bmp"; then
      olds=$((olds + 1))
    elif cmp -s "$interrupts/x.bmp" "$files/new.bmp"; then
      news=$((news + 1))
    else
      broken=$((broken + 1))
    fi
    find "$interrupts" -mindepth 1 -delete
  done
  echo "  Ctrl+C during 20 saves: $olds old, $news new, $broken with another file or a torn one"
  check "Ctrl+C during a save leaves one complete file, old or new" test "$broken" = 0
}

# ---- drive, close, small-screen: quorvile.exe -------------------------------

# What the three sections share: the probe, the program, the pictures.
probe_exe="$win/tests/wine/win32_probe.exe"
rc_file="$work/exit-code"

# How quorvile.exe is started: the build's copy by default; the install
# section opens the installed Start-menu entry instead.
program=("$win/quorvile.exe")
# Starts quorvile.exe in DIR and waits until its window shows path 1.
start_program() {
  launch "$rc_file" "$1" "${program[@]}"
  poll main_shows "$ref/1.bmp"
}

# The program's exit code once it has ended.
exit_code() {
  poll test -s "$rc_file" && cat "$rc_file" || echo "still running"
}

# Output through a file: wine's background processes would hold a pipe open.
probe() {
  wine "$probe_exe" >"$work/probe.raw" 2>/dev/null && tr -d '\r' <"$work/probe.raw" >"$work/probe.txt"
}
# The probe's line of the top-level window with this title (and class).
top() { grep -m1 "^top .* title=\"$1\" class=\"$2\"" "$work/probe.txt"; }
children() { grep "^child top=$1 " "$work/probe.txt"; }  # every control, nested ones too
child() { children "$1" | grep -m1 " id=$2 class=\"$3\""; }
field() { sed -n "s/.* $2=\([^ ]*\).*/\1/p" <<<"$1"; }
text() { sed -n 's/.* text="\([^"]*\)".*/\1/p' <<<"$1"; }

main_line() { top quorvile QuorvileWindow; }
# Probes until the window of this title and class is the active one.
wait_active() {
  local line
  probe && line=$(top "$1" "$2") && [ "$(field "$line" active)" = "$(field "$line" hwnd)" ]
}
# Probes until only the main window is left, enabled and active again.
main_is_back() {
  local line
  probe && line=$(main_line) && [ "$(grep -c '^top ' "$work/probe.txt")" -eq 1 ] &&
    [ "$(field "$line" enabled)" = 1 ] && [ "$(field "$line" active)" = "$(field "$line" hwnd)" ]
}
main_is_gone() { probe && ! main_line >/dev/null; }

# The canvas rows on screen (all but those under the menu bar) against the
# top rows of a BMP file.
canvas_is() {
  import -window root "$work/screen.png" 2>/dev/null || return 1
  [ "$(compare -metric AE "$work/screen.png[640x$rows+$ox+$oy]" "$1[640x$rows+0+0]" null: 2>&1)" = 0 ]
}
# Finds the canvas on screen (the client area's origin and height), then compares.
main_shows() {
  local line
  probe && line=$(main_line) || return 1
  IFS=, read -r ox oy <<<"$(field "$line" origin)"
  rows=$(field "$line" client | cut -d, -f2)
  canvas_is "$1"
}

ref="$work/reference"

cwd="$work/cwd"
out="$work/out"
zpath() { echo "Z:${1//\//\\}"; }  # wine shows the Unix root as drive Z:

keys() { xdotool key --delay 40 "$@"; }
type_text() { xdotool type --delay 40 "$1"; }
# The main window's frame as X shows it: WIDTHxHEIGHT+X+Y.
outer_geometry() {
  xwininfo -id "$(xdotool search --name '^quorvile$' | head -n1)" |
    awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
      /Width:/ { w = $NF } /Height:/ { h = $NF } END { print w "x" h "+" x "+" y }'
}
# Replaces the text of the focused field.
retype() {
  keys ctrl+a
  type_text "$1"
}
# The expected pictures, the working directory and the save directory.
drive_setup() {
  mkdir -p "$ref"
  render() { "$linux/quorvile-render" "$@"; }
  render 1 "$ref/1.bmp"
  render 7 "$ref/7.bmp"
  render --background 1E3C5A 7 "$ref/7-bg.bmp"
  render --background 1E3C5A --drawing FFD700 7 "$ref/7-bg-dr.bmp"
  render --background 1E3C5A --drawing FFD700 3 "$ref/3-bg-dr.bmp"
  mkdir -p "$cwd" "$out/d.bmp"  # d.bmp: a directory, so a save under that name fails
  : >"$cwd/seed.bmp"
  : >"$cwd/seed.txt"
}

# The window, its canvas, the menu, the dialogs, the error box and "quit".
section_drive() {
  drive_setup
  # -- Start-up: the window, its place and its canvas --

  check "start-up shows path 1 white on black" start_program "$cwd"
  main=$(main_line)
  hwnd=$(field "$main" hwnd)
  geometry=$(outer_geometry)
  check "outer rectangle 646x505 at 317,259 (centred, client 640x480 without the menu)" \
    test "$geometry" = "646x505+317+259"
  check "Win32 rectangle the same" test "$(field "$main" rect)" = "317,259,646,505"
  # WS_POPUP | WS_CAPTION | WS_SYSMENU; Windows itself adds WS_VISIBLE and WS_CLIPSIBLINGS.
  check "style WS_POPUP|WS_CAPTION|WS_SYSMENU" \
    test "$(($(field "$main" style) & ~0x14000000))" = "$((0x80C80000))"
  # Windows adds WS_EX_WINDOWEDGE to every captioned window.
  check "no extended style" test "$(($(field "$main" exstyle) & ~0x100))" = 0
  check "the menu bar takes 19 rows from the client area" test "$(field "$main" client)" = "640,461"
  check "a menu bar is attached" test "$(field "$main" menu)" = 1
  check "the window is active and has the focus" \
    test "$(field "$main" active),$(field "$main" focus)" = "$hwnd,$hwnd"
  canvas=$(children "$hwnd")
  check "one child window: the canvas" test "$(wc -l <<<"$canvas")" = 1
  check "canvas at (0,0), 640x480" test "$(field "$canvas" rect)" = "0,0,640,480"
  # WS_CHILD | WS_VISIBLE and nothing else: no border.
  check "canvas style WS_CHILD|WS_VISIBLE, no border" \
    test "$(($(field "$canvas" style) & ~0x04000000)),$(field "$canvas" exstyle)" = "$((0x50000000)),0x0"
  check "canvas named \"quorvile picture\" for accessibility tools (its window text)" \
    test "$(text "$canvas")" = "quorvile picture"

  # The caption shows the program's icon: a black wavy line on the caption's
  # colour. The default icon has other colours.
  icon_in_caption() {
    import -window root "$work/screen.png" 2>/dev/null || return 1
    local colours
    colours=$(convert "$work/screen.png[16x16+320+262]" -format %c histogram:info:- |
      sed -n 's/^ *\([0-9]*\):.*\(#[0-9A-F]\{6\}\).*/\1 \2/p')
    local caption black
    caption=$(convert "$work/screen.png[1x1+340+262]" -format '#%[hex:p{0,0}]' info:- | cut -c1-7)
    black=$(awk '$2 == "#000000" { print $1 }' <<<"$colours")
    [ "$(awk -v c="$caption" '$2 != c && $2 != "#000000"' <<<"$colours")" = "" ] &&
      [ "${black:-0}" -ge 30 ]
  }
  check "the caption shows the wavy-line icon" icon_in_caption

  # -- The canvas never takes the focus --

  keys Tab shift+Tab
  xdotool mousemove $((ox + 320)) $((oy + 200)) click 1
  focus_stays_on_main() { probe && [ "$(field "$(main_line)" focus)" = "$hwnd" ]; }
  check "Tab, Shift+Tab and a click on the canvas leave the focus on the window" focus_stays_on_main
  check "... and change nothing on the canvas" canvas_is "$ref/1.bmp"

  # -- Paths, then 7: F10 opens the bar, Down the "file" menu; separators are skipped --

  menu 7
  check "Paths then 7 shows path 7" poll canvas_is "$ref/7.bmp"

  # -- The colour dialog: owned, modal, black, folded; cancel changes nothing --

  menu "Backgroundd color.."
  check "Backgroundd color.. opens the colour dialog" poll wait_active Color "#32770"
  colour=$(top Color "#32770")
  dialog=$(field "$colour" hwnd)
  check "the dialog is owned by the window" test "$(field "$colour" owner)" = "$hwnd"
  check "the window takes no input meanwhile" test "$(field "$(main_line)" enabled)" = 0
  rgb() { for id in 706 707 708; do text "$(child "$dialog" $id Edit)"; done | tr '\n' ' '; }
  check "black is preselected" test "$(rgb)" = "0 0 0 "
  folded_width=$(field "$colour" rect | cut -d, -f3)
  check "the custom half starts folded" test "$(field "$(child "$dialog" 706 Edit)" visible)" = 0
  keys Escape
  check "Cancel closes it and gives the window back" poll main_is_back
  check "... and the picture is as it was" canvas_is "$ref/7.bmp"

  # -- A typed colour, and two custom colours for the next opening --

  menu "Backgroundd color.."
  check "the colour dialog opens again" poll wait_active Color "#32770"
  dialog=$(field "$(top Color "#32770")" hwnd)
  keys alt+d
  unfolded() { probe && [ "$(field "$(top Color "#32770")" rect | cut -d, -f3)" -gt "$folded_width" ]; }
  check "alt+d unfolds the custom half" poll unfolded
  set_colour() {
    keys alt+r
    retype "$1"
    keys alt+g
    retype "$2"
    keys alt+b
    retype "$3"
  }
  has_colour() { probe && [ "$(rgb)" = "$1 $2 $3 " ]; }
  set_colour 200 100 50
  poll has_colour 200 100 50
  keys alt+a  # into custom colour 1 (the first)
  set_colour 90 60 30
  poll has_colour 90 60 30
  keys alt+a  # into custom colour 2
  set_colour 30 60 90
  check "the typed colour is in the fields" poll has_colour 30 60 90
  keys Return
  check "OK closes it" poll main_is_back
  check "the background is the typed colour" poll canvas_is "$ref/7-bg.bmp"

  # The custom colours live for the run, but the first is black at every opening.
  custom_colour() {  # N (0-based, 2 rows of 8, column by column) -> #RRGGBB on screen
    local box x y w h
    box=$(child "$dialog" 721 Static)
    IFS=, read -r x y w h <<<"$(field "$box" rect)"
    local origin
    origin=$(field "$(top Color "#32770")" origin)
    x=$((${origin%,*} + x + (2 * ($1 / 2) + 1) * w / 16))
    y=$((${origin#*,} + y + (2 * ($1 % 2) + 1) * h / 4))
    convert "$work/screen.png[1x1+$x+$y]" -format '#%[hex:p{0,0}]' info:- | cut -c1-7
  }
  custom_colours_shown() {
    import -window root "$work/screen.png" 2>/dev/null &&
      [ "$(custom_colour 0) $(custom_colour 1)" = "#000000 #5A3C1E" ]
  }
  menu "Drawing color.."
  check "Drawing color.. opens the colour dialog" poll wait_active Color "#32770"
  dialog=$(field "$(top Color "#32770")" hwnd)
  check "custom colour 1 is black again, custom colour 2 kept" poll custom_colours_shown
  keys alt+d
  check "alt+d unfolds it" poll unfolded
  set_colour 255 215 0
  check "the drawing colour is in the fields" poll has_colour 255 215 0
  keys Return
  check "OK closes it" poll main_is_back
  check "the drawing colour is the typed one" poll canvas_is "$ref/7-bg-dr.bmp"

  # -- Saving: the dialog's settings, a typed name, the suggestion, an overwrite --

  save_dialog() { wait_active "Please choose file to save" "#32770"; }
  menu "Save image.."
  check "Save image.. opens the save dialog" poll save_dialog
  save=$(top "Please choose file to save" "#32770")
  dialog=$(field "$save" hwnd)
  check "the dialog is owned by the window" test "$(field "$save" owner)" = "$hwnd"
  check "the window takes no input meanwhile" test "$(field "$(main_line)" enabled)" = 0
  check "it starts in the working directory" test "$(text "$(child "$dialog" 1137 ComboBox)")" = "$(basename "$cwd")"
  name_field() { text "$(children "$dialog" | grep -m1 ' id=1148 class="Edit"')"; }
  check "the file name 7.bmp is preset" test "$(name_field)" = 7.bmp
  types=$(child "$dialog" 1136 ComboBox)
  check "one file type, Bitmap (*.bmp), selected" \
    test "$(field "$types" count),$(field "$types" selected),$(text "$types")" = "1,0,Bitmap (*.bmp)"
  check "the list shows *.bmp files only" \
    test "$(field "$(children "$dialog" | grep -m1 'class="SysListView32"')" count)" = 1
  retype "$(zpath "$out")\\Typed"
  keys Return
  saved() { [ -f "$1" ] && [ "$(stat -c %s "$1")" = 921654 ]; }
  check "a typed name is saved with .bmp appended" poll saved "$out/Typed.bmp"
  check "... with the picture's bytes" cmp -s "$out/Typed.bmp" "$ref/7-bg-dr.bmp"
  check "... and the window back" poll main_is_back

  menu "Save image.."
  check "the save dialog opens again" poll save_dialog
  dialog=$(field "$(top "Please choose file to save" "#32770")" hwnd)
  check "it starts in the directory chosen last" test "$(text "$(child "$dialog" 1137 ComboBox)")" = out
  check "... with 7.bmp preset" test "$(name_field)" = 7.bmp
  keys Return
  check "Enter saves the suggestion" poll saved "$out/7.bmp"
  check "... with the picture's bytes" cmp -s "$out/7.bmp" "$ref/7-bg-dr.bmp"
  check "... and the window back" poll main_is_back

  menu 3
  check "Paths then 3 shows path 3" poll canvas_is "$ref/3-bg-dr.bmp"
  menu "Save image.."
  check "the save dialog opens" poll save_dialog
  retype Typed.bmp
  keys Return
  check "an existing file is replaced without a question" poll main_is_back
  check "... by the new picture" cmp -s "$out/Typed.bmp" "$ref/3-bg-dr.bmp"

  # -- A directory that does not exist: the dialog itself refuses the name --

  menu "Save image.."
  check "the save dialog opens" poll save_dialog
  save=$(field "$(top "Please choose file to save" "#32770")" hwnd)
  retype "$(zpath "$out")\\missing\\x"
  keys Return
  dialog_complains() { probe && grep -q "^top .* class=\"#32770\" .* owner=$save " "$work/probe.txt"; }
  check "a missing directory is refused by the dialog" poll dialog_complains
  keys Return
  check "(the dialog waits for another name)" poll save_dialog
  keys Escape
  check "Cancel gives the window back" poll main_is_back

  # -- A failed save: the error box, owned and modal, one OK, no icon --

  menu "Save image.."
  check "the save dialog opens" poll save_dialog
  retype "$(zpath "$out")\\d"
  keys Return
  error_box() { wait_active quorvile "#32770"; }
  check "a name that is a directory gives a message box" poll error_box
  box=$(top quorvile "#32770")
  dialog=$(field "$box" hwnd)
  check "... saying Error writing file!" test "$(children "$dialog" | grep -c 'text="Error writing file!"')" = 1
  buttons=$(children "$dialog" | grep 'class="Button"' | grep ' visible=1')
  check "... with one button, OK" test "$(wc -l <<<"$buttons"),$(text "$buttons")" = "1,OK"
  check "... and no icon" test "$(children "$dialog" | grep -c ' image=1')" = 0
  check "... owned by the window" test "$(field "$box" owner)" = "$hwnd"
  check "... application-modal: the window takes no input, the box is not topmost" \
    test "$(field "$(main_line)" enabled),$(($(field "$box" exstyle) & 0x8))" = "0,0"
  keys Return
  check "OK closes it" poll main_is_back
  check "no temporary file is left, the directory is untouched" \
    test "$(ls -A "$out" | tr '\n' ' ')" = "7.bmp Typed.bmp d.bmp " -a -d "$out/d.bmp"

  # -- Another program in front: no owner; the window disabled, un-topmosted, and
  #    restored afterwards --

  post() { wine "$probe_exe" post "$@" >/dev/null 2>&1; }
  wine "$probe_exe" topmost "$hwnd" 1 >/dev/null 2>&1
  topmost() { probe && [ "$(($(field "$(main_line)" exstyle) & 0x8))" = 8 ]; }
  check "(the window made topmost from outside)" poll topmost
  launch "$work/notepad" "$cwd" notepad
  notepad_in_front() {
    local line
    probe && line=$(top "Untitled - Notepad" Notepad) &&
      [ "$(field "$(grep '^system ' "$work/probe.txt")" foreground)" = "$(field "$line" hwnd)" ]
  }
  check "(notepad in front)" poll notepad_in_front
  notepad=$(field "$(top "Untitled - Notepad" Notepad)" hwnd)
  post "$hwnd" 0x111 "$(menu_id "Backgroundd color..")"  # WM_COMMAND
  colour_open() { probe && top Color "#32770" >/dev/null; }
  check "the colour dialog opens behind another program" poll colour_open
  colour=$(top Color "#32770")
  check "... with no owner" test "$(field "$colour" owner)" = 0x0
  main=$(main_line)
  check "... the window disabled and no longer topmost" \
    test "$(field "$main" enabled),$(($(field "$main" exstyle) & 0x8))" = "0,0"
  check "... the other program left alone" \
    test "$(field "$(top "Untitled - Notepad" Notepad)" enabled)" = 1
  post "$(field "$colour" hwnd)" 0x111 2  # WM_COMMAND: Cancel
  restored() {
    local line
    probe && ! top Color "#32770" >/dev/null && line=$(main_line) &&
      [ "$(field "$line" enabled),$(($(field "$line" exstyle) & 0x8))" = "1,8" ]
  }
  check "closing it enables the window and makes it topmost again" poll restored
  post "$notepad" 0x10 0  # WM_CLOSE
  check "(notepad ends)" poll test -s "$work/notepad"
  wine "$probe_exe" topmost "$hwnd" 0 >/dev/null 2>&1
  xdotool mousemove $((ox + 320)) $((oy + 200)) click 1
  check "(a click gives the window back the focus)" poll main_is_back
  check "the picture is as it was" poll canvas_is "$ref/3-bg-dr.bmp"

  # -- "quit" by the keys up: F10, Down, then Up wraps round to it --

  menu quit up
  check "quit ends the program with exit code 0" test "$(exit_code)" = 0
  check "... and its window is gone" poll main_is_gone
}

# Alt+F4, the system menu's Close and the close box.
section_close() {
  drive_setup
  start_program "$cwd" || echo "  (the program did not start)"
  keys alt+F4
  check "Alt+F4 ends it with exit code 0" test "$(exit_code)" = 0

  start_program "$cwd" || echo "  (the program did not start)"
  keys alt+space
  system_menu_open() { probe && grep -q '^top .* class="#32768"' "$work/probe.txt"; }
  poll system_menu_open
  keys c
  check "the system menu's Close ends it with exit code 0" test "$(exit_code)" = 0

  start_program "$cwd" || echo "  (the program did not start)"
  # The close box: the last caption button, at the top right of wine's own frame.
  xdotool mousemove $((317 + 646 - 14)) $((259 + 11)) click 1
  check "the close box ends it with exit code 0" test "$(exit_code)" = 0
}

# A screen narrower than the window is wide and less high than it is tall.
section_small_screen() {
  drive_setup
  start_program "$cwd" || echo "  (the program did not start)"
  geometry=$(outer_geometry)
  check "on a 700x500 screen: centred across, at the top" test "$geometry" = "646x505+27+0"
  keys alt+F4
  check "... and Alt+F4 ends it with exit code 0" test "$(exit_code)" = 0
}

# ---- resources: the version resource and the manifest of both programs -----

section_resources() {
  local version
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win/CMakeCache.txt")
  check "(the project's version is known: $version)" test -n "$version"
  check "the Linux renderer says the same version" \
    test "$("$linux/quorvile-render" --version)" = "quorvile-render $version"
  # MAJOR.MINOR.PATCH.0 in the fixed part, however many parts project() gave.
  local four
  four=$(awk -F. '{ printf "%d.%d.%d.%d", $1, $2, $3, $4 }' <<<"$version")
  # The manifest's entries as "NAME VALUE" lines, each found at its place in
  # the XML with its namespace.
  manifest_entries() {
    python3 -c '
import sys, xml.etree.ElementTree as ET
ns = {"a": "urn:schemas-microsoft-com:asm.v1", "c": "urn:schemas-microsoft-com:compatibility.v1",
      "v3": "urn:schemas-microsoft-com:asm.v3",
      "s05": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
      "s16": "http://schemas.microsoft.com/SMI/2016/WindowsSettings",
      "s19": "http://schemas.microsoft.com/SMI/2019/WindowsSettings"}
root = ET.parse(sys.argv[1]).getroot()
for d in root.findall("a:dependency/a:dependentAssembly/a:assemblyIdentity", ns):
    print("dependency", d.get("name"), d.get("version"), d.get("publicKeyToken"))
for o in root.findall("c:compatibility/c:application/c:supportedOS", ns):
    print("supportedOS", o.get("Id"))
settings = "v3:application/v3:windowsSettings/"
for tag in ("s05:dpiAware", "s16:dpiAwareness", "s19:activeCodePage"):
    for e in root.findall(settings + tag, ns):
        print(tag.split(":")[1], e.text.strip())
' "$1"
  }
  local exe name description dependency expected
  for exe in quorvile quorvile-render; do
    name="$work/$exe-resources"
    wine "$probe_exe" resources "$(zpath "$win/$exe.exe")" >"$name.raw" 2>&1
    tr -d '\r' <"$name.raw" | sed -n '1,/^manifest$/p' >"$name.txt"
    tr -d '\r' <"$name.raw" | sed '1,/^manifest$/d' >"$name.xml"
    description=$([ "$exe" = quorvile ] && echo quorvile || echo "quorvile command-line renderer")
    check "$exe.exe: fixed file and product version $four" \
      grep -qx "fixed file=$four product=$four" "$name.txt"
    local key value
    while IFS='|' read -r key value; do
      check "$exe.exe: $key is \"$value\"" grep -qxF "string $key=$value" "$name.txt"
    done <<<"FileVersion|$version
ProductVersion|$version
ProductName|quorvile
FileDescription|$description
InternalName|$exe
OriginalFilename|$exe.exe"
    # The same strings as windres reads them from the file.
    check "$exe.exe: windres reads FileVersion $version back" \
      grep -qF "VALUE \"FileVersion\", \"$version\"" \
      <(x86_64-w64-mingw32-windres -i "$win/$exe.exe" -O rc 2>/dev/null)
    dependency=""
    [ "$exe" = quorvile ] &&
      dependency="dependency Microsoft.Windows.Common-Controls 6.0.0.0 6595b64144ccf1df
"
    expected="${dependency}supportedOS {e2011457-1546-43c5-a5fe-008deee3d3f0}
supportedOS {35138b9a-5d96-4fbd-8e2d-a2440225f93a}
supportedOS {4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}
supportedOS {1f676c76-80e1-4239-95bb-83d0f6d0da78}
supportedOS {8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}
dpiAware true/pm
dpiAwareness PerMonitorV2,PerMonitor
activeCodePage UTF-8"
    manifest_entries "$name.xml" >"$name.entries" 2>&1
    check "$exe.exe: manifest RT_MANIFEST 1 with $(wc -l <<<"$expected") entries in place" \
      test "$(cat "$name.entries")" = "$expected"
    [ "$(cat "$name.entries")" = "$expected" ] || diff <(echo "$expected") "$name.entries"
  done
}

# ---- dpi: quorvile.exe at 144 DPI -------------------------------------------

# Wine 8 takes the system DPI from HKCU\Control Panel\Desktop\LogPixels. Only
# the dpi section sets it, with a mark in the prefix, so that a run cut short
# still gives the next one back its 96 DPI.
dpi_key='HKCU\Control Panel\Desktop'
dpi_mark="$WINEPREFIX/.quorvile-dpi-set"
restore_dpi() {
  [ -f "$dpi_mark" ] || return 0
  wine reg delete "$dpi_key" /v LogPixels /f >/dev/null 2>&1
  rm -f "$dpi_mark"
}

section_dpi() {
  drive_setup
  wine "$probe_exe" dpi >"$work/dpi-96.raw" 2>&1
  touch "$dpi_mark"
  trap 'restore_dpi; stop_all' EXIT
  wine reg add "$dpi_key" /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
  wine "$probe_exe" dpi >"$work/dpi-144.raw" 2>&1
  local at96 at144
  at96=$(tr -d '\r' <"$work/dpi-96.raw")
  at144=$(tr -d '\r' <"$work/dpi-144.raw")
  check "(the system DPI is 96, then 144)" \
    test "$(field " $at96" dpi),$(field " $at144" dpi)" = 96,144
  echo "  at 96 DPI: caption $(field "$at96" caption), menu bar $(field "$at96" menu) rows," \
    "outer $(field "$at96" outer); at 144: caption $(field "$at144" caption)," \
    "menu bar $(field "$at144" menu), outer $(field "$at144" outer)"

  check "at 144 DPI the canvas shows path 1, pixel for pixel" start_program "$cwd"
  local main canvas menu_rows
  main=$(main_line)
  menu_rows=$(field "$at144" menu)
  check "the outer size is AdjustWindowRectExForDpi's at 144 ($(field "$at144" outer))" \
    test "$(field "$main" rect | cut -d, -f3,4)" = "$(field "$at144" outer)"
  check "the client area is 640x480 less the menu bar's $menu_rows rows" \
    test "$(field "$main" client)" = "640,$((480 - menu_rows))"
  canvas=$(children "$(field "$main" hwnd)")
  check "the canvas is 640x480 device pixels at (0,0)" test "$(field "$canvas" rect)" = "0,0,640,480"
  menu 7
  check "Paths then 7 shows path 7, pixel for pixel" poll canvas_is "$ref/7.bmp"
  keys alt+F4
  check "Alt+F4 ends it with exit code 0" test "$(exit_code)" = 0
  restore_dpi
  trap stop_all EXIT
  wine "$probe_exe" dpi >"$work/dpi-after.raw" 2>&1
  check "the prefix is back at 96 DPI" test "$(field " $(tr -d '\r' <"$work/dpi-after.raw")" dpi)" = 96
}

# ---- unicode: names outside the legacy code pages ---------------------------

section_unicode() {
  drive_setup
  local folder="$work/图片"
  mkdir -p "$folder"
  render() { "$linux/quorvile-render" "$@"; }
  render 9 "$work/9.bmp"
  (cd "$folder" && wine "$win/quorvile-render.exe" 9 图9.bmp >>"$work/render.log" 2>&1)
  check "quorvile-render.exe writes FILE 图9.bmp under that name" cmp -s "$work/9.bmp" "$folder/图9.bmp"

  save_dialog() { wait_active "Please choose file to save" "#32770"; }
  saved() { [ -f "$1" ] && [ "$(stat -c %s "$1")" = 921654 ]; }
  check "started in 图片 it shows path 1" start_program "$folder"
  menu "Save image.."
  check "Save image.. opens the save dialog" poll save_dialog
  local dialog
  dialog=$(field "$(top "Please choose file to save" "#32770")" hwnd)
  check "it starts in the working directory 图片" \
    test "$(text "$(child "$dialog" 1137 ComboBox)")" = 图片
  keys Return
  check "Enter saves the suggestion 1.bmp in 图片" poll saved "$folder/1.bmp"
  check "... with the picture's bytes" cmp -s "$folder/1.bmp" "$ref/1.bmp"
  check "... and the window back" poll main_is_back
  menu "Save image.."
  check "the save dialog opens again" poll save_dialog
  retype 图
  keys Return
  check "a typed 图 is saved as 图.bmp" poll saved "$folder/图.bmp"
  check "... with the picture's bytes" cmp -s "$folder/图.bmp" "$ref/1.bmp"
  check "... and the window back" poll main_is_back
  menu quit up
  check "quit ends it with exit code 0" test "$(exit_code)" = 0

  # The programs as on a Windows older than 10 1903: the same files with the
  # manifest's UTF-8 taken out (Wine then uses the locale's legacy page).
  local legacy="$work/legacy"
  mkdir -p "$legacy"
  for exe in quorvile quorvile-render; do
    python3 -c '
import sys
data = open(sys.argv[1], "rb").read()
entry = b">UTF-8</activeCodePage>"
assert data.count(entry) == 1
open(sys.argv[2], "wb").write(data.replace(entry, b">xxxxx</activeCodePage>"))
' "$win/$exe.exe" "$legacy/$exe.exe"
  done
  check "(the legacy copies are made)" test -f "$legacy/quorvile.exe" -a -f "$legacy/quorvile-render.exe"
  local name code
  for name in 图.bmp ｘ.bmp; do
    (cd "$folder" && exec wine "$legacy/quorvile-render.exe" 9 "$name") >/dev/null 2>"$work/legacy.err"
    code=$?
    check "legacy code page: FILE $name fails with exit code 1" test "$code" = 1
    check "... saying Error writing file!" grep -q "Error writing file!" "$work/legacy.err"
  done
  check "... and nothing else is written (no x.bmp for ｘ.bmp, no ?.bmp)" \
    test "$(ls "$folder" | LC_ALL=C sort | tr '\n' ' ')" = "1.bmp 图.bmp 图9.bmp "

  launch "$rc_file" "$folder" "$legacy/quorvile.exe"
  check "legacy code page: started in 图片 it shows path 1" poll main_shows "$ref/1.bmp"
  menu "Save image.."
  check "Save image.. opens the save dialog" poll save_dialog
  keys Return
  error_box() { wait_active quorvile "#32770"; }
  check "saving the suggestion in 图片 gives the message box" poll error_box
  dialog=$(field "$(top quorvile "#32770")" hwnd)
  check "... saying Error writing file!" \
    test "$(children "$dialog" | grep -c 'text="Error writing file!"')" = 1
  keys Return
  check "OK gives the window back" poll main_is_back
  menu "Save image.."
  check "the save dialog opens again" poll save_dialog
  retype "$(zpath "$work")\\图"
  keys Return
  check "a typed 图 gives the message box" poll error_box
  keys Return
  check "OK gives the window back" poll main_is_back
  menu quit up
  check "quit ends it with exit code 0" test "$(exit_code)" = 0
  check "nothing was written, in 图片 or beside it" \
    test "$(ls "$folder" | LC_ALL=C sort | tr '\n' ' ')" = "1.bmp 图.bmp 图9.bmp " -a \
    -z "$(find "$work" -maxdepth 1 -name '*.bmp' ! -name 9.bmp)"
}

# ---- install: the installer, the installed program, the uninstaller --------

# The setup program's silent install into the prefix, its files, Start-menu
# entry and "Apps & features" key; the drive of the installed program opened
# from that entry; the silent uninstall as "Apps & features" runs it; and the
# prefix left as it was found.
section_install() {
  local setup
  setup=$(ls "$win"/package/quorvile-*-windows-x86_64-setup.exe 2>/dev/null | head -n1)
  [ -n "$setup" ] || { check "an installer in $win/package" false; return; }
  # No menu entries in the Linux desktop for the Windows Start menu's: wine's
  # menu builder would write them into $HOME.
  export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
  local folder='C:\Program Files\quorvile'
  local installed="$WINEPREFIX/drive_c/Program Files/quorvile"
  local entry='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\quorvile.lnk'
  local entry_file="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/quorvile.lnk"
  local key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\quorvile'
  local session='HKLM\System\CurrentControlSet\Control\Session Manager'
  reg_value() {  # KEY NAME -> the data as reg shows it
    wine reg query "$1" /v "$2" /reg:64 2>/dev/null | tr -d '\r' |
      sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
  }
  key_exists() { wine reg query "$key" /reg:64 >/dev/null 2>&1; }
  drive_files() { find "$WINEPREFIX/drive_c" -printf '%P\n' | LC_ALL=C sort; }
  # The Linux desktop's menu files that name quorvile, whoever wrote them.
  menu_entries() {
    grep -rls quorvile "${XDG_DATA_HOME:-$HOME/.local/share}/applications" \
      "${XDG_CONFIG_HOME:-$HOME/.config}/menus" 2>/dev/null | LC_ALL=C sort
  }
  local version=${setup##*/quorvile-}
  version=${version%%-windows-*}
  echo "  installer: $(basename "$setup"), $(stat -c %s "$setup") bytes"

  check "(nothing of quorvile in the prefix before)" \
    test ! -e "$installed" -a ! -e "$entry_file" -a "$(key_exists && echo key)" = "" ||
    echo "  (an earlier run was stopped half-way: remove $WINEPREFIX to start afresh)"
  drive_files >"$work/before.txt"
  menu_entries >"$work/menus-before.txt"
  local pending_before
  pending_before=$(reg_value "$session" PendingFileRenameOperations)

  # -- The silent install --

  milliseconds() { echo $((${EPOCHREALTIME/./} / 1000)); }
  local start
  start=$(milliseconds)
  wine "$setup" /S >>"$work/programs.log" 2>&1
  local code=$?
  check "the silent install ends with exit code 0" test "$code" = 0
  check "... and leaves the uninstaller in place" poll test -f "$installed/Uninstall.exe"
  echo "  install: $(($(milliseconds) - start)) ms"
  local files
  files=$(cd "$installed" && find . -printf '%P %s\n' | LC_ALL=C sort | sed '/^ /d')
  echo "  installed in $folder:"
  sed 's/^/    /' <<<"$files"
  check "the programs, the README, the copyright and the uninstaller, nothing else" \
    test "$(cut -d' ' -f1 <<<"$files" | tr '\n' ' ')" = \
    "README.md Uninstall.exe copyright.txt quorvile-render.exe quorvile.exe "
  local name source
  for name in quorvile.exe quorvile-render.exe README.md; do
    source="$win/$name"
    [ "$name" = README.md ] && source=README.md
    check "$name is the build's" cmp -s "$source" "$installed/$name"
  done
  check "copyright.txt is the package's copyright" cmp -s data/copyright "$installed/copyright.txt"

  # The Start-menu entry, as the shell reads it back.
  local link
  link=$(wine "$win/tests/wine/link_probe.exe" "$entry" 2>/dev/null | tr -d '\r')
  check "the Start-menu entry quorvile is there for every user" test -f "$entry_file"
  check "... opening the installed quorvile.exe" \
    test "$(sed -n 's/^target=//p' <<<"$link")" = "$folder\\quorvile.exe"
  check "... with no arguments" test "$(sed -n 's/^arguments=//p' <<<"$link")" = ""
  check "... with its icon" test "$(sed -n 's/^icon=//p' <<<"$link")" = "$folder\\quorvile.exe,0"
  check "... starting in the Pictures folder of whoever opens it" \
    test "$(sed -n 's/^directory=//p' <<<"$link")" = '%USERPROFILE%\Pictures'

  # The "Apps & features" entry, in the 64-bit view.
  local expected=(
    "DisplayName quorvile"
    "DisplayVersion $version"
    "Publisher The quorvile developers"
    "DisplayIcon $folder\\quorvile.exe,0"
    "UninstallString \"$folder\\Uninstall.exe\""
    "QuietUninstallString \"$folder\\Uninstall.exe\" /S"
    "InstallLocation $folder"
    "NoModify 0x1"
    "NoRepair 0x1")
  # The key's values, "NAME DATA" a line, in one query; read again until
  # every expected name is there (or the time is up), so that one slow or
  # empty answer of reg.exe is not taken for a missing value.
  local values row
  key_values() {
    values=$(wine reg query "$key" /reg:64 2>/dev/null | tr -d '\r' |
      sed -n 's/^ *\([A-Za-z]*\) *REG_[A-Z_]* *\(.*\)$/\1 \2/p')
    for row in "${expected[@]}" EstimatedSize; do
      grep -q "^${row%% *} " <<<"$values" || return 1
    done
  }
  poll key_values
  for row in "${expected[@]}"; do
    check "uninstall key: ${row%% *} is ${row#* }" grep -qxF "$row" <<<"$values"
  done
  local kib
  kib=$((($(cd "$installed" && find . -type f -printf '%s+' && echo 0)) / 1024))
  check "uninstall key: EstimatedSize is the files' $kib KiB" \
    test "$(($(sed -n 's/^EstimatedSize //p' <<<"$values")))" = "$kib"

  # -- The installed program, opened from the Start-menu entry: the drive --

  # The user's profile as the entry sees it: a folder of ours, so that the
  # Pictures folder the program starts in is one the checks can look into.
  local profile="$work/profile"
  mkdir -p "$profile/Pictures"
  cwd="$profile/Pictures"
  program=("$win/tests/wine/link_probe.exe" open "$(zpath "$profile")" "$entry")
  section_drive
  program=("$win/quorvile.exe")
  cwd="$work/cwd"
  check "(the drive saved nothing into Pictures)" \
    test "$(ls -A "$profile/Pictures" | tr '\n' ' ')" = "seed.bmp seed.txt "
  timeout 30 wineserver -w

  # -- The silent uninstall, the way "Apps & features" runs it --

  local quiet
  quiet=$(sed -n 's/^QuietUninstallString //p' <<<"$values")
  [[ $quiet =~ ^\"([^\"]*)\"\ (.*)$ ]] || BASH_REMATCH=(- "$quiet" "")
  start=$(milliseconds)
  wine "${BASH_REMATCH[1]}" ${BASH_REMATCH[2]} >>"$work/programs.log" 2>&1
  code=$?
  # The uninstaller runs a copy of itself from the temporary folder and
  # returns at once: the folder going away is the end.
  check "the silent uninstall starts with exit code 0" test "$code" = 0
  check "... and removes the folder" poll test ! -e "$installed"
  echo "  uninstall: $(($(milliseconds) - start)) ms"
  check "... the Start-menu entry" test ! -e "$entry_file"
  check "... and the uninstall key" test "$(key_exists && echo key)" = ""
  check "... and leaves the user's pictures" \
    test "$(ls -A "$profile/Pictures" | tr '\n' ' ')" = "seed.bmp seed.txt "
  timeout 30 wineserver -w  # the uninstaller's copy has ended

  # What is left is the uninstaller's copy in the temporary folder, which
  # Windows deletes at the next start: that is done here, and the prefix is
  # as it was.
  drive_files >"$work/after.txt"
  local left pending
  left=$(LC_ALL=C comm -13 "$work/before.txt" "$work/after.txt")
  pending=$(reg_value "$session" PendingFileRenameOperations)
  not_the_copy() { grep -v -e '^$' -e '\\~nsu[0-9A-Za-z]*\.tmp' -e '/~nsu[0-9A-Za-z]*\.tmp'; }
  check "the uninstaller leaves only its copy, for the next start" \
    test "$(not_the_copy <<<"$left")" = "" -a "$(sed 's/\\0/\n/g' <<<"$pending" | not_the_copy)" = ""
  sed -n 's|^\(users/[^/]*/Temp/~nsu[0-9A-Za-z]*\.tmp\)$|\1|p' <<<"$left" |
    while read -r copy; do rm -rf "${WINEPREFIX:?}/drive_c/$copy"; done
  if [ -n "$pending" ] && [ -z "$pending_before" ]; then
    wine reg delete "$session" /v PendingFileRenameOperations /f >/dev/null 2>&1
  fi
  drive_files >"$work/after.txt"
  check "the prefix's drive holds what it held before" diff "$work/before.txt" "$work/after.txt"
  menu_entries >"$work/menus-after.txt"
  check "no new menu entry of ours in the Linux desktop" \
    diff "$work/menus-before.txt" "$work/menus-after.txt"
}

# ---- Running ----------------------------------------------------------------

restore_dpi               # should a dpi section have been cut short
timeout 30 wineserver -w  # a server left from an earlier run of this prefix
chosen=("${@:3}")
[ ${#chosen[@]} -gt 0 ] || chosen=("${sections[@]%% *}")
for section_name in "${chosen[@]}"; do
  row=$(printf '%s\n' "${sections[@]}" | grep -m1 "^$section_name ") ||
    { echo "wine: no section is called $section_name"; exit 2; }
  read -r _ section_screen <<<"$row"
  echo "=== wine $section_name"
  passed=0
  failed=0
  started=$SECONDS
  if [ "$section_screen" = - ] || start_x "$section_screen"; then
    "section_${section_name//-/_}"
  else
    failed=$((failed + 1))
    echo "FAIL: (the X server of $section_name)"
  fi
  stop_all  # each section on a fresh wine server and X server
  echo "wine $section_name: $passed passed, $failed failed ($((SECONDS - started)) s)"
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
done

echo "wine: $total_passed passed, $total_failed failed"
[ "$total_failed" -eq 0 ] && [ "$total_passed" -gt 0 ]
