# shellcheck shell=bash
# Sourced by scripts/test.sh: runs its steps, in the foreground or beside
# each other, says when each starts and ends, and prints a table of them
# with their times and results when the command ends, whether it passed or
# not. A step beside the others writes into a log of its own in $steps_logs.
#
#   run_step NAME COMMAND...     runs COMMAND now; a failure ends the command
#   start_step NAME [NICE] COMMAND...
#                                starts COMMAND beside the next steps, at the
#                                niceness NICE (a number) if given
#   finish_step NAME             waits for a started step; a failure ends the
#                                command, after the end of its log
#   print_steps                  the table (the EXIT trap prints it too)

steps_start=$SECONDS
steps_logs=${steps_logs:-$PWD/build-logs}
mkdir -p "$steps_logs"
steps_names=()
declare -A steps_began steps_took steps_result steps_pid

steps_clock() {
  local s=$1
  printf '%d:%02d' $((s / 60)) $((s % 60))
}

steps_say() {
  echo "[$(date +%H:%M:%S) +$(steps_clock $((SECONDS - steps_start)))] $*"
}

steps_begin() {
  local name=$1
  steps_names+=("$name")
  steps_began[$name]=$((SECONDS - steps_start))
  steps_result[$name]=running
}

steps_end() {
  local name=$1 status=$2
  steps_took[$name]=$((SECONDS - steps_start - steps_began[$name]))
  if [ "$status" -eq 0 ]; then steps_result[$name]=passed; else steps_result[$name]="failed ($status)"; fi
  steps_say "$name: ${steps_result[$name]} in $(steps_clock "${steps_took[$name]}")"
}

run_step() {
  local name=$1 status=0
  shift
  steps_begin "$name"
  steps_say "$name: starting"
  "$@" || status=$?
  steps_end "$name" "$status"
  [ "$status" -eq 0 ] || exit 1
}

# setsid: the step is a process group of its own, which the EXIT trap can
# stop whole if the command ends before it. Being a session of its own, the
# kernel also gives it a scheduling group of its own (autogroup), which takes
# an equal share of the cores whatever its processes' niceness: the group's
# own niceness is what yields to the steps in the foreground.
start_step() {
  local name=$1 niceness=0
  shift
  if [[ $1 =~ ^[0-9]+$ ]]; then
    niceness=$1
    shift
  fi
  steps_begin "$name"
  steps_say "$name: starting beside the next steps (log: $steps_logs/$name.log)"
  setsid bash -c 'echo "$1" >/proc/self/autogroup 2>/dev/null; shift; exec nice -n "$@"' \
    _ "$niceness" "$niceness" "$@" >"$steps_logs/$name.log" 2>&1 &
  steps_pid[$name]=$!
}

finish_step() {
  local name=$1 status=0
  steps_say "$name: waiting for it"
  wait "${steps_pid[$name]}" || status=$?
  unset "steps_pid[$name]"
  steps_end "$name" "$status"
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$steps_logs/$name.log"
    echo "$name failed; its log: $steps_logs/$name.log" >&2
    exit 1
  fi
}

print_steps() {
  local name took
  echo
  printf '%-22s %8s %8s  %s\n' step start took result
  for name in "${steps_names[@]}"; do
    took=${steps_took[$name]:-$((SECONDS - steps_start - steps_began[$name]))}
    printf '%-22s %8s %8s  %s\n' "$name" "$(steps_clock "${steps_began[$name]}")" \
      "$(steps_clock "$took")" "${steps_result[$name]}"
  done
  printf '%-22s %8s %8s\n' total "" "$(steps_clock $((SECONDS - steps_start)))"
}

steps_on_exit() {
  local name
  for name in "${!steps_pid[@]}"; do
    kill -- -"${steps_pid[$name]}" 2>/dev/null || true
    steps_result[$name]=stopped
  done
  print_steps
}
trap steps_on_exit EXIT
