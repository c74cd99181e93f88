#!/usr/bin/env bash
# A private Firebird server for the tests: its own configuration, security
# database and lock folder, listening on 127.0.0.1 only. The system-wide
# Firebird configuration and service are never touched.
#
#   firebird-server.sh start DIR PASSWORD [3|4 [SETTING...]]
#       writes DIR/port and DIR/pid; SETTINGs are lines for firebird.conf,
#       such as "ReadConsistency = 0"; databases the server is to see go in
#       DIR/databases
#   firebird-server.sh stop DIR             stops the server by its PID
#
# Firebird 4 runs from the Debian 13 root that scripts/firebird4-root.sh
# builds, in $SETGEN_FIREBIRD4_ROOT (default /var/tmp/setgenerator-firebird4);
# that needs root.
set -euo pipefail

fb3_lib=/usr/lib/x86_64-linux-gnu/firebird/3.0
fb4_root=${SETGEN_FIREBIRD4_ROOT:-/var/tmp/setgenerator-firebird4}
fb4_lib=/usr/lib/x86_64-linux-gnu/firebird/4.0

# A port that is free now, below the range the kernel takes the ports of
# outgoing connections from: those, many of them the tests' own, never take
# it. Another server started beside this one still may, before this one
# binds it; start() makes sure of the listener.
free_port() {
  python3 - <<'PY'
import random
import socket

try:
    with open("/proc/sys/net/ipv4/ip_local_port_range") as ports:
        lowest_outgoing = int(ports.read().split()[0])
except (OSError, ValueError, IndexError):
    lowest_outgoing = 32768
top = lowest_outgoing - 1 if lowest_outgoing > 21000 else 32767
while True:
    port = random.randint(20000, top)
    with socket.socket() as s:
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            continue
    print(port)
    break
PY
}

# The PIDs of the processes that hold the listening socket of port $1, one
# a line. sed reads the whole list: a reader that left early would end ss
# by SIGPIPE, a failure under pipefail.
listener_pids() {
  ss -Hltnp "sport = :$1" | sed -e 's/pid=/\n&/g' | sed -n 's/^pid=\([0-9]*\).*/\1/p' | sort -u
}

is_running() { # a zombie still answers kill -0, so look at its state
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
  [ "$state" != Z ]
}

# The configuration file $1 with each "Key = value" line that follows in
# place of the file's own line for that key.
configured() {
  local file=$1 keys
  shift
  keys=$(printf '%s\n' "$@" | sed -E 's/^[[:space:]]*([A-Za-z0-9]+).*/\1/' | paste -sd '|')
  grep -v -E "^[[:space:]]*($keys)[[:space:]]*=" "$file" || true
  printf '%s\n' "$@"
}

start3() {
  local dir=$1 password=$2 port=$3
  shift 3
  # The server refuses character sets when intl is a symlink.
  cp -r "$fb3_lib/intl" "$dir/intl"
  cp "$fb3_lib/plugins.conf" "$dir/plugins.conf"
  : >"$dir/databases.conf"
  # No -p on the command line: it would listen on every interface.
  printf '%s\n' "RemoteServicePort = $port" "RemoteBindAddress = 127.0.0.1" \
    "SecurityDatabase = $dir/security3.fdb" "$@" >"$dir/firebird.conf"
  export FIREBIRD=$dir FIREBIRD_LOCK=$dir/lock
  isql-fb -q <<SQL >/dev/null
create database '$dir/security3.fdb';
input /usr/share/firebird/3.0/security.sql;
create or alter user SYSDBA password '$password' using plugin Srp;
commit;
SQL
  /usr/sbin/firebird >"$dir/server.log" 2>&1 &
  echo $! >"$dir/pid"
}

