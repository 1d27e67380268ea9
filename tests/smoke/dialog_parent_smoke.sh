#!/usr/bin/env bash
# The boxes and file dialogs belong to the main window: under a window manager, the real
# binary's delete confirmation and open dialog are transient for the main window and
# centred on it, and they are not kept above every other window of the desktop.
set -u
bin="$1"
source "$(dirname "$0")/window_lib.sh"
make_fresh_home

# Prints the middle of a window as "X Y".
middle() {
  xdotool getwindowgeometry "$1" | awk '
    /Position/ { split($2, p, ",") }
    /Geometry/ { split($2, g, "x") }
    END { print p[1] + int(g[1] / 2), p[2] + int(g[2] / 2) }'
}

# Whether the dialog `$1` is transient for the window, not kept above every window, and
# its middle lies within a few pixels of the window's; `fault` says what is wrong.
belongs() {
  local transient state bx by wx wy dx dy
  transient=$(xprop -id "$1" WM_TRANSIENT_FOR | awk '{print $NF}')
  state=$(xprop -id "$1" _NET_WM_STATE)
  read -r bx by < <(middle "$1")
  read -r wx wy < <(middle "$win")
  fault="its middle ($bx, $by), the window's ($wx, $wy)"
  [ $((transient)) -eq "$win" ] || { fault="transient for '$transient', not $win"; return 1; }
  [[ "$state" != *_NET_WM_STATE_ABOVE* ]] || { fault="kept above every window"; return 1; }
  dx=$((bx - wx)) dy=$((by - wy))
  ((${dx#-} <= 3 && ${dy#-} <= 3))
}

# The same, given a few seconds on a busy machine for the window manager to place it;
# `$2` names the dialog.
check_belongs() {
  local fault=""
  for _ in $(seq 10); do
    if belongs "$1"; then
      echo "$2: transient for the window, $fault"
      return 0
    fi
    sleep 0.5
  done
  echo "FAIL: $2: $fault"
  return 1
}

run() {
  command -v openbox >/dev/null || { echo "FAIL: openbox is not installed (scripts/deps)"; return 1; }
  command -v xprop >/dev/null || { echo "FAIL: xprop is not installed (scripts/deps)"; return 1; }
  openbox >/dev/null 2>&1 &
  wm=$!
  printf '品番,名前\nA1,一\nA2,二\nA3,三\n' >"$work/items.csv"
  "$bin" "$work/items.csv" 2>"$work/log" &
  pid=$!
  wait_for_window || { kill -9 $pid; return 1; }
  # Off the screen's middle, so that a box centred on the screen is told apart.
  xdotool windowsize "$win" 960 480
  xdotool windowmove "$win" 60 40
  xdotool windowactivate --sync "$win"
  sleep 1
  box=""
  for _ in $(seq 20); do
    ctrl a
    xdotool key Delete
    box=$(xdotool search --onlyvisible --name '^削除の確認$' 2>/dev/null | head -n1)
    [ -n "$box" ] && break
    sleep 0.5
  done
  [ -n "$box" ] || { echo "FAIL: no delete confirmation"; kill -9 $pid; return 1; }
  sleep 1  # the window manager has placed it
  [ -n "${SMOKE_SHOT:-}" ] && import -window root "$SMOKE_SHOT"
  check_belongs "$box" "the delete confirmation" || { kill -9 $pid; return 1; }
  xdotool windowactivate --sync "$box"
  xdotool key Escape  # No: the rows stay
  sleep 0.5
  # The file chooser takes its size only as it is shown. It is larger than the window:
  # the window goes where the dialog fits on the screen when centred on it.
  xdotool windowmove "$win" 320 260
  xdotool windowactivate --sync "$win"
  ctrl o
  chooser=""
  for _ in $(seq 40); do
    chooser=$(xdotool search --onlyvisible --classname mireldon 2>/dev/null | grep -vx "$win" | head -n1)
    [ -n "$chooser" ] && break
    sleep 0.25
  done
  [ -n "$chooser" ] || { echo "FAIL: no open dialog"; kill -9 $pid; return 1; }
  sleep 1
  check_belongs "$chooser" "the open dialog" || { kill -9 $pid; return 1; }
  xdotool windowactivate --sync "$chooser"
  xdotool key Escape
  sleep 0.5
  kill -TERM $pid
  # A box still up holds the program: it ends only when killed.
  for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill -0 $pid 2>/dev/null && { echo "FAIL: the box did not close"; kill -9 $pid; }
  wait $pid
  status=$?
  kill $wm
  [ $status -eq 0 ] || { echo "FAIL: exit status $status"; return 1; }
  echo "the delete confirmation and the open dialog are transient for the window and centred on it"
}
if [ "${2:-}" = "--inside" ]; then
  run
else
  xvfb-run -a -s "-screen 0 1600x1000x24" bash "$0" "$bin" --inside
fi
