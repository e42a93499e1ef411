#!/usr/bin/env bash
# Print Screen -> overlay painted, for the real Lumiwren.exe under Wine on a 3840 x 2160 virtual display, against
# the floor of one screen grab and one full-screen paint on the same display (bench/windows/overlay_paint_bench.cpp).
# Build the windows preset first. Usage: bench/overlay_paint_bench.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/windows
[[ -x $build/bin/overlay_paint_bench.exe ]] || { echo "build the windows preset first" >&2; exit 1; }
# shellcheck source=../tools/wine-session.sh
source tools/wine-session.sh
lw_session_trap
LW_XVFB_SCREEN=3840x2160x24 lw_xvfb_start
lw_wine_prepare "$PWD/$build"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
wine "$build/bin/overlay_paint_bench.exe" "${1:-11}"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
