# shellcheck shell=bash
# Sourced by the scripts that open databases with embedded Firebird.
#
# Embedded Firebird keeps its lock files in /tmp/firebird, shared by every
# user of the machine. When another user owns that folder or a file in it,
# this user's attachments fail with "operating system directive access
# failed"; such a user gets a lock folder of their own instead, in a place
# that only they can write to.
if [ -z "${FIREBIRD_LOCK:-}" ] && [ -e /tmp/firebird ] &&
  [ -n "$(find /tmp/firebird -maxdepth 1 ! -writable -print -quit 2>/dev/null)" ]; then
  FIREBIRD_LOCK="${XDG_RUNTIME_DIR:-$HOME/.cache}/setgenerator-firebird-lock"
  export FIREBIRD_LOCK
  mkdir -p "$FIREBIRD_LOCK"
fi
