#!/usr/bin/env bash
# Creates a demo database at PATH with embedded Firebird: the seven tables
# with a few rows each, every table with its own largest key, and each
# generator left behind its table's data, as after an import.
#
#   make-demo-database.sh PATH.fdb
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 PATH.fdb" >&2
  exit 2
fi
path=$(realpath -m -- "$1")
if [ -e "$path" ]; then
  echo "$0: $path exists already; it is left as it is." >&2
  exit 1
fi
# shellcheck source=scripts/embedded-firebird.sh
source "$(dirname "$0")/embedded-firebird.sh"
mkdir -p -- "$(dirname -- "$path")"
trap 'rm -f -- "$path"' ERR

isql-fb -q -b -ch UTF8 <<SQL
set sql dialect 3;
create database '${path//\'/\'\'}' user 'SYSDBA' password 'vobrexilt'
  default character set UTF8;

create table ANAGRAFICA (CODICE_CLIENTE integer not null primary key,
  COGNOME varchar(40), NOME varchar(40));
insert into ANAGRAFICA values (1001, 'Rossi', 'Maria');
insert into ANAGRAFICA values (1002, 'Bianchi', 'Luca');
insert into ANAGRAFICA values (1042, 'Esposito', 'Giulia');
create generator cod_an_gen;
set generator cod_an_gen to 1000;

create table clinica (autoid integer not null primary key, codice_cliente integer,
  data_visita date, descrizione varchar(80));
insert into clinica values (301, 1001, '2024-03-04', 'Visita di controllo');
insert into clinica values (317, 1002, '2024-03-11', 'Vaccinazione');
insert into clinica values (318, 1042, '2024-04-02', 'Esame del sangue');
create generator cod_clin_gen;
set generator cod_clin_gen to 300;

create table sclinica (simb_id integer not null primary key, simbolo varchar(20));
insert into sclinica values (21, 'Urgente');
insert into sclinica values (27, 'Controllo');
create generator SIMB_ID_GEN;
set generator SIMB_ID_GEN to 20;

create table contab (autoid integer not null primary key, codice_cliente integer,
  importo numeric(10,2), causale varchar(80));
insert into contab values (790, 1001, 45.00, 'Visita');
insert into contab values (815, 1042, 30.50, 'Esame');
create generator cod_contab_gen;
set generator cod_contab_gen to 780;

create table note (id_note integer not null primary key, testo varchar(200));
insert into note values (63, 'Richiamare per il controllo');
insert into note values (64, 'Allergia alla penicillina');
create generator cod_id_note;
set generator cod_id_note to 0;

create table immagini (autoid integer not null primary key, nome_file varchar(120));
insert into immagini values (151, 'radiografia-1001.png');
insert into immagini values (153, 'ecografia-1042.png');
create generator img_id_gen;
set generator img_id_gen to 150;

create table documenti (iddoc integer not null primary key, titolo varchar(120));
insert into documenti values (90, 'Consenso informato');
insert into documenti values (96, 'Referto');
create generator doc_id_gen;
set generator doc_id_gen to 90;

commit;
SQL
echo "Demo database created: $path"
