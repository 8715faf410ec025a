#!/usr/bin/env bash
# Builds the host, the plug-in and the ERP stand-in, writes a demo plant database, and runs
# desossa-host under a virtual X server. Leaves a screenshot of the production-entry window in
# out/demo/entrada-producao.png (or the path given as first argument).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${BUILD_DIR:-build}
OUT=$ROOT/out/demo
SHOT=${1:-$OUT/entrada-producao.png}

scripts/setup.sh
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target desossa-host desossa desossa-erp -j"$(nproc)"

mkdir -p "$OUT/work"
chmod 700 "$OUT"
rm -f "$OUT/plant.db" "$OUT/plant.db-wal" "$OUT/plant.db-shm"
# Demo passwords are made up for this run and kept in files only readable by the user.
umask 077
head -c 18 /dev/urandom | base64 | tr -dc 'a-z0-9' | head -c 12 > "$OUT/password"
head -c 40 /dev/urandom | base64 | tr -dc 'A-Z0-9' | head -c 29 > "$OUT/role-password"
"$BUILD/bin/desossa-erp" demo "$OUT/plant.db" --password-file "$OUT/password" \
  --role-password-file "$OUT/role-password" >/dev/null

export DESOSSA_WORK="$OUT/work"
rm -f "$SHOT"
xvfb-run -a -s "-screen 0 1280x800x24" \
  "$BUILD/bin/desossa-host" --db "$OUT/plant.db" --user OPERADOR --password-file "$OUT/password" \
  --language 1 --company 1 --screenshot "$SHOT"
test -s "$SHOT"
echo "screenshot: $SHOT"
# The production entry report of a demo order: PDF and preview picture in out/demo/.
scripts/demo-report.sh "$OUT/plant.db"
