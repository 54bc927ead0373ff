#!/usr/bin/env bash
# The Windows build under wine, in a private Xvfb, in sections:
#   build         the .exe files need only system DLLs; the zip holds the
#                 stripped programs, the README, the licence and the copyright;
#   unit          the Windows unit suite (ctest, through wine);
#   pictures      quorvile-render.exe writes the same bytes as the Linux build's
#                 quorvile-render for all nine paths and four colour pairs;
#   maths         the core's sin, cos and exp of 400,000 arguments and every
#                 point's position: the same bits as the Linux build's;
#   files         quorvile-render.exe saving: FILE - (binary standard output), a
#                 read-only file refused, a full name of 250 characters, and
#                 Ctrl+C in the middle of saves leaving one complete file;
#   drive-*, close, small-screen, dpi, unicode
#                 the cases of tests/wine/drive.py, each starting quorvile.exe
#                 on its own X server, driving it with xdotool and reading it
#                 back with win32_probe.exe and screenshots: the window, canvas
#                 and menu, the colour and save dialogs, the error box, another
#                 program in front, the ways to end it, a small screen, 144
#                 DPI, names outside the legacy code pages;
#   resources     the version resource and the manifest, read back from both
#                 .exe files (win32_probe, and windres), against project()'s
#                 version;
#   install       the setup program, silently: the files (the programs
#                 stripped, with icon and copyright), the Start-menu entry
#                 (read back with link_probe.exe) and the uninstall key; the
#                 drive of the installed program opened from that entry as
#                 the desktop opens it (link_probe.exe open); the silent
#                 uninstall; the interactive install's pages (the licence,
#                 the folder, "Run quorvile" starting the program); a folder
#                 given with /D= remembered by the next install; an older
#                 version refused over a newer one (asked interactively)
#                 unless /ALLOWDOWNGRADE; the uninstall removing the folders
#                 the install made; and the prefix left as it was.
#
#   tests/wine/run.sh --list
#   tests/wine/run.sh [WINDOWS_BUILD [LINUX_BUILD [SECTION...]]]
# (default build-win, build and every section). CTest runs each section as a
# test of its own (label wine), one at a time, as they share a wine prefix.
#
# Needs wine, wine64, xvfb, xdotool, x11-utils, imagemagick, inotify-tools
# and python3. The wine prefix is made once in WINDOWS_BUILD/wine-prefix.
# Every wait polls for a state; no step waits for a fixed time. Each failed
# check prints "FAIL: " and its name; the exit status is non-zero when any
# check failed.
set -uo pipefail
cd "$(dirname "$0")/../.."
# Each section, and the screen it runs on ("-": none); the drive's cases are
# sections too.
mapfile -t drive_cases < <(python3 tests/wine/drive.py --list)
readonly sections=("build -" "unit 1280x1024" "pictures 1280x1024" "maths -" "files 1280x1024"
  "${drive_cases[@]}" "resources -" "install 1280x1024")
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
. tests/drive_lib.sh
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
poll() { poll_for 30 "$@"; }

# ---- The X server, ended by its id ----------------------------------------

xvfb_pid=""
# Starts a private X server with a screen of the given size and points DISPLAY
# at it. Wine's server, bound to the display it first saw, must have ended.
start_x() { start_xvfb "$1x24"; }
# Ends what is left: (after its few seconds of grace) wine's server with its
# helpers and programs, then the X server.
stop_all() {
  timeout 30 wineserver -w
  stop_pid "$xvfb_pid"
  xvfb_pid=""
}
trap stop_all EXIT
# Runs a Windows program in the background with wine; its process id goes to
# FILE.pid and its exit code, once it ends, to FILE.
launch() {
  local file=$1 dir=$2
  shift 2
  rm -f "$file" "$file.pid"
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
      "$folder/LICENSE.txt $folder/README.md $folder/copyright.txt $folder/quorvile-render.exe $folder/quorvile.exe " ] &&
      rm -rf "$work/zip" && mkdir "$work/zip" && (cd "$work/zip" && cmake -E tar xf "$zip") &&
      cmp -s "$win/stripped/quorvile.exe" "$work/zip/$folder/quorvile.exe" &&
      cmp -s "$win/stripped/quorvile-render.exe" "$work/zip/$folder/quorvile-render.exe" &&
      cmp -s LICENSE "$work/zip/$folder/LICENSE.txt" && cmp -s data/copyright "$work/zip/$folder/copyright.txt"
  }
  check "quorvile.exe needs only system DLLs" imports_are_system_dlls "$win/quorvile.exe"
  check "quorvile-render.exe needs only system DLLs" imports_are_system_dlls "$win/quorvile-render.exe"
  check "quorvile.exe is a GUI program" subsystem_is "$win/quorvile.exe" "Windows GUI"
  check "quorvile-render.exe is a console program" subsystem_is "$win/quorvile-render.exe" "Windows CUI"
  check "the zip holds the two stripped programs, the README, the licence and the copyright" \
    zip_holds_programs_and_readme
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

