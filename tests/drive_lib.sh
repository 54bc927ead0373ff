# Sourced by the end-to-end drives (tests/e2e/run.sh, tests/wine/run.sh):
# waiting for a state, a private X server, and ending a process by its id.
# The drive sets work, its private directory, before calling start_xvfb.

# Runs a command until it succeeds; fails after SECONDS seconds.
poll_for() {  # seconds, command...
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# Starts Xvfb with one screen of the given size (WxH or WxHxDEPTH) on a free
# display, its number chosen by the server itself (-displayfd), and points
# DISPLAY at it; its pid goes to xvfb_pid. Further arguments go to Xvfb.
start_xvfb() {  # screen, Xvfb arguments...
  local screen=$1
  shift
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp "$@" 3>"$work/display" \
    >>"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  poll_for 30 test -s "$work/display" || { echo "Xvfb did not start"; return 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
}

# Ends a process started here, by its id, and waits for it; nothing for "".
stop_pid() {
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}
