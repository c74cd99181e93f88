#!/usr/bin/env bash
# Drives the installed program the way a user would, on a private virtual X
# display: starts it from its menu entry, picks a demo database with the file
# dialog, resets all generators, and closes the window with "Esci". Then
# checks the exit status, the generators, and that the libraries it loaded
# at run time come from packages the .deb depends on. Before that, runs the
# installed setgenerator-cli, with no display at all, on a demo database of
# its own.
#
#   check-installed-program.sh WORK_DIR DATABASE_DIR
# DATABASE_DIR is the folder where the technician keeps databases.
set -euo pipefail
scripts_dir=$(cd "$(dirname "$0")/../scripts" && pwd)
work=$1
database_dir=$2
package=setgenerator
desktop_entry=/usr/share/applications/$package.desktop
demo_name="package-test-demo.fdb"
cli_demo_name="package-test-cli.fdb"

fail() {
    echo "check-installed-program: $*" >&2
    if [ -n "${DISPLAY:-}" ] && xwd -root -silent >"$work/failure.xwd" 2>/dev/null; then
        echo "check-installed-program: the screen is in $work/failure.xwd" >&2
    fi
    exit 1
}

mkdir -p "$work/lock" "$work/runtime"
chmod 700 "$work/runtime"
export FIREBIRD_LOCK=$work/lock XDG_RUNTIME_DIR=$work/runtime

program=$(command -v "$(sed -n 's/^Exec=//p' "$desktop_entry")") ||
    fail "the command of $desktop_entry is not installed"
demo=$database_dir/$demo_name
cli_demo=$database_dir/$cli_demo_name