# Firebird 4 reads its configuration only from the root's /etc/firebird/4.0,
# whatever FIREBIRD says. So each server runs in a mount namespace of its
# own, where DIR/etc lies over that folder and DIR appears at its own path
# inside the root, so that both sides name databases alike. The mounts end
# with the server, and the root stays as it was built.
start4() {
  local dir=$1 password=$2 port=$3
  shift 3
  if [ ! -x "$fb4_root$fb4_lib/bin/firebird" ]; then
    echo "no Firebird 4 root in $fb4_root: build it with scripts/firebird4-root.sh" >&2
    exit 1
  fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "a Firebird 4 server needs root, for its mounts and chroot" >&2
    exit 1
  fi
  cp -r "$fb4_root/etc/firebird/4.0" "$dir/etc"
  configured "$fb4_root/etc/firebird/4.0/firebird.conf" "RemoteBindAddress = 127.0.0.1" \
    "SecurityDatabase = $dir/security4.fdb" "$@" >"$dir/etc/firebird.conf"
  echo "RemoteServicePort = $port" >"$dir/etc/service-port.conf"
  cp "$fb4_root/var/lib/firebird/4.0/system/security4.fdb" "$dir/security4.fdb"
  printf '%s\n' "create or alter user SYSDBA password '$password' using plugin Srp;" \
    "commit;" >"$dir/setpw.sql"
  : >"$dir/firebird.log"
  mkdir -p "$fb4_root$dir"
  # unshare, the shell, chroot, env and the root's two wrapper scripts for
  # firebird (bin/firebird and /usr/sbin/firebird) each exec the next: the PID
  # of the background job is the server's.
  # shellcheck disable=SC2016 # the inner shell expands its own arguments
  unshare --mount --propagation private sh -euc '
    root=$1 dir=$2 lib=$3
    mount --bind "$dir" "$root$dir"
    mount --bind "$dir/etc" "$root/etc/firebird/4.0"
    mount --bind "$dir/firebird.log" "$root$lib/firebird4.0.log"
    mount -t proc proc "$root/proc"
    mount -t tmpfs tmpfs "$root/dev/shm"
    chroot "$root" env FIREBIRD_LOCK="$dir/lock" "$lib/bin/isql-fb" -q -user SYSDBA \
      -i "$dir/setpw.sql" "$dir/security4.fdb"
    exec chroot "$root" env FIREBIRD_LOCK="$dir/lock" "$lib/bin/firebird"
  ' sh "$fb4_root" "$dir" "$fb4_lib" >"$dir/server.log" 2>&1 &
  echo $! >"$dir/pid"
}

# One attempt at a server on a new port: sets started to yes when it is up
# and it is what answers on that port. Not called as a condition, where
# set -e would not hold inside it.
attempt_start() {
  local dir=$1 password=$2 version=$3
  shift 3
  started=''
  stop "$dir"
  rm -rf "$dir"
  mkdir -p "$dir/lock" "$dir/databases"
  local port
  port=$(free_port)
  case "$version" in
    3) start3 "$dir" "$password" "$port" "$@" ;;
    4) start4 "$dir" "$password" "$port" "$@" ;;
    *) echo "no Firebird $version server here; 3 or 4" >&2; exit 2 ;;
  esac
  local pid
  pid=$(cat "$dir/pid")
  # A budget for a loaded machine; the wait ends as soon as it answers.
  local deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if ! is_running "$pid"; then
      echo "firebird exited at start on port $port; its log:" >&2
      cat "$dir/server.log" >&2
      return 0
    fi
    if fbsvcmgr "127.0.0.1/$port:service_mgr" -user SYSDBA -password "$password" \
      info_server_version >/dev/null 2>&1; then
      # Another server, with the same password, may have taken the port
      # first: ours must be the one that listens. The PID recorded is the
      # server's own for both versions (see start3 and start4).
      local owners
      owners=$(listener_pids "$port")
      if [ "$owners" = "$pid" ]; then
        echo "$port" >"$dir/port"
        started=yes
      else
        echo "port $port is held by PID ${owners:-none}, not by our server $pid" >&2
        stop "$dir"
      fi
      return 0
    fi
    sleep 0.1
  done
  echo "firebird did not accept connections on 127.0.0.1:$port within 60 s" >&2
  stop "$dir"
}

start() {
  local dir=$1 password=$2 version=${3:-3}
  shift $(($# < 3 ? $# : 3))
  local attempt started=''
  for attempt in 1 2 3 4 5; do
    attempt_start "$dir" "$password" "$version" "$@"
    [ -z "$started" ] || return 0
    echo "firebird-server: attempt $attempt of 5 failed" >&2
  done
  exit 1
}

stop() {
  local dir=$1 pid
  [ -f "$dir/pid" ] || return 0
  pid=$(cat "$dir/pid")
  if is_running "$pid"; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do is_running "$pid" || break; sleep 0.1; done
    if is_running "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
  fi
  rm -f "$dir/pid" "$dir/port"
}

case "${1:-}" in
  start) shift; start "$@" ;;
  stop) stop "$2" ;;
  *) echo "usage: $0 start DIR PASSWORD [3|4 [SETTING...]] | stop DIR" >&2; exit 2 ;;
esac
