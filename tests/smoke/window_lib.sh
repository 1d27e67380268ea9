# Shared by the window smoke tests.

# Sets `win` to the program's window, waiting up to 10 seconds for it to appear. The
# title is matched from its start: GTK's hidden leader window is named "mireldon".
wait_for_window() {
  win=""
  for _ in $(seq 1 100); do
    win=$(xdotool search --name '^Mireldon - ' 2>/dev/null | head -n1)
    [ -n "$win" ] && return 0
    sleep 0.1
  done
  echo "FAIL: no window appeared"
  return 1
}
