#!/usr/bin/env bash
# quorvile-render.exe's messages in a console, under wine: text beyond ASCII
# shown as typed, the console's own code page back after each run, and
# redirected messages the program's UTF-8 bytes as they are.
#   tests/wine/console.sh [WINDOWS_BUILD]   (default build-win)
# The console is wine's, on a pseudo-terminal that script(1) gives it; what
# it shows is read back from the terminal, its cursor moves taken out.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
win=$(realpath -m "${1:-build-win}")
exe="$win/quorvile-render.exe"
probe="$win/tests/wine/console_probe.exe"
for f in "$exe" "$probe"; do
  [ -f "$f" ] || { echo "console: missing $f (scripts/build-windows.sh)"; exit 1; }
done
. tests/wine/prefix.sh
quorvile_wine_prefix "$win" || { echo "console: cannot make the prefix in $win"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"; timeout 30 wineserver -w' EXIT
failed=0
check() {
  local name=$1
  shift
  "$@" || { echo "FAIL: $name"; failed=1; }
}
windows_exe="Z:${exe//\//\\}"
windows_probe="Z:${probe//\//\\}"
missing="Z:${work//\//\\}\\missing\\ü.bmp"

# What the console shows for cmd's command line, as one string: the
# terminal's control sequences, spaces and line ends taken out.
console() {
  timeout 120 script -qec "wine cmd /c \"$1\"" /dev/null </dev/null 2>&1 |
    sed 's/\x1b\[[?0-9;]*[A-Za-z]//g; s/\x1b[]][^\x07]*\x07//g' | tr -d ' \r\n'
}
shown=$(console "$windows_probe & $windows_exe --bogusü & $windows_probe & $windows_exe 9 $missing & $windows_probe")
# name | what the console must show
cases=(
  "an unknown option with ü|quorvile-render:unknownoption'--bogusü'"
  "a FILE with ü that cannot be written|quorvile-render:Errorwritingfile!${missing//\\/\\}:"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name expected <<<"$row"
  check "console: $name shows it as typed" grep -qF "$expected" <<<"$shown"
done
check "console: no character is shown as two (Ã, ├)" test "$(grep -c 'Ã\|├\|�' <<<"$shown")" = 0
pages=$(grep -o 'outputcodepage[0-9]*' <<<"$shown" | sed 's/outputcodepage//' | tr '\n' ' ')
check "console: its own output code page, not UTF-8's, before and after each run ($pages)" \
  test "$(wc -w <<<"$pages")" = 3 -a "$(tr ' ' '\n' <<<"$pages" | sort -u | grep -c .)" = 1 -a \
  "${pages%% *}" != 65001
[ "$failed" = 0 ] || echo "  the console showed: $shown"

# Redirected, the messages are the bytes the program writes, in UTF-8.
(cd "$work" && wine "$exe" --bogusü >/dev/null 2>"$work/errors")
check "redirected: the message's bytes in UTF-8" \
  grep -qF "$(printf "quorvile-render: unknown option '--bogus\xc3\xbc'\r")" "$work/errors"
[ "$failed" = 0 ] && echo "console: all checks pass"
exit "$failed"
