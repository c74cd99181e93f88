#!/usr/bin/env bash
# Runs the built program under a private Xvfb and checks how it ends:
#   startup-failure   the program, finding a Firebird client that lacks
#                     fb_get_master_interface, must report it in an
#                     "Application Error" box, never open its window, and end
#                     with status 1 once the box is dismissed;
#   client-missing    the same where the client cannot be loaded at all: the
#                     system's libfbclient is hidden under an empty file, in a
#                     mount namespace of the program's own (needs root; the
#                     case is skipped, with status 77, without);
#   window-closed     the program must end with status 0 when "Esci" closes
#                     its window;
#   descriptors-closed started with standard input, output and error closed,
#                     the program must hold /dev/null on all three before
#                     anything else takes those numbers (the database engine's
#                     lock files would, and Qt's messages would land in them),
#                     and still end with status 0.
#
#   program-exit-status.sh MODE EXECUTABLE BROKEN_CLIENT_DIR
#
# BROKEN_CLIENT_DIR holds that broken libfbclient.so.2.
set -euo pipefail

mode=$1 executable=$2 broken_client_dir=$3
work=$(mktemp -d)
xvfb_pid='' program_pid='' status=''

cleanup() {
  [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ ! -s "$work/program.log" ] || sed 's/^/  program: /' "$work/program.log" >&2
  exit 1
}

# The program has not ended; a zombie, which still answers kill -0, has.
program_running() {
  local state
  state=$(awk '{print $3}' "/proc/$program_pid/stat" 2>/dev/null) || return 1
  [ "$state" != Z ]
}

# Waits up to 20 s for a window whose title is exactly $1, and prints its id.
wait_for_window() {
  local id
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null) || true
    id=${id%%$'\n'*}
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    program_running || return 1
    sleep 0.1
  done
  return 1
}

# Waits up to 20 s for the program to end, and sets status to its exit status.
# It must run in this shell, not in a subshell: only the parent can reap it.
wait_for_exit() {
  for _ in $(seq 200); do
    if ! program_running; then
      status=0
      wait "$program_pid" || status=$?
      program_pid=''
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# The program must say what is wrong in a box of its own before any window,
# and end with status 1 once the box is dismissed.
expect_startup_failure() {
  local box
  box=$(wait_for_window "Application Error") || fail "no \"Application Error\" box appeared"
  ! xdotool search --name '^Generatori$' >/dev/null 2>&1 || fail "the main window was created"
  xdotool windowfocus --sync "$box" key Return
  wait_for_exit || fail "the program did not end after its box was dismissed"
  [ "$status" = 1 ] || fail "exit status $status, expected 1"
}

# shellcheck source=scripts/private-xvfb.sh
. "$(dirname "$0")/../../scripts/private-xvfb.sh"
start_private_xvfb "$work" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

case "$mode" in
startup-failure)
  # The loader finds the broken client before the system's.
  LD_LIBRARY_PATH="$broken_client_dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    "$executable" >"$work/program.log" 2>&1 &
  program_pid=$!
  expect_startup_failure
  ;;
client-missing)
  if [ "$(id -u)" != 0 ] || ! command -v unshare >/dev/null; then
    echo "SKIP: hiding the client needs root and unshare"
    exit 77
  fi
  # awk reads the whole list: leaving early would end ldconfig by SIGPIPE,
  # which pipefail and set -e turn into a silent failure of the script.
  client=$(ldconfig -p | awk '$1 == "libfbclient.so.2" && !found { print $NF; found = 1 }')
  [ -n "$client" ] || fail "the system has no libfbclient.so.2 to hide"
  : >"$work/empty"
  # shellcheck disable=SC2016 # the inner shell expands them
  unshare --mount --propagation private \
    sh -c 'mount --bind "$1" "$(readlink -f "$2")" && exec "$3"' sh \
    "$work/empty" "$client" "$executable" >"$work/program.log" 2>&1 &
  program_pid=$!
  expect_startup_failure
  ;;
window-closed)
  "$executable" >"$work/program.log" 2>&1 &
  program_pid=$!

  window=$(wait_for_window "Generatori") || fail "the main window did not appear"
  # "Esci" lies at (288, 95) in the 374 x 127 window, 75 x 25 in size.
  click_in_window "$window" 325 107
  wait_for_exit || fail "the program did not end when its window closed"
  [ "$status" = 0 ] || fail "exit status $status, expected 0"
  ;;
descriptors-closed)
  # Debug messages make Qt write to standard error all the time.
  QT_LOGGING_RULES='*.debug=true' "$executable" <&- >&- 2>&- &
  program_pid=$!

  window=$(wait_for_window "Generatori") || fail "the main window did not appear"
  for fd in 0 1 2; do
    target=$(readlink "/proc/$program_pid/fd/$fd") || fail "descriptor $fd is closed"
    [ "$target" = /dev/null ] || fail "descriptor $fd is $target, expected /dev/null"
  done
  click_in_window "$window" 325 107
  wait_for_exit || fail "the program did not end when its window closed"
  [ "$status" = 0 ] || fail "exit status $status, expected 0"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
echo "PASS: $mode"
