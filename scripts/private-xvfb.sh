# shellcheck shell=bash
# Sourced by the scripts that show the program on a virtual display.
#
# start_private_xvfb WORK starts Xvfb on a display number that Xvfb picks
# itself, exports DISPLAY and sets xvfb_pid, which the caller stops. It fails
# when Xvfb does not come up within 60 s, a budget for a loaded machine (the
# wait ends as soon as it is up); Xvfb's log is WORK/xvfb.log.
# Qt must then choose that display, not a Wayland session or the offscreen
# platform that the caller's environment may name.
start_private_xvfb() {
  local work=$1
  # Xvfb writes the display number it chose to descriptor 3. -noreset: it
  # would otherwise start afresh whenever its last client leaves, and refuse
  # a program that connects in that moment.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  # shellcheck disable=SC2034 # the caller stops it
  xvfb_pid=$!
  local deadline=$((SECONDS + 60))
  while [ ! -s "$work/display" ] && [ "$SECONDS" -lt "$deadline" ]; do
    # An Xvfb that has ended will not write it.
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$work/display" ] || return 1
  DISPLAY=":$(cat "$work/display")"
  export DISPLAY
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM
}

# click_in_window WINDOW X Y clicks at X, Y from the window's top left
# corner, then moves the pointer away so that no tool tip shows. Qt drops a
# press that comes before it has seen the pointer arrive, as it may not have
# on a window that has just appeared: the pointer moves first, and the click
# follows once Qt has had a moment for the motion.
click_in_window() {
  xdotool mousemove --sync --window "$1" "$2" "$3"
  sleep 0.3
  xdotool click 1 mousemove 0 0
}
