#!/usr/bin/env bash
# Builds everything and runs every test: the portable core natively with ASan and UBSan, then Lumiwren.exe and
# the Windows tests under Wine on a private virtual display. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

# One meaning per type name across the program, before anything is built.
tools/check-type-names.py

tools/deps.sh

echo "== native build (AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake --preset native-asan >build-native-configure.log 2>&1 || { cat build-native-configure.log; exit 1; }
rm -f build-native-configure.log
cmake --build --preset native-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --preset native-asan -j "$jobs"

# The readers of files a user or another program can hand us, under libFuzzer for a bounded time.
tools/fuzz.sh

echo "== windows build (MinGW-w64)"
cmake --preset windows >build-windows-configure.log 2>&1 || { cat build-windows-configure.log; exit 1; }
rm -f build-windows-configure.log
cmake --build --preset windows -j "$jobs"

echo "== windows tests under Wine"
# shellcheck source=tools/wine-session.sh
source tools/wine-session.sh
lw_session_trap
lw_xvfb_start
lw_wine_prepare "$PWD/build/windows"
ctest --preset windows -j "$jobs"
