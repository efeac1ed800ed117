# Sourced: xvfb_start runs Xvfb on a free display number and exports
# DISPLAY; xvfb_stop ends it. The screen is large enough for the Wine
# desktop and its frame.
# Xvfb picks the number itself (-displayfd): test runs side by side that
# each probed for a free number could both take the same one, and then one
# run's keys reached the other's windows.
xvfb_pid=""
xvfb_start() {
  local numfile i n
  numfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numfile" >/dev/null 2>&1 &
  xvfb_pid=$!
  for ((i = 0; i < 200; i++)); do
    n=$(tr -dc 0-9 <"$numfile")
    if [ -n "$n" ]; then
      rm -f "$numfile"
      export DISPLAY=":$n"
      return 0
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$numfile"
  kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
  echo "no X display could be started" >&2
  return 1
}
xvfb_stop() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
}
