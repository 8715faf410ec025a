#!/usr/bin/env bash
# Builds the host, the plug-in and the ERP stand-in, writes a demo plant database, and runs
# desossa-host under a virtual X server. Leaves a screenshot of the production-entry window in
# out/demo/entrada-producao.png (or the path given as argument), and books three boxes at the
# weighing station (see below).
#
# With a display (DISPLAY set, or --interactive) the host instead stays open on the demo plant
# with the scale simulator and the virtual label printer running, for a person to weigh by hand;
# --headless forces the run without a display. DESOSSA_BIN=/usr/bin: the installed programs.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${BUILD_DIR:-build}
OUT=$ROOT/out/demo
SHOT=$OUT/entrada-producao.png
INTERACTIVE=0
[ -n "${DISPLAY:-}" ] && INTERACTIVE=1
for arg in "$@"; do
  case "$arg" in
    --interactive) INTERACTIVE=1 ;;
    --headless) INTERACTIVE=0 ;;
    -*) echo "usage: $0 [--interactive|--headless] [SCREENSHOT.png]" >&2; exit 2 ;;
    *) SHOT=$arg ;;
  esac
done
# The interactive demo opens the host's windows on a display: without one Qt would abort after
# a while, long after the build.
if [ "$INTERACTIVE" = 1 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "$0 --interactive needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "Run it in a graphical session, or run the headless demo instead (a virtual X server," >&2
  echo "screenshots and booked boxes in out/demo/):  bash $0 --headless" >&2
  exit 2
fi

scripts/setup.sh
# DESOSSA_BIN=/usr/bin runs the demo on the installed programs instead of the build tree's.
BIN=${DESOSSA_BIN:-}
if [ -z "$BIN" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD" --target desossa-host desossa desossa-erp label-printer desossa-etiqueta scale-sim reader-sim desossa-sql \
    desossa-relatorio -j"$(nproc)"
  BIN=$BUILD/bin
fi
export DESOSSA_BIN=$BIN

mkdir -p "$OUT/work"
chmod 700 "$OUT"
rm -f "$OUT/plant.db" "$OUT/plant.db-wal" "$OUT/plant.db-shm"
# Demo passwords are made up for this run and kept in files only readable by the user.
umask 077
head -c 18 /dev/urandom | base64 | tr -dc 'a-z0-9' | head -c 12 > "$OUT/password"
head -c 40 /dev/urandom | base64 | tr -dc 'A-Z0-9' | head -c 29 > "$OUT/role-password"
"$BIN/desossa-erp" demo "$OUT/plant.db" --password-file "$OUT/password" \
  --role-password-file "$OUT/role-password" >/dev/null

export DESOSSA_WORK="$OUT/work"
# The virtual label printer the demo plant prints to (127.0.0.1:9100; another free port when
# 9100 is taken, reached through a printer alias). Jobs land in out/demo/etiquetas/.
rm -rf "$OUT/etiquetas"
"$BIN/label-printer" --port 9100 --folder "$OUT/etiquetas" > "$OUT/label-printer.addr" 2>/dev/null &
PRINTER_PID=$!
sleep 0.5
if ! kill -0 "$PRINTER_PID" 2>/dev/null; then
  "$BIN/label-printer" --port 0 --folder "$OUT/etiquetas" > "$OUT/label-printer.addr" &
  PRINTER_PID=$!
  sleep 0.5
  export DESOSSA_PRINTER_ALIASES="127.0.0.1:9100=$(head -1 "$OUT/label-printer.addr")"
fi
trap 'kill "$PRINTER_PID" 2>/dev/null || true' EXIT
printf '[PORTA] 127.0.0.1:9100\r\n' > "$OUT/work/PORT.INI"
# The station's box labels go to the same printer.
printf '[F_PesagemDesossaDetalhe]\r\nPORTIMPRESSORA=127.0.0.1:9100\r\n' > "$OUT/work/PORTIMPRESSORA.INI"
grep -qs CONSULTA_STATUS_IMPRESSORA "$OUT/work/desossa.ini" || printf '[General]\nCONSULTA_STATUS_IMPRESSORA=1\n' >> "$OUT/work/desossa.ini"
# The scale simulator reads its weight from a FIFO, held open here so that writers may come
# and go: `echo 15.2 > out/demo/balanca` puts 15.2 kg on the scale, `echo 0 > ...` empties it.
rm -f "$OUT/balanca"
mkfifo "$OUT/balanca"
exec 3<>"$OUT/balanca"
# The serial scale (COM1) on a pseudo-terminal and the network scale on 127.0.0.1:9101.
start_scales() {
  "$BIN/scale-sim" --weight 0 --interval 100 < "$OUT/balanca" > "$OUT/scale-sim.out" &
  SCALE_PID=$!
  "$BIN/scale-sim" --tcp 9101 --weight "$1" --interval 100 < /dev/null > "$OUT/scale-sim-tcp.out" 2>/dev/null &
  SCALE_TCP_PID=$!
  trap 'kill "$PRINTER_PID" "$SCALE_PID" "$SCALE_TCP_PID" 2>/dev/null || true' EXIT
  for _ in $(seq 50); do [ -s "$OUT/scale-sim.out" ] && break; sleep 0.1; done
}

if [ "$INTERACTIVE" = 1 ]; then
  start_scales 0
  echo "Demo plant: user OPERADOR, password in $OUT/password; the station of the line \"Desossa Balança\""
  echo "reads the simulated scale. Put a box on it:  echo 15.2 > $OUT/balanca   (empty it: echo 0 > $OUT/balanca)"
  echo "Labels received by the virtual printer: $OUT/etiquetas/"
  DESOSSA_SERIAL_ALIASES="COM1=$(head -1 "$OUT/scale-sim.out")" \
    "$BIN/desossa-host" --db "$OUT/plant.db" --user OPERADOR --password-file "$OUT/password" \
    --role-password-file "$OUT/role-password" --language 1 --company 1
  exit 0
fi

rm -f "$SHOT"
xvfb-run -a -s "-screen 0 1280x800x24" \
  "$BIN/desossa-host" --db "$OUT/plant.db" --user OPERADOR --password-file "$OUT/password" \
  --role-password-file "$OUT/role-password" --language 1 --company 1 --screenshot "$SHOT"
test -s "$SHOT"
echo "screenshot: $SHOT"
# Production at the weighing station of the line "Desossa Balança": the scale simulator streams
# its weight on a pseudo-terminal standing in for COM1, a second one serves the network scale on
# 127.0.0.1:9101. The demo operator types the product and puts three boxes on the scale (the
# third one a rack of three pieces); the automatic weighing books each. Left in out/demo/: the
# station after the last box, the label jobs as received and the booked rows as TSV.
start_scales 12.34
STATION_SHOT=$OUT/estacao-pesagem.png
rm -f "$STATION_SHOT"
DESOSSA_SERIAL_ALIASES="COM1=$(head -1 "$OUT/scale-sim.out")" xvfb-run -a -s "-screen 0 1280x800x24" \
  "$BIN/desossa-host" --db "$OUT/plant.db" --user OPERADOR --password-file "$OUT/password" \
  --role-password-file "$OUT/role-password" --language 1 --company 1 --station-screenshot "$STATION_SHOT" --station-line 3 \
  --station-product 1010 --station-boxes 21.64,16.2,13.3/3 --scale-control "$OUT/balanca"
test -s "$STATION_SHOT"
echo "station: $STATION_SHOT"
"$BIN/desossa-sql" --db "$OUT/plant.db" > "$OUT/pesagens.tsv" <<'SQL'
SELECT D.ID_PESAGEM_DESOSSA, D.ID_ORDEM_PRODUCAO, D.NUMERO, P.CODIGO_PRODUTO, D.PESO, D.FORMA_ENTRADA, D.USUARIO,
       D.NOME_TERMINAL, TO_CHAR(D.DATA_MOVIMENTO, 'DD/MM/YYYY HH24:MI:SS') DATA_MOVIMENTO
  FROM VORKA_PEC.PESAGEM_DESOSSA D, VORKA_VEN.PRODUTO P
 WHERE D.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND D.ID_ORDEM_PRODUCAO = 31
 ORDER BY D.NUMERO;
SQL
echo "booked rows: $OUT/pesagens.tsv ($(($(wc -l < "$OUT/pesagens.tsv") - 1)) pieces)"
# The production entry report of a demo order: PDF and preview picture in out/demo/.
scripts/demo-report.sh "$OUT/plant.db"
# Box labels of the demo boxes on the virtual printer: the ZPL label and the text label.
"$BIN/desossa-etiqueta" --db "$OUT/plant.db" --layout 70 --port 127.0.0.1:9100 1 2 3
"$BIN/desossa-etiqueta" --db "$OUT/plant.db" --layout 71 --port 127.0.0.1:9100 4
"$BIN/label-printer" --list --folder "$OUT/etiquetas" > "$OUT/etiquetas.txt"
echo "labels: $OUT/etiquetas/ ($(tail -1 "$OUT/etiquetas.txt"))"
# The stop screen: a copy of the plant where the workstation DESOSSA01 left a stop open 17
# minutes ago, so the screen shows as the list opens. Saved to out/demo/parada-producao.png.
rm -f "$OUT/parada.db" "$OUT/parada.db-wal" "$OUT/parada.db-shm"
cp "$OUT/plant.db" "$OUT/parada.db"
"$BIN/desossa-sql" --db "$OUT/parada.db" >/dev/null <<'SQL'
INSERT INTO VORKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA, NOME_ALIAS)
  VALUES (90, 'DESOSSA01', 1, 'Desossa - Balança 01');
INSERT INTO VORKA_PCP.CONTROLE_PARADA_PRODUCAO (ID_CONTROLE_PARADA_PRODUCAO, ID_LINHA_PRODUCAO, ESTACAO_TRABALHO,
  DATA_HORA_INICIO, OPERADOR, ORIGEM_PARADA)
  VALUES (VORKA_PCP.SQ_CONTROLE_PARADA_PRODUCAO.NEXTVAL, 1, 'DESOSSA01', SYSDATE - 17 / 1440, 'OPERADOR', 0);
SQL
ClientName=DESOSSA01 xvfb-run -a -s "-screen 0 1280x800x24" \
  "$BIN/desossa-host" --db "$OUT/parada.db" --user OPERADOR --password-file "$OUT/password" \
  --role-password-file "$OUT/role-password" --language 1 --company 1 --screenshot "$OUT/parada-producao.png" --screenshot-window F_ControleParadaProducao
test -s "$OUT/parada-producao.png"
echo "screenshot: $OUT/parada-producao.png"
# The same demo plant on a private PostgreSQL server, as a plant's many stations share one: written
# by desossa-erp, its orders of today listed by desossa-sql into out/demo/postgresql-ordens.tsv.
PG_URL=$(scripts/pg-server.sh start "$BUILD/pg-demo")
psql -q "$PG_URL" -c 'DROP DATABASE IF EXISTS demo_plant' -c 'CREATE DATABASE demo_plant' 2>/dev/null
"$BIN/desossa-erp" demo "${PG_URL%/*}/demo_plant" --password-file "$OUT/password" \
  --role-password-file "$OUT/role-password" >/dev/null
"$BIN/desossa-sql" --db "${PG_URL%/*}/demo_plant" > "$OUT/postgresql-ordens.tsv" <<'SQL'
SELECT O.ID_ORDEM_PRODUCAO, P.CODIGO_PRODUTO, P.DESCRICAO, O.QUANTIDADE, O.SITUACAO, TO_CHAR(O.DATA, 'DD/MM/YYYY') DATA
  FROM VORKA_PCP.ORDEM_PRODUCAO O, VORKA_VEN.PRODUTO P
 WHERE O.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO(+) AND O.DATA >= TRUNC(SYSDATE)
 ORDER BY O.ID_ORDEM_PRODUCAO;
SQL
scripts/pg-server.sh stop "$BUILD/pg-demo"
echo "PostgreSQL: $OUT/postgresql-ordens.tsv ($(($(wc -l < "$OUT/postgresql-ordens.tsv") - 1)) orders of today)"
# Raw-material label reading: a copy of the plant whose line "Desossa Bovinos" reads labels in
# mode Leitor through a serial barcode reader (reader-sim on a pseudo-terminal standing in for
# COM2). The demo operator opens the station and the reader sends the label of box 90000001; the
# station finds the order of its raw material and books it at once. Saved to
# out/demo/leitura-etiqueta.png and the booked row to out/demo/leitura.tsv.
rm -f "$OUT/leitura.db" "$OUT/leitura.db-wal" "$OUT/leitura.db-shm"
cp "$OUT/plant.db" "$OUT/leitura.db"
"$BIN/desossa-sql" --db "$OUT/leitura.db" >/dev/null <<'SQL'
INSERT INTO VORKA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, DESCRICAO, CODIGO_EMPRESA) VALUES (1, 'Câmara de matéria-prima', 1);
UPDATE VORKA_PCP.LINHA_PRODUCAO SET FORMA_ENTRADA_PADRAO = 'L' WHERE ID_LINHA_PRODUCAO = 1;
UPDATE VORKA_PCP.PARAMETROS SET LOCALIZA_MATERIA_PRIMA_DESOSSA = 1 WHERE CODIGO_EMPRESA = 1;
UPDATE VORKA_PCP.PARAMETRO_BALANCA SET TIPO_LEITOR = 'S', PORTA_LEITOR = 'COM2', BITS_SEGUNDOS_LEITOR = 9600,
  BITS_DADOS_LEITOR = 8, BITS_PARADA_LEITOR = 1, STRING_FIM_LEITOR = CHR(13) WHERE CODIGO_EMPRESA = 1;
INSERT INTO VORKA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CODIGO_EMPRESA, CAMPO_CHAVE) VALUES (8, 1, 8);
INSERT INTO VORKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS (ID_ITEM_PARAMETRO_CODIGO_BARRAS, ID_PARAMETRO_CODIGO_BARRAS,
  COLUNA_RELACIONADA, POSICAO, QTD_DIGITOS) VALUES (8, 8, 'NUMERO_CAIXA', 1, 8);
