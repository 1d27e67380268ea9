#!/usr/bin/env bash
# The real binary in a real window under a virtual X server: the first picture taken
# of the window once it is on the screen is not black, the window shows with its exact
# title and client size, and the program ends with status 0 when closed.
set -u
bin="$1"
source "$(dirname "$0")/window_lib.sh"
title="Mireldon - 日本EC向けCSVエディタ"
make_fresh_home

run() {
  "$bin" &
  pid=$!
  wait_for_window || { kill -9 $pid; return 1; }
  # At once: a window that is shown before it is drawn is black here.
  import -window "$win" "$work/first.png" || { echo "FAIL: no picture of the window"; kill -9 $pid; return 1; }
  colours=$(convert "$work/first.png" -format %c histogram:info:-)
  grep -q '#F2F2F7' <<<"$colours" || {
    echo "FAIL: the first picture has no band colour; its colours:"
    sort -rn <<<"$colours" | head -n5
    kill -9 $pid; return 1; }
  sleep 0.5
  name=$(xdotool getwindowname "$win")
  [ "$name" = "$title" ] || { echo "FAIL: title is '$name'"; kill -9 $pid; return 1; }
  geometry=$(xdotool getwindowgeometry "$win" | awk '/Geometry/{print $2}')
  [ "$geometry" = "1280x760" ] || { echo "FAIL: client area is $geometry"; kill -9 $pid; return 1; }
  kill -0 $pid || { echo "FAIL: the program ended early"; return 1; }
  # A file-size limit must fail a save, not kill the program: SIGXFSZ (25) is ignored.
  ignored=$(awk '/^SigIgn:/{print $2}' /proc/$pid/status)
  (( (16#$ignored >> 24) & 1 )) || { echo "FAIL: SIGXFSZ is not ignored"; kill -9 $pid; return 1; }
  # Without a window manager nobody sends the close request; SDL turns SIGTERM
  # into the same quit event that closing the window gives.
  kill -TERM $pid
  wait $pid
  status=$?
  [ $status -eq 0 ] || { echo "FAIL: exit status $status"; return 1; }
  echo "window '$name' $geometry, drawn when it first showed, closed with status 0"
}
if [ "${2:-}" = "--inside" ]; then
  run
else
  xvfb-run -a -s "-screen 0 1600x1000x24" bash "$0" "$bin" --inside
fi
