#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD=${BUILD_DIR:-build}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
# the tests never read this machine's station settings (/etc/desossa/desossa.ini)
export DESOSSA_CONFIG=/dev/null
# The data layer's thread test once more under ThreadSanitizer, in its own build directory:
# only the data layer and that test are built there.
TSAN=${TSAN_BUILD_DIR:-build-tsan}
cmake -S . -B "$TSAN" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS=-fsanitize=thread -DCMAKE_CXX_FLAGS=-fsanitize=thread \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$TSAN" -j"$(nproc)" --target oradb_concurrency_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$TSAN/bin/oradb_concurrency_tests" --gtest_brief=1
(cd "$BUILD" && ctest --output-on-failure -j"$(nproc)" --timeout 600)
# The Debian packages built, installed, used and purged (as root; see scripts/test-packages.sh).
unset DESOSSA_CONFIG
scripts/test-packages.sh