# ---- maths: the same bits as the Linux build ------------------------------

section_maths() {
  dump_windows() {
    (cd "$work" && wine "$win/tests/wine/exact_math_dump.exe" maths-windows.bin >>"$work/maths.log" 2>&1)
  }
  check "the Linux build's values are written" "$linux/tests/exact_math_dump" "$work/maths-linux.bin"
  check "the Windows build's values are written" dump_windows
  check "sin, cos, exp and the positions: the same bits in both" \
    cmp "$work/maths-linux.bin" "$work/maths-windows.bin"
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

# ---- The drive of quorvile.exe: tests/wine/drive.py -------------------------

# Each case starts the program on the X server of its section and reads it
# back with win32_probe.exe; `drive.py --list` names the cases with their
# screens. A case's passed and failed checks count as the section's.
drive_case() {  # CASE [ARGS...] (drive.py's: --cwd DIR, then the program's command)
  mkdir -p "$work/$1"
  python3 tests/wine/drive.py "$win" "$linux" "$work/$1" "$@" 2>&1 | tee "$work/$1.log"
  local counts
  counts=$(sed -n 's/^drive: \([0-9]*\) passed, \([0-9]*\) failed$/\1 \2/p' "$work/$1.log")
  [ -n "$counts" ] || counts="0 1"  # the driver itself failed
  passed=$((passed + ${counts% *}))
  failed=$((failed + ${counts#* }))
}

zpath() { echo "Z:${1//\//\\}"; }  # wine shows the Unix root as drive Z:
keys() { xdotool key --delay 40 "$@"; }

# Wine 8 takes the system DPI from HKCU\Control Panel\Desktop\LogPixels. Only
# the dpi case sets it, with a mark in the prefix, so that a run cut short
# still gives the next one back its 96 DPI.
restore_dpi() {
  [ -f "$WINEPREFIX/.quorvile-dpi-set" ] || return 0
  wine reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1
  rm -f "$WINEPREFIX/.quorvile-dpi-set"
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
    wine "$win/tests/wine/win32_probe.exe" resources "$(zpath "$win/$exe.exe")" >"$name.raw" 2>&1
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
  setup_ended_with() { poll test -s "$work/setup-code" && [ "$(cat "$work/setup-code")" = "$1" ]; }
  main_line_shown() { python3 tests/wine/drive.py --window "$win" "$work" quorvile QuorvileWindow; }
  main_is_gone() { ! main_line_shown; }
  installed_is_stripped() {
    local headers
    headers=$(x86_64-w64-mingw32-objdump -h "$1") || return 1
    ! grep -q ' \.debug_' <<<"$headers" && [ -z "$(x86_64-w64-mingw32-nm "$1" 2>/dev/null)" ]
  }
  installed_has_resources() {
    local rc
    rc=$(x86_64-w64-mingw32-windres -i "$1" -O rc 2>/dev/null)
    grep -q '^1 14 /\* RT_GROUP_ICON \*/' <<<"$rc" &&
      grep -qF 'VALUE "LegalCopyright", "Copyright 2026 The quorvile developers. MIT licence."' <<<"$rc"
  }
  local version=${setup##*/quorvile-}
  version=${version%%-windows-*}
  echo "  installer: $(basename "$setup"), $(stat -c %s "$setup") bytes"

  check "(nothing of quorvile in the prefix before, nor C:\\Apps)" \
    test ! -e "$installed" -a ! -e "$entry_file" -a "$(key_exists && echo key)" = "" \
    -a ! -e "$WINEPREFIX/drive_c/Apps" ||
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
  check "the programs, the README, the licence, the copyright and the uninstaller, nothing else" \
    test "$(cut -d' ' -f1 <<<"$files" | tr '\n' ' ')" = \
    "LICENSE.txt README.md Uninstall.exe copyright.txt quorvile-render.exe quorvile.exe "
  local name
  for name in quorvile.exe quorvile-render.exe; do
    check "$name is the build's, stripped" cmp -s "$win/stripped/$name" "$installed/$name"
    check "... with no debug data or symbol table" installed_is_stripped "$installed/$name"
    check "... smaller than the build's" \
      test "$(stat -c %s "$installed/$name")" -lt "$(stat -c %s "$win/$name")"
    check "... with the icon and the copyright" installed_has_resources "$installed/$name"
  done
  echo "  quorvile.exe $(stat -c %s "$win/quorvile.exe") bytes built," \
    "$(stat -c %s "$installed/quorvile.exe") installed; quorvile-render.exe" \
    "$(stat -c %s "$win/quorvile-render.exe") built, $(stat -c %s "$installed/quorvile-render.exe") installed"
  check "README.md is the README" cmp -s README.md "$installed/README.md"
  check "LICENSE.txt is the licence" cmp -s LICENSE "$installed/LICENSE.txt"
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
  local opened=("$win/tests/wine/link_probe.exe" open "$(zpath "$profile")" "$entry")
  local drive
  for drive in drive-startup drive-save; do
    drive_case "$drive" --cwd "$profile/Pictures" "${opened[@]}"
  done
  check "(the drive saved nothing into Pictures)" \
    test "$(ls -A "$profile/Pictures" | tr '\n' ' ')" = "seed.bmp seed.txt "
  timeout 30 wineserver -w

  # -- The silent uninstall, the way "Apps & features" runs it --

  # Runs the key's QuietUninstallString and waits until FOLDER is gone. The
  # uninstaller runs a copy of itself from the temporary folder and returns
  # at once: the folder going away is the end.
  quiet_uninstall() {
    local quiet
    quiet=$(sed -n 's/^QuietUninstallString //p' <<<"$values")
    [[ $quiet =~ ^\"([^\"]*)\"\ (.*)$ ]] || BASH_REMATCH=(- "$quiet" "")
    start=$(milliseconds)
    wine "${BASH_REMATCH[1]}" ${BASH_REMATCH[2]} >>"$work/programs.log" 2>&1
    code=$?
    check "the silent uninstall starts with exit code 0" test "$code" = 0
    check "... and removes $2" poll test ! -e "$1"
    echo "  uninstall: $(($(milliseconds) - start)) ms"
    check "... the Start-menu entry" test ! -e "$entry_file"
    check "... and the uninstall key" test "$(key_exists && echo key)" = ""
    timeout 30 wineserver -w  # the uninstaller's copy has ended
  }
  quiet_uninstall "$installed" "the folder"
  check "... and leaves the user's pictures" \
    test "$(ls -A "$profile/Pictures" | tr '\n' ' ')" = "seed.bmp seed.txt "
  check "... and Program Files" test -d "$WINEPREFIX/drive_c/Program Files"

  # -- The interactive install: its pages, and "Run quorvile" at the end --

  # The installer's window is the active one and shows a control with TEXT.
  # Each page is left with its button's access key, wherever the focus is.
  setup_shows() { python3 tests/wine/drive.py --dialog-shows "$win" "$work" "quorvile Setup" "$1"; }
  launch "$work/setup-code" "$work" "$setup"
  check "interactively: the welcome page" poll setup_shows "&Next >"
  keys alt+n
  check "... the licence page, the MIT licence" \
    poll setup_shows "quorvile is free software, released under the MIT licence:"
  keys alt+n
  check "... the folder, Program Files' when none is remembered" poll setup_shows "$folder"
  keys alt+i
  check "... the last page offers Run quorvile" poll setup_shows "Run quorvile"
  keys alt+f
  check "... Finish ends the installer with exit code 0" setup_ended_with 0
  check "... and runs quorvile" poll main_line_shown
  wine taskkill /im quorvile.exe >>"$work/programs.log" 2>&1  # asks it to close, as a user would
  check "... which closes again" poll main_is_gone
  timeout 30 wineserver -w
  poll key_values
  quiet_uninstall "$installed" "the folder"

  # -- A folder of one's own, remembered; no older version over a newer one --

  # Installed with /D= into a folder whose parent is new too; installed
  # again without /D=, it must replace that copy, not add one in Program
  # Files.
  local own='C:\Apps\quorvile' own_dir="$WINEPREFIX/drive_c/Apps/quorvile"
  wine "$setup" /S "/D=$own" >>"$work/programs.log" 2>&1
  code=$?
  check "/D=$own installs with exit code 0" test "$code" = 0
  check "... there" poll test -f "$own_dir/Uninstall.exe"
  check "... and not in Program Files" test ! -e "$installed"
  poll key_values
  check "... with the InstallLocation $own" grep -qxF "InstallLocation $own" <<<"$values"
  echo "older" >"$own_dir/README.md"  # the next install must replace it
  wine "$setup" /S >>"$work/programs.log" 2>&1
  code=$?
  check "installed again without /D=: exit code 0" test "$code" = 0
  check "... into the remembered $own" cmp -s README.md "$own_dir/README.md"
  check "... and nothing in Program Files" test ! -e "$installed"
  poll key_values
  check "... with the same InstallLocation" grep -qxF "InstallLocation $own" <<<"$values"
  check "... and one Start-menu entry, to that copy" \
    test "$(wine "$win/tests/wine/link_probe.exe" "$entry" 2>/dev/null | tr -d '\r' |
      sed -n 's/^target=//p')" = "$own\\quorvile.exe"

  # A newer version installed (as its key says): the silent install of this
  # older one refuses and changes nothing, unless /ALLOWDOWNGRADE is given.
  wine reg add "$key" /v DisplayVersion /d 99.0.0 /f /reg:64 >/dev/null 2>&1
  echo "newer" >"$own_dir/README.md"
  wine "$setup" /S >>"$work/programs.log" 2>&1
  code=$?
  check "over version 99.0.0 the silent install refuses, exit code 2" test "$code" = 2
  check "... leaving the files" test "$(cat "$own_dir/README.md")" = newer
  check "... and the key's version" test "$(reg_value "$key" DisplayVersion)" = 99.0.0
  # Interactively it asks, naming both versions; No leaves all as it was.
  downgrade_question() {
    python3 tests/wine/drive.py --dialog-shows "$win" "$work" "" \
      "quorvile 99.0.0 is installed, which is newer than this version, $version."
  }
  launch "$work/setup-code" "$work" "$setup"
  check "interactively, it asks before replacing 99.0.0 with $version" poll downgrade_question
  keys n
  check "... No ends it with exit code 2" setup_ended_with 2
  check "... leaving the files" test "$(cat "$own_dir/README.md")" = newer
  check "... and the key's version" test "$(reg_value "$key" DisplayVersion)" = 99.0.0
  wine "$setup" /S /ALLOWDOWNGRADE >>"$work/programs.log" 2>&1
  code=$?
  check "with /ALLOWDOWNGRADE it installs, exit code 0" test "$code" = 0
  check "... the files" cmp -s README.md "$own_dir/README.md"
  check "... and the key's version $version" test "$(reg_value "$key" DisplayVersion)" = "$version"
  check "... still in the remembered folder" test ! -e "$installed"

  # Uninstalled: the folder and the parent the first install made go too.
  poll key_values
  quiet_uninstall "$WINEPREFIX/drive_c/Apps" "$own and C:\\Apps, which the install made"

  # What is left is the uninstaller's copy in the temporary folder, which
  # Windows deletes at the next start: that is done here, and the prefix is
  # as it was.
  drive_files >"$work/after.txt"
  local left pending
  left=$(LC_ALL=C comm -13 "$work/before.txt" "$work/after.txt")
  pending=$(reg_value "$session" PendingFileRenameOperations)
  not_the_copy() { grep -v -e '^$' -e '\\~nsu[0-9A-Za-z]*\.tmp' -e '/~nsu[0-9A-Za-z]*\.tmp'; }
  check "the uninstallers leave only their copies, for the next start" \
    test "$(not_the_copy <<<"$left")" = "" -a "$(sed 's/\\0/\n/g' <<<"$pending" | not_the_copy)" = ""
  [ -z "$(not_the_copy <<<"$left")" ] || not_the_copy <<<"$left" | sed 's/^/  left: /'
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
    if printf '%s\n' "${drive_cases[@]%% *}" | grep -qx "$section_name"; then
      drive_case "$section_name"
    else
      "section_${section_name//-/_}"
    fi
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
