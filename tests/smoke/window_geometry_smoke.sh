#!/usr/bin/env bash
# The window keeps its place and size: under a window manager the real binary's
# window is resized and moved, the program is closed, and at the next start the
# window comes back at the same place with the same size.
set -u
bin="$1"
source "$(dirname "$0")/window_lib.sh"
make_fresh_home

# Prints the window's place and size as "X,Y WxH".
geometry() {
  xdotool getwindowgeometry "$1" | awk '/Position/{p=$2} /Geometry/{g=$2} END{print p, g}'
}

start() {
  "$bin" &
  pid=$!
  wait_for_window || { kill -9 $pid; return 1; }
  sleep 1  # the window manager has placed it
}

stop() {
  kill -TERM $pid
  wait $pid
  local status=$?
  [ $status -eq 0 ] || { echo "FAIL: exit status $status"; return 1; }
}

run() {
  command -v openbox >/dev/null || { echo "FAIL: openbox is not installed (scripts/deps)"; return 1; }
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 0.5
  start || return 1
  first=$(geometry "$win")
  xdotool windowsize "$win" 1100 650
  sleep 0.3
  xdotool windowmove "$win" 150 120
  sleep 0.5
  moved=$(geometry "$win")
  [ "$moved" != "$first" ] || { echo "FAIL: the window did not move ($first)"; return 1; }
  [ "${moved#* }" = "1100x650" ] || { echo "FAIL: resized to ${moved#* }"; return 1; }
  stop || return 1
  ini=$(find "$work" -name imgui.ini | head -n1)
  grep -q '^\[MireldonWindow\]\[Main\]' "$ini" || { echo "FAIL: no window entry in the saved state:"; cat "$ini"; return 1; }

  start || return 1
  again=$(geometry "$win")
  stop || return 1
  kill $wm
  [ "$again" = "$moved" ] || { echo "FAIL: came back as $again, left as $moved"; return 1; }
  echo "started as $first, left as $moved, came back as $again"
}
if [ "${2:-}" = "--inside" ]; then
  run
else
  xvfb-run -a -s "-screen 0 1600x1000x24" bash "$0" "$bin" --inside
fi