xvfb_pid=
program_pid=
cleanup() {
    [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -f "$demo" "$cli_demo"
}
trap cleanup EXIT

# Names the generators that differ from their table's largest key.
generators_out_of_line() {
    isql-fb -q -b -ch UTF8 "$demo" <<'SQL'
set heading off;
select name from (
  select 'cod_an_gen' name, gen_id(cod_an_gen, 0) g,
    (select max(CODICE_CLIENTE) from ANAGRAFICA) m from rdb$database
  union all select 'cod_clin_gen', gen_id(cod_clin_gen, 0),
    (select max(autoid) from clinica) from rdb$database
  union all select 'SIMB_ID_GEN', gen_id(SIMB_ID_GEN, 0),
    (select max(simb_id) from sclinica) from rdb$database
  union all select 'cod_contab_gen', gen_id(cod_contab_gen, 0),
    (select max(autoid) from contab) from rdb$database
  union all select 'cod_id_note', gen_id(cod_id_note, 0),
    (select max(id_note) from note) from rdb$database
  union all select 'img_id_gen', gen_id(img_id_gen, 0),
    (select max(autoid) from immagini) from rdb$database
  union all select 'doc_id_gen', gen_id(doc_id_gen, 0),
    (select max(iddoc) from documenti) from rdb$database
) where g is distinct from m;
SQL
}

# The command line: check finds all seven behind (1), reset puts them in line
# (0), and check then finds them aligned (0). No display, and no library of
# Qt's beyond its core.
cli=/usr/bin/setgenerator-cli
# Read whole, then searched: grep -q reading a pipe would leave at the first
# match, and objdump's next write would die of SIGPIPE, failing the pipe.
cli_headers=$(objdump -p "$cli")
grep -q 'NEEDED.*libQt6Core' <<<"$cli_headers" || fail "$cli does not link Qt's core library"
! grep -E 'NEEDED.*libQt6(Gui|Widgets)' <<<"$cli_headers" || fail "$cli links Qt's display libraries"
run_cli() {
    local status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$cli" "$@" >"$work/cli.out" 2>"$work/cli.err" ||
        status=$?
    echo "$status"
}
"$scripts_dir/make-demo-database.sh" "$cli_demo" >/dev/null
status=$(run_cli check "$cli_demo")
[ "$status" -eq 1 ] || fail "setgenerator-cli check ended with $status on a new demo database: $(cat "$work/cli.out" "$work/cli.err")"
[ "$(grep -c ' indietro$' "$work/cli.out")" -eq 7 ] || fail "setgenerator-cli check did not find all seven behind: $(cat "$work/cli.out")"
status=$(run_cli reset "$cli_demo")
[ "$status" -eq 0 ] || fail "setgenerator-cli reset ended with $status: $(cat "$work/cli.out" "$work/cli.err")"
status=$(run_cli check --json "$cli_demo")
[ "$status" -eq 0 ] || fail "setgenerator-cli check ended with $status after the reset: $(cat "$work/cli.out")"
[ "$(grep -c '"status": "aligned"' "$work/cli.out")" -eq 7 ] ||
    fail "setgenerator-cli check does not find all seven aligned after the reset: $(cat "$work/cli.out")"
rm -f "$cli_demo"

"$scripts_dir/make-demo-database.sh" "$demo" >/dev/null
[ "$(generators_out_of_line | grep -c .)" -eq 7 ] ||
    fail "the demo database should start with all seven generators behind their data"

# shellcheck source=scripts/private-xvfb.sh
. "$scripts_dir/private-xvfb.sh"
start_private_xvfb "$work" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
# Keep the pointer off the window, where it would raise tooltips.
xdotool mousemove 0 0

LD_DEBUG=files LD_DEBUG_OUTPUT=$work/loaded QT_QPA_PLATFORM=xcb "$program" \
    >"$work/program.log" 2>&1 &
program_pid=$!

# Prints the id of the visible window titled $1, waiting for it.
window_titled() {
    local ids
    ids=$(timeout 30 xdotool search --sync --onlyvisible --name "^$1\$") || return
    echo "${ids%%$'\n'*}"
}
wait_until_closed() {
    for _ in $(seq 300); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null || return 0
        sleep 0.1
    done
    return 1
}
# Qt gives a dialog the keyboard focus itself, but only takes keys once the X
# focus has reached it.
type_into() {
    local window=$1
    shift
    for _ in $(seq 300); do
        [ "$(xdotool getwindowfocus)" = "$window" ] && {
            xdotool "$@"
            return
        }
        sleep 0.1
    done
    fail "the window $window never got the keyboard focus"
}
# Without a window manager no one gives the main window the focus back when a
# dialog closes, so its buttons are clicked: $1 to $4 are the button's left,
# top, width and height in the window's 374-pixel-wide design.
click_button() {
    local width
    width=$(xdotool getwindowgeometry --shell "$main_window" | sed -n 's/^WIDTH=//p')
    click_in_window "$main_window" $(((2 * $1 + $3) * width / 748)) $(((2 * $2 + $4) * width / 748))
}

main_window=$(window_titled Generatori) || fail "the window \"Generatori\" did not open"
click_button 312 40 51 25 # Sfoglia
file_dialog=$(window_titled Apri) || fail "\"Sfoglia\" opened no file dialog"
# A bare file name only resolves in the folder the dialog opens in, which
# must be the technician's.
type_into "$file_dialog" type --delay 20 "$demo_name"
xdotool key Return
wait_until_closed Apri || fail "the file dialog found no $demo_name: it does not open in $database_dir"
# The dialog leaves its file name completer on screen, and a click elsewhere
# only closes it: the first click goes to the title label.
click_button 8 16 134 13
click_button 176 95 107 25 # Avvia Tutti
message=$(window_titled Setgenerator) || fail "\"Avvia Tutti\" showed no message"
type_into "$message" key Return
wait_until_closed Setgenerator || fail "the message did not close"
click_button 288 95 75 25 # Esci

# An ended child stays a zombie until waited for, and kill -0 still reaches it.
running() {
    [ -e "/proc/$1" ] && [ "$(awk '{print $3}' "/proc/$1/stat")" != Z ]
}
for _ in $(seq 300); do
    running "$program_pid" || break
    sleep 0.1
done
! running "$program_pid" || fail "the program was still running 30 s after \"Esci\""
status=0
wait "$program_pid" || status=$?
pid=$program_pid
program_pid=
[ "$status" -eq 0 ] || fail "the program ended with status $status: $(cat "$work/program.log")"

out_of_line=$(generators_out_of_line | xargs)
[ -z "$out_of_line" ] ||
    fail "after \"Avvia Tutti\" these generators are still out of line: $out_of_line"

# Prints the package that holds the library at $1; dpkg knows some by the
# path the loader used and others only by the resolved one.
owner_of() {
    local owners
    owners=$({ dpkg -S "$1" || dpkg -S "$(readlink -f "$1")" || true; } 2>/dev/null)
    owners=${owners%%$'\n'*}
    echo "${owners%%:*}"
}

# dpkg-shlibdeps sees the libraries the program links; the client, the display
# plugin and the engine are loaded at run time, so the program must have
# loaded them here.
binary=$(readlink -f "$program")
loaded=$(sed -n 's/.*calling init: //p' "$work/loaded.$pid" | sort -u)
for library in qt6/plugins/platforms/libqxcb.so \
    firebird/3.0/plugins/libEngine12.so libfbclient.so.2; do
    grep -q "/$library\$" <<<"$loaded" || fail "the program did not load $library"
done
mapfile -t libraries < <(grep -E '/(platforms|firebird/3.0/plugins)/|/libfbclient' <<<"$loaded")
# ldd names the dynamic loader by its path alone.
for name in $(objdump -p "$binary" | awk '/NEEDED/ {print $2}'); do
    libraries+=("$(ldd "$binary" | awk -v name="$name" '$1 == name {print $3} $1 ~ "/" name "$" {print $1}')")
done
depends=$(dpkg-query -W -f='${Depends}' "$package" | tr ',|' '\n' | sed 's/(.*//; s/[[:space:]]//g')
for library in "${libraries[@]}"; do
    owner=$(owner_of "$library")
    grep -qx "$owner" <<<"$depends" ||
        fail "$library comes from ${owner:-no package}, which $package does not depend on"
done
echo "check-installed-program: setgenerator-cli checked and reset its demo database; the installed program reset the demo database and closed with 0"
