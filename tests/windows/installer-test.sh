#!/usr/bin/env bash
# Runs the Windows installer under Wine as a technician's script would: a
# silent install, an upgrade over it with a database in place, an upgrade
# and an uninstall refused with status 2 and nothing changed while
# setgenerator-cli.exe runs from the folder, a silent uninstall through the
# command Windows registered, and a last install and uninstall with no
# database left. Checks the installed files, the console program, the Start
# menu entry, the uninstall key, and that the databases outlive every step.
# Not checked: the Users group's right to modify the database folder, as
# Wine's icacls changes nothing (a stub that says so); the interactive
# installer's question to close the programs, which waits for a click.
#
# Usage: WINEPREFIX=/private/prefix installer-test.sh SETUP_EXE
#   The prefix must exist already (wine wineboot -i; wine winecfg -v win10)
#   and hold no SetGenerator. ~/.wine is refused: the test installs there.
set -euo pipefail

fail() {
  echo "installer-test: $*" >&2
  exit 1
}

[ $# -eq 1 ] || fail "usage: WINEPREFIX=/private/prefix $0 SETUP_EXE"
[ -f "$1" ] || fail "no installer at $1"
setup=$(realpath "$1")
[ -n "${WINEPREFIX:-}" ] || fail "WINEPREFIX is not set; give a private prefix, never ~/.wine"
WINEPREFIX=$(realpath -m "$WINEPREFIX")
[ "$WINEPREFIX" != "$(realpath -m "$HOME/.wine")" ] || fail "WINEPREFIX is ~/.wine; give a private prefix"
[ -f "$WINEPREFIX/system.reg" ] ||
  fail "$WINEPREFIX is not a Wine prefix; make one with: wine wineboot -i && wine winecfg -v win10"
export WINEPREFIX WINEDEBUG=-all

repo=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^project(SetGenerator VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
[ -n "$version" ] || fail "no project version in $repo/CMakeLists.txt"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\SetGenerator'
install_dir_windows='C:\Program Files\SetGenerator'
install_dir=$WINEPREFIX/drive_c/Program\ Files/SetGenerator
shortcut=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Generatori.lnk
programs=(SetGenerator.exe setgenerator-cli.exe Uninstall.exe fbclient.dll firebird.msg
  Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll
  platforms/qwindows.dll styles/qwindowsvistastyle.dll translations/qtbase_it.qm qt.conf)
database=$install_dir/database/clinica.fdb
database_copy=$(mktemp)
workdir=$(mktemp -d)
trap 'rm -rf "$database_copy" "$workdir"' EXIT

# Prints one value of the uninstall key, nothing when it is missing. It
# succeeds either way: reg fails on a missing value, and under set -e and
# pipefail that would end the script at the caller's assignment, silently,
# before the caller's check could say which value is wrong.
registry_value() {
  local output
  output=$(wine reg query "$uninstall_key" /v "$1" 2>/dev/null) || return 0
  printf '%s\n' "$output" | tr -d '\r' | sed -n "s/^ *$1 \{2,\}REG_[A-Z_]* \{2,\}//p"
}

phase() {
  echo "== [${SECONDS} s] $*"
}

run_setup() {
  wine "$setup" /S || fail "setup.exe /S ended with status $?"
}

# The uninstaller copies itself to the temporary folder and returns at once;
# the copy does the work, so the test waits until the prefix is idle.
uninstall_as_registered() {
  local command exe
  command=$(registry_value QuietUninstallString)
  [[ $command == \"*\"\ /S ]] || fail "QuietUninstallString is not '\"...\" /S': $command"
  exe=${command#\"}
  exe=${exe%%\"*}
  wine "$exe" /S || fail "$command ended with status $?"
  timeout 120 wineserver -w || fail "the uninstaller was still running after 120 s"
}

check_installed() {
  local path name value shortcut_text
  for path in "${programs[@]}"; do
    [ -f "$install_dir/$path" ] || fail "$path is not installed in $install_dir"
  done
  [ -d "$install_dir/database" ] || fail "no database folder in $install_dir"
  [ -f "$shortcut" ] || fail "no Start menu entry Generatori for all users ($shortcut)"
  shortcut_text=$(strings -a "$shortcut"; strings -a -e l "$shortcut")
  [[ $shortcut_text == *"$install_dir_windows\\SetGenerator.exe"* ]] ||
    fail "the Start menu entry does not start $install_dir_windows\\SetGenerator.exe"
  wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "no uninstall key $uninstall_key"
  for name in DisplayName Publisher DisplayIcon EstimatedSize; do
    [ -n "$(registry_value "$name")" ] || fail "the uninstall key has no $name"
  done
  for name in NoModify NoRepair; do
    value=$(registry_value "$name")
    [ "$value" = 0x1 ] || fail "$name is '$value', not 0x1"
  done
  value=$(registry_value DisplayVersion)
  [ "$value" = "$version" ] || fail "DisplayVersion is '$value', not $version"
  value=$(registry_value InstallLocation)
  [ "$value" = "$install_dir_windows" ] || fail "InstallLocation is '$value', not $install_dir_windows"
  value=$(registry_value UninstallString)
  [ "$value" = "\"$install_dir_windows\\Uninstall.exe\"" ] || fail "UninstallString is '$value'"
  value=$(wine "$install_dir/setgenerator-cli.exe" --version | tr -d '\r') ||
    fail "the installed setgenerator-cli.exe --version ended with status $?"
  [ "$value" = "setgenerator-cli $version" ] || fail "setgenerator-cli --version says '$value'"
}

check_database_kept() {
  cmp -s "$database" "$database_copy" || fail "$1 changed or removed the database $database"
}

# What an uninstall must leave: the database folder and what is in it.
check_uninstalled() {
  local left
  left=$(cd "$install_dir" && find . -mindepth 1 ! -path ./database ! -path './database/*' -printf '%P ')
  [ -z "$left" ] || fail "the uninstaller left in $install_dir: $left"
  [ ! -e "$shortcut" ] || fail "the Start menu entry is still there after uninstalling"
  ! wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "the uninstall key is still there"
}

# Every file of the folder with its size and time, to tell that nothing changed.
folder_state() {
  (cd "$install_dir" && find . -printf '%P %s %T@\n' | sort)
}

# Keeps setgenerator-cli.exe running from the folder: it waits on a server
# that takes each connection and never answers, 15 s for each of 20
# databases. Returns once it does wait.
hold_program_in_folder() {
  local accepted=$workdir/accepted port_file=$workdir/port
  python3 -c '
import socket, sys
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen()
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
held = [s.accept()]
open(sys.argv[2], "w").write("yes")
while True:
    held.append(s.accept())
' "$port_file" "$accepted" &
  listener_pid=$!
  for _ in $(seq 600); do [ -s "$port_file" ] && break; sleep 0.1; done
  [ -s "$port_file" ] || fail "the silent listener did not start"
  local name=127.0.0.1/$(cat "$port_file"):clinica.fdb names=()
  for _ in $(seq 20); do names+=("$name"); done
  wine "$install_dir/setgenerator-cli.exe" check "${names[@]}" >/dev/null 2>&1 &
  held_pid=$!
  for _ in $(seq 600); do [ -s "$accepted" ] && break; sleep 0.1; done
  [ -s "$accepted" ] || fail "setgenerator-cli.exe did not reach the silent listener in 60 s"
}

release_program() {
  kill "$listener_pid" 2>/dev/null || true
  wait "$held_pid" 2>/dev/null || true
  wait "$listener_pid" 2>/dev/null || true
  rm -f "$workdir/accepted" "$workdir/port"
}

if [ -e "$install_dir" ] || wine reg query "$uninstall_key" >/dev/null 2>&1; then
  fail "SetGenerator is already installed in $WINEPREFIX; give a prefix without it"
fi

phase "silent install of $(basename "$setup")"
run_setup
check_installed

phase "upgrade over it, with a database in place and a damaged program"
head -c 65536 /dev/urandom >"$database"
cp "$database" "$database_copy"
: >"$install_dir/setgenerator-cli.exe"
run_setup
check_installed
check_database_kept "upgrading"

phase "silent upgrade and uninstall refused while a program runs from the folder"
hold_program_in_folder
# A file the upgrade would mend: if it is still damaged, nothing was written.
: >"$install_dir/translations/qtbase_it.qm"
before=$(folder_state)
status=0
wine "$setup" /S || status=$?
[ "$status" -eq 2 ] || fail "setup.exe /S over a running program ended with status $status, not 2"
[ "$(folder_state)" = "$before" ] || fail "setup.exe /S over a running program changed $install_dir"
# The uninstaller hands the work to a copy of itself and returns at once; the
# copy is given the time an uninstall takes. Its own status is not seen:
# Wine quotes the "_?=" that would run it in place, and then it is no longer
# read as such.
wine "$install_dir/Uninstall.exe" /S || fail "Uninstall.exe /S ended with status $?"
sleep 20
[ "$(folder_state)" = "$before" ] || fail "Uninstall.exe /S beside a running program changed $install_dir"
wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "the refused uninstall removed the uninstall key"
release_program
run_setup
check_installed
[ -s "$install_dir/translations/qtbase_it.qm" ] || fail "the upgrade after the program ended mended nothing"

phase "silent uninstall through QuietUninstallString"
uninstall_as_registered
check_database_kept "uninstalling"
check_uninstalled

phase "install and uninstall with the database folder empty"
rm "$database"
run_setup
uninstall_as_registered
[ ! -e "$install_dir" ] || fail "the uninstaller left $install_dir although no database was in it"

echo "installer-test: in ${SECONDS} s, installs, upgrades and uninstalls cleanly; the database was kept"
