# Sourced by the wine scripts: quorvile_wine_prefix BUILD_DIR sets up wine's
# environment and makes the prefix BUILD_DIR/wine-prefix once (about 7 s and
# 700 MB), then reuses it. Safe to call from parallel processes.
quorvile_wine_prefix() {
  export WINEPREFIX="$1/wine-prefix"
  export WINEDEBUG=-all
  # No Mono and no Gecko: the programs need neither, and wineboot would
  # otherwise offer to download them.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  [ -f "$WINEPREFIX/.quorvile-ready" ] && return 0
  mkdir -p "$1"
  (
    flock 9
    [ -f "$WINEPREFIX/.quorvile-ready" ] && exit 0
    rm -rf "$WINEPREFIX"
    wine wineboot --init >/dev/null 2>&1 || exit 1
    # Without a window manager, let wine draw its own frames: the windows then
    # have their exact Win32 outer rectangles, and hiding one never waits for
    # a window manager that is not there.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || exit 1
    wineserver -w  # the registry reaches the disk when the server ends
    touch "$WINEPREFIX/.quorvile-ready"
  ) 9>"$1/wine-prefix.lock"
}
