# shellcheck shell=bash disable=SC2154 # sourced by build-deps.sh, which sets the folders
# Keeps a long step's whole output in its log and shows a line of progress
# on the terminal now and then: every 50th "[n/total]" line of ninja, or
# every 25th compiler run of make.
log_with_progress() {
  local log=$1
  shift
  echo "  full log: $log"
  "$@" 2>&1 | tee "$log" | awk '
    /^\[ *[0-9]+\/[0-9]+\]/ { if (++steps % 50 == 1) { print "  " substr($0, 1, 100); fflush() } next }
    / -c .* -o / { if (++compiled % 25 == 0) { print "  " compiled " sources compiled"; fflush() } }'
  return "${PIPESTATUS[0]}"
}