SQL
rm -f "$OUT/leitor" "$OUT/reader-sim.out"
mkfifo "$OUT/leitor"
exec 4<>"$OUT/leitor"
"$BIN/reader-sim" < "$OUT/leitor" > "$OUT/reader-sim.out" &
READER_PID=$!
trap 'kill "$PRINTER_PID" "$SCALE_PID" "$SCALE_TCP_PID" "$READER_PID" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -s "$OUT/reader-sim.out" ] && break; sleep 0.1; done
rm -f "$OUT/leitura-etiqueta.png"
DESOSSA_SERIAL_ALIASES="COM2=$(head -1 "$OUT/reader-sim.out")" xvfb-run -a -s "-screen 0 1280x800x24" \
  "$BIN/desossa-host" --db "$OUT/leitura.db" --user OPERADOR --password-file "$OUT/password" \
  --role-password-file "$OUT/role-password" --language 1 --company 1 --station-screenshot "$OUT/leitura-etiqueta.png" \
  --station-line 1 --station-read 90000001 --reader-control "$OUT/leitor"
test -s "$OUT/leitura-etiqueta.png"
"$BIN/desossa-sql" --db "$OUT/leitura.db" > "$OUT/leitura.tsv" <<'SQL'
SELECT D.ID_ORDEM_PRODUCAO, L.NUMERO_CAIXA, D.PESO, D.FORMA_ENTRADA, D.ETIQUETA_RASTREABILIDADE
  FROM VORKA_PEC.PESAGEM_DESOSSA D, VORKA_PCP.LOTE_ENTRADA L
 WHERE D.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA AND D.FORMA_ENTRADA = 'L';
SQL
test "$(wc -l < "$OUT/leitura.tsv")" -ge 2
echo "label reading: $OUT/leitura-etiqueta.png, booked row in $OUT/leitura.tsv"
