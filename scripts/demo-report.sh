#!/usr/bin/env bash
# Production entry report of a demo order: the analytic report as a PDF, its first page as a
# PNG, and a picture of the preview window, in out/demo/. Uses the demo plant written by
# scripts/demo.sh (or writes one when it is missing). Usage: scripts/demo-report.sh [PLANT.db] [ORDER]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${BUILD_DIR:-build}
OUT=$ROOT/out/demo
DB=${1:-$OUT/plant.db}
ORDEM=${2:-3}

BIN=${DESOSSA_BIN:-}
if [ -z "$BIN" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD" --target desossa-relatorio desossa-sql desossa-erp -j"$(nproc)"
  BIN=$BUILD/bin
fi

mkdir -p "$OUT"
if [ ! -s "$DB" ]; then
  umask 077
  head -c 18 /dev/urandom | base64 | tr -dc 'a-z0-9' | head -c 12 > "$OUT/password"
  head -c 40 /dev/urandom | base64 | tr -dc 'A-Z0-9' | head -c 29 > "$OUT/role-password"
  "$BIN/desossa-erp" demo "$DB" --password-file "$OUT/password" \
    --role-password-file "$OUT/role-password" >/dev/null
fi

# The demo weighings carry no species or quality: give the order's boxes the plant's usual ones.
"$BIN/desossa-sql" --db "$DB" --bind ORDEM="$ORDEM" >/dev/null <<SQL
INSERT INTO VORKA_PEC.ESPECIE_GADO (ID_ESPECIE_GADO, DESCRICAO)
  SELECT 1, 'BOVINO' FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM VORKA_PEC.ESPECIE_GADO WHERE ID_ESPECIE_GADO = 1);
INSERT INTO VORKA_PEC.QUALIDADE_CARCACA (ID_QUALIDADE_CARCACA, DESCRICAO)
  SELECT 1, 'Primeira' FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM VORKA_PEC.QUALIDADE_CARCACA WHERE ID_QUALIDADE_CARCACA = 1);
INSERT INTO VORKA_PEC.QUALIDADE_CARCACA (ID_QUALIDADE_CARCACA, DESCRICAO)
  SELECT 2, 'Segunda' FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM VORKA_PEC.QUALIDADE_CARCACA WHERE ID_QUALIDADE_CARCACA = 2);
UPDATE VORKA_PEC.PESAGEM_DESOSSA
   SET ID_ESPECIE_GADO = NVL(ID_ESPECIE_GADO, 1),
       ID_QUALIDADE_CARCACA = NVL(ID_QUALIDADE_CARCACA, DECODE(MOD(NUMERO, 3), 0, 2, 1)),
       TARA_GANCHEIRA = NVL(TARA_GANCHEIRA, 0), TARA_CARRETILHA = NVL(TARA_CARRETILHA, 0)
 WHERE ID_ORDEM_PRODUCAO = :ORDEM;
SQL

"$BIN/desossa-relatorio" --db "$DB" --order "$ORDEM" --pdf "$OUT/relatorio-analitico.pdf" \
  --preview-png "$OUT/relatorio-preview.png"
"$BIN/desossa-relatorio" --db "$DB" --order "$ORDEM" --summary --pdf "$OUT/relatorio-sintetico.pdf"
if command -v pdftoppm >/dev/null; then
  pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$OUT/relatorio-analitico.pdf" "$OUT/relatorio-analitico"
fi
echo "report: $OUT/relatorio-analitico.pdf"
