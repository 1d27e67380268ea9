#!/usr/bin/env bash
# Clicks on the real binary under a virtual X server and a window manager, each made as a
# remote-control or shared-mouse tool makes it: one absolute pointer move (a warp, which
# leaves no raw device input behind), a rest, a press and a release, and no further
# motion. Every click must act where it lands: 24 clicks on 8 row numbers with 10, 50
# and 100 ms presses each select their own row; a copied row is pasted once, whatever
# is clicked next; a double click opens the in-grid editor on the cell clicked.
set -u
bin="$1"
source "$(dirname "$0")/window_lib.sh"
make_fresh_home

# The start-up layout at the default font size (a fresh saved state): the centre of the
# first data row, 30 points between rows, a point in the row-number column off its digits,
# the name column, and the toolbar's buttons.
first_row_y=159
row_pitch=30
number_x=52
name_x=175
copy_button="564 27"
paste_button="652 27"
save_button="101 27"
selected="#007AFF"

row_y() { echo $((first_row_y + $1 * row_pitch)); }

# One absolute move to (x, y) in the window, a rest, and a press held $3 seconds.
click_at() {
  xdotool mousemove --window "$win" "$1" "$2"
  sleep 0.3
  xdotool mousedown 1
  sleep "$3"
  xdotool mouseup 1
}

# A picture of the window, and the colour of its pixel at (x, y) as #RRGGBB.
shoot() { import -window "$win" "ppm:$work/shot.ppm" 2>/dev/null; }
pixel() { convert "$work/shot.ppm" -depth 8 -crop "1x1+$1+$2" txt:- | grep -o '#[0-9A-F]\{6\}' | head -n1; }

# Waits up to 3 seconds (a busy machine draws late) until data row $1's number is drawn
# selected and, if given, data row $2's no longer is.
wait_selected() {
  local colour other="" deadline=$((SECONDS + 3))
  while :; do
    shoot
    colour=$(pixel "$number_x" "$(row_y "$1")")
    [ -n "${2:-}" ] && other=$(pixel "$number_x" "$(row_y "$2")")
    [ "$colour" = "$selected" ] && [ "$other" != "$selected" ] && return 0
    [ $SECONDS -ge $deadline ] && break
    sleep 0.1
  done
  echo "FAIL: data row $1 is not the selected one (its number is $colour, data row ${2:--} is $other)"
  return 1
}

# Clicks the 保存 button and waits up to a minute for the list to be written.
save() {
  local before
  before=$(stat -c '%y %s' "$list")
  click_at $save_button 0.05
  for _ in $(seq 120); do
    [ "$(stat -c '%y %s' "$list")" != "$before" ] && { sleep 0.5; return 0; }
    sleep 0.5
  done
  echo "FAIL: 保存 wrote nothing"
  return 1
}

# The saved list against the 30 rows with one copy of r2 after r5; "edited": with the
# typed X in the name of data row 12 (r11) and nothing else changed.
check_list() {
  python3 - "$list" "$1" <<'PY'
import csv, sys
with open(sys.argv[1], encoding='utf-8', newline='') as f:
    rows = list(csv.reader(f))[1:]
want = [['r%d' % i, 'name%d' % i] for i in range(30)]
want.insert(6, ['r2', 'name2'])
changed = [(i, r) for i, (r, w) in enumerate(zip(rows, want)) if r != w]
if sys.argv[2] == 'pasted' and rows != want:
    print("FAIL: after the paste the list is not the 30 rows with one copy of r2: %d rows, %s"
          % (len(rows), rows[:12]))
    sys.exit(1)
if sys.argv[2] == 'edited' and (len(rows) != 31 or [i for i, _ in changed] != [12]
                                or 'X' not in changed[0][1][1]):
    print("FAIL: the typed text is not in the double-clicked cell: changed %s" % changed)
    sys.exit(1)
PY
}

run() {
  command -v openbox >/dev/null || { echo "FAIL: openbox is not installed (scripts/deps)"; return 1; }
  openbox >/dev/null 2>&1 &
  wm=$!
  list="$work/list.csv"
  python3 - "$list" <<'PY'
import sys
with open(sys.argv[1], 'w', encoding='utf-8', newline='') as f:
    f.write('コード,商品名\r\n')
    for i in range(30):
        f.write('r%d,name%d\r\n' % (i, i))
PY
  "$bin" "$list" 2>"$work/log" &
  pid=$!
  wait_for_window || { kill -9 $pid; kill $wm; return 1; }
  xdotool windowactivate --sync "$win"
  sleep 1
  fail() { kill -9 $pid; kill $wm; return 1; }

  # The row numbers 2, 4, ... 16; the clicks go from row to row, each press length in turn.
  local previous="" clicks=0
  for press in 0.01 0.05 0.1; do
    for row in 0 2 4 6 8 10 12 14; do
      click_at "$number_x" "$(row_y $row)" "$press"
      wait_selected "$row" "$previous" || { echo "  (click $((clicks + 1)), a ${press} s press)"; fail; return 1; }
      previous=$row
      clicks=$((clicks + 1))
    done
  done

  # A row, 行をコピー, a row, 後ろに貼り付け, another row: one copy of the row comes in.
  click_at "$number_x" "$(row_y 2)" 0.05
  wait_selected 2 || { fail; return 1; }
  click_at $copy_button 0.08
  sleep 0.5
  click_at "$number_x" "$(row_y 5)" 0.07
  wait_selected 5 2 || { fail; return 1; }
  click_at $paste_button 0.09
  sleep 0.5
  click_at "$number_x" "$(row_y 9)" 0.05
  wait_selected 9 || { fail; return 1; }
  save || { fail; return 1; }
  check_list pasted || { fail; return 1; }

  # A double click on a cell opens the in-grid editor there: the text typed goes into it.
  # Data row 12 now holds r11.
  click_at "$name_x" "$(row_y 12)" 0.05
  sleep 0.1
  xdotool mousedown 1
  sleep 0.05
  xdotool mouseup 1
  sleep 1
  xdotool type --delay 50 "X"
  sleep 0.3
  xdotool key Return
  sleep 0.5
  save || { fail; return 1; }
  check_list edited || { fail; return 1; }

  kill -TERM $pid
  wait $pid
  status=$?
  kill $wm
  [ $status -eq 0 ] || { echo "FAIL: exit status $status"; cat "$work/log"; return 1; }
  echo "24 row clicks each selected their own row, one row pasted, the double-clicked cell edited"
}
if [ "${2:-}" = "--inside" ]; then
  run
else
  xvfb-run -a -s "-screen 0 1600x1000x24" bash "$0" "$bin" --inside
fi
