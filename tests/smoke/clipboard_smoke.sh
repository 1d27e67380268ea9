#!/usr/bin/env bash
# The system clipboard of the real binary under a virtual X server and a window
# manager: a copy of a whole 100,000-row list (about 200 MB) read back byte for byte
# by xclip with the program still running, and a 40 MB text holding a NUL byte put
# on the clipboard by xclip and pasted whole into a cell (seen in the saved file).
set -u
bin="$1"
gen="$2"
source "$(dirname "$0")/window_lib.sh"
make_fresh_home

run() {
  command -v xclip >/dev/null || { echo "FAIL: xclip is not installed (scripts/deps)"; return 1; }
  command -v openbox >/dev/null || { echo "FAIL: openbox is not installed (scripts/deps)"; return 1; }
  openbox >/dev/null 2>&1 &
  wm=$!
  list="$work/list.csv"
  "$gen" --rows 100000 --encoding utf8 --out "$list" >/dev/null || { echo "FAIL: no list"; return 1; }
  # What the copy must give: every row's cells joined by tabs, the rows by line feeds.
  python3 - "$list" "$work/expected.txt" <<'PY'
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f))[1:]
with open(sys.argv[2], 'w', newline='', encoding='utf-8') as out:
    out.write('\n'.join('\t'.join(r) for r in rows))
PY
  "$bin" "$list" 2>"$work/log" &
  pid=$!
  wait_for_window || { kill -9 $pid; return 1; }
  xdotool windowactivate --sync "$win"
  sleep 0.5
  # Until the load is done, there is nothing to select and copy.
  for _ in $(seq 60); do
    ctrl a
    ctrl c
    timeout 10 xclip -o -selection clipboard -t TARGETS >/dev/null 2>&1 && break
    sleep 0.5
  done
  timeout 60 xclip -o -selection clipboard >"$work/copied.txt" || { echo "FAIL: xclip -o failed"; kill -9 $pid; return 1; }
  kill -0 $pid 2>/dev/null || { echo "FAIL: the program ended after the copy"; cat "$work/log"; return 1; }
  cmp -s "$work/copied.txt" "$work/expected.txt" || {
    echo "FAIL: the copy differs: $(wc -c <"$work/copied.txt") bytes, expected $(wc -c <"$work/expected.txt")"
    kill -9 $pid; return 1; }
  copied=$(wc -c <"$work/copied.txt")

  # A large text with a NUL byte, put on the clipboard by another program.
  python3 -c "import sys; sys.stdout.buffer.write('貼り付け\0テスト'.encode() + b'y' * (40 << 20))" >"$work/paste.txt"
  xclip -i -selection clipboard <"$work/paste.txt"
  sleep 0.5
  before=$(stat -c %Y.%s "$list")
  ctrl a
  ctrl v
  ctrl s
  for _ in $(seq 120); do
    [ "$(stat -c %Y.%s "$list")" != "$before" ] && break
    sleep 0.5
  done
  sleep 1  # the save has finished writing
  kill -0 $pid 2>/dev/null || { echo "FAIL: the program ended after the paste"; cat "$work/log"; return 1; }
  # The first data row's first cell is the whole text, quoted as the writer does.
  python3 - "$list" "$work/paste.txt" <<'PY' || { kill -9 $pid; return 1; }
import sys
data = open(sys.argv[1], 'rb').read()
text = open(sys.argv[2], 'rb').read()
row = data[data.index(b'\n') + 1:]
if not row.startswith(b'"' + text + b'"'):
    print("FAIL: the pasted cell is not the clipboard's text (%d bytes saved)" % len(data))
    sys.exit(1)
PY
  kill -TERM $pid
  wait $pid
  status=$?
  kill $wm
  [ $status -eq 0 ] || { echo "FAIL: exit status $status"; return 1; }
  echo "copied $copied bytes, pasted $(wc -c <"$work/paste.txt") bytes with a NUL byte, closed with status 0"
}
if [ "${3:-}" = "--inside" ]; then
  run
else
  xvfb-run -a -s "-screen 0 1600x1000x24" bash "$0" "$bin" "$gen" --inside
fi
