#!/usr/bin/env bash
# Times setgenerator-cli, as a whole process, the way a script runs it (not
# run by ctest):
#   - check against reset on one local database, ROWS rows in each table, and
#     against the reset of another build, BASELINE_DIR, when one is given;
#   - --jobs 2 against --jobs 1 on 20 databases of ROWS rows per table, held
#     by a private Firebird server on 127.0.0.1.
# Prints the median of RUNS runs of each; the contenders run in turn, so that
# drift of the machine falls on all of them alike. The databases live in a
# folder under /var/tmp that is removed at the end.
#
#   measure-cli.sh BUILD_DIR [ROWS] [RUNS] [BASELINE_DIR]   (defaults: 100000 15)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
cli=$(realpath "$1")/cli/setgenerator-cli
rows=${2:-100000}
runs=${3:-15}
baseline=${4:+$(realpath "$4")/cli/setgenerator-cli}
server_script=$source_dir/tests/server/firebird-server.sh
work=$(mktemp -d /var/tmp/setgenerator-cli-measure.XXXXXX)
cleanup() {
    "$server_script" stop "$work/server" || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/lock"
export FIREBIRD_LOCK=$work/lock

# The seven tables with an integer primary key, keys 1 to ROWS, and every
# generator at 0.
make_database() {
    local path=$1 script=$work/create.sql
    echo "create database '$path' user 'SYSDBA' password 'x' default character set UTF8;" >"$script"
    while read -r table column generator; do
        cat >>"$script" <<SQL
create generator $generator;
create table $table ($column integer not null primary key, payload varchar(20));
commit;
set term ^;
execute block as declare i integer = 1; begin
  while (i <= $rows) do begin insert into $table values (:i, 'row'); i = i + 1; end
end^
set term ;^
commit;
SQL
    done <<'TARGETS'
ANAGRAFICA CODICE_CLIENTE cod_an_gen
clinica autoid cod_clin_gen
sclinica simb_id SIMB_ID_GEN
contab autoid cod_contab_gen
note id_note cod_id_note
immagini autoid img_id_gen
documenti iddoc doc_id_gen
TARGETS
    isql-fb -q -b -i "$script"
}

milliseconds() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Runs each labelled command RUNS times in turn, after one unmeasured run of
# each, and prints each median; each argument is "label|command words".
# The command's words split on purpose: they hold no blanks.
# shellcheck disable=SC2086
race() {
    local contender label
    for contender in "$@"; do milliseconds ${contender#*|} >/dev/null; done
    for _ in $(seq "$runs"); do
        for contender in "$@"; do
            label=${contender%%|*}
            milliseconds ${contender#*|} >>"$work/times.$label"
        done
    done
    for contender in "$@"; do
        label=${contender%%|*}
        printf '%-28s %8s ms\n' "$label" "$(median <"$work/times.$label")"
    done
}

echo "== one local database, $rows rows per table, medians of $runs runs"
make_database "$work/local.fdb"
contenders=("check|$cli check $work/local.fdb" "reset|$cli reset $work/local.fdb")
[ -z "$baseline" ] || contenders+=("reset, baseline|$baseline reset $work/local.fdb")
race "${contenders[@]}"

echo "== 20 databases through a server on 127.0.0.1, $rows rows per table"
make_database "$work/template.fdb"
"$server_script" start "$work/server" vobrexilt >/dev/null
port=$(cat "$work/server/port")
names=()
for number in $(seq 20); do
    cp "$work/template.fdb" "$work/served-$number.fdb"
    names+=("127.0.0.1/$port:$work/served-$number.fdb")
done
race "check --jobs 1|$cli check --jobs 1 ${names[*]}" \
    "check --jobs 2|$cli check --jobs 2 ${names[*]}" \
    "reset --jobs 1|$cli reset --jobs 1 ${names[*]}" \
    "reset --jobs 2|$cli reset --jobs 2 ${names[*]}"
