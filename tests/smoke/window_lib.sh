# Shared by the window smoke tests.

# A fresh folder `work`, removed at exit, holding a fresh home for the program: no saved
# window place or layout from an earlier run.
make_fresh_home() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" LANG=C.UTF-8
  mkdir -p "$HOME"
}

# Ctrl+key with the key pressed and let go while Ctrl is held.
ctrl() {
  xdotool keydown ctrl
  sleep 0.1
  xdotool key "$1"
  sleep 0.1
  xdotool keyup ctrl
}

# Sets `win` to the program's window as soon as it is on the screen (mapped and
# viewable), waiting up to about 10 seconds. The title is matched from its start: GTK's
# hidden leader window is named "mireldon".
wait_for_window() {
  win=""
  for _ in $(seq 1 400); do
    win=$(xdotool search --onlyvisible --name '^Mireldon - ' 2>/dev/null | head -n1)
    [ -n "$win" ] && return 0
    sleep 0.02
  done
  echo "FAIL: no window appeared"
  return 1
}
