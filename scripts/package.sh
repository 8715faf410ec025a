#!/usr/bin/env bash
# Builds the Debian packages desossa and desossa-tools into out/packages/ (CPack's DEB generator
# on the ordinary build tree, so a build made for the tests is reused), then checks them with
# lintian when it is installed. Usage: scripts/package.sh [--no-lintian]
set -euo pipefail
cd "$(dirname "$0")/.."
LINTIAN=1
for arg in "$@"; do
  case "$arg" in
    --no-lintian) LINTIAN=0 ;;
    *) echo "usage: $0 [--no-lintian]" >&2; exit 2 ;;
  esac
done
scripts/setup.sh
BUILD=${BUILD_DIR:-build}
OUT=$(pwd)/out/packages
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target desossa-host desossa desossa-sql desossa-erp desossa-etiqueta \
  desossa-relatorio scale-sim reader-sim label-printer
cmake --build "$BUILD" --target package-files
rm -rf "$OUT"
mkdir -p "$OUT"
(cd "$BUILD" && cpack -G DEB -B "$OUT" >/dev/null)
rm -rf "$OUT/_CPack_Packages"
ls "$OUT"/*.deb
if [ "$LINTIAN" = 1 ] && command -v lintian >/dev/null; then
  # tags left are explained in the README ("Installing a station")
  lintian --fail-on error,warning --suppress-tags-from-file packaging/lintian-explained "$OUT"/*.deb
fi
