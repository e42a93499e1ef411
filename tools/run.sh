#!/usr/bin/env bash
# Builds Lumiwren.exe and starts it under Wine on the current X display (on Windows, run the exe itself).
# Arguments are passed to the program, e.g. tools/run.sh --capture
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ]; then
  echo "No X display: start one first, for example" >&2
  echo "  Xvfb :1 -screen 0 1920x1080x24 & export DISPLAY=:1" >&2
  echo "or run this from a desktop session." >&2
  exit 1
fi

tools/deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" --target Lumiwren

# shellcheck source=tools/wine-session.sh
source tools/wine-session.sh
lw_wine_prepare "$PWD/build/windows"
echo "starting Lumiwren"
# Not exec: the session's EXIT trap must stop the wineserver when the program ends.
tools/wine-exec "$PWD/build/windows/bin/Lumiwren.exe" "$@"
