#!/usr/bin/env bash
# A private Firebird server for the tests: its own configuration, security
# database and lock folder, listening on 127.0.0.1 only. The system-wide
# Firebird configuration and service are never touched.
#
#   firebird-server.sh start DIR PASSWORD   writes DIR/port and DIR/pid
#   firebird-server.sh stop DIR             stops the server by its PID
set -euo pipefail

fb_lib=/usr/lib/x86_64-linux-gnu/firebird/3.0

free_port() {
  python3 - <<'PY'
import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
PY
}

is_running() { # a zombie still answers kill -0, so look at its state
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
  [ "$state" != Z ]
}

start() {
  local dir=$1 password=$2
  stop "$dir"
  rm -rf "$dir"
  mkdir -p "$dir/lock"
  # The server refuses character sets when intl is a symlink.
  cp -r "$fb_lib/intl" "$dir/intl"
  cp "$fb_lib/plugins.conf" "$dir/plugins.conf"
  : >"$dir/databases.conf"
  local port
  port=$(free_port)
  # No -p on the command line: it would listen on every interface.
  cat >"$dir/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $dir/security3.fdb
CONF
  export FIREBIRD=$dir FIREBIRD_LOCK=$dir/lock
  isql-fb -q <<SQL >/dev/null
create database '$dir/security3.fdb';
input /usr/share/firebird/3.0/security.sql;
create or alter user SYSDBA password '$password' using plugin Srp;
commit;
SQL
  /usr/sbin/firebird >"$dir/server.log" 2>&1 &
  local pid=$!
  echo "$pid" >"$dir/pid"
  for _ in $(seq 100); do
    if ! is_running "$pid"; then
      echo "firebird exited at start; see $dir/server.log" >&2
      exit 1
    fi
    if fbsvcmgr "127.0.0.1/$port:service_mgr" -user SYSDBA -password "$password" \
      info_server_version >/dev/null 2>&1; then
      echo "$port" >"$dir/port"
      return 0
    fi
    sleep 0.1
  done
  echo "firebird did not accept connections on 127.0.0.1:$port" >&2
  stop "$dir"
  exit 1
}

stop() {
  local dir=$1 pid
  [ -f "$dir/pid" ] || return 0
  pid=$(cat "$dir/pid")
  if is_running "$pid"; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do is_running "$pid" || break; sleep 0.1; done
    is_running "$pid" && kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "$dir/pid" "$dir/port"
}

case "${1:-}" in
  start) start "$2" "$3" ;;
  stop) stop "$2" ;;
  *) echo "usage: $0 start DIR PASSWORD | stop DIR" >&2; exit 2 ;;
esac
