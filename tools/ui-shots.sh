#!/usr/bin/env bash
# ui-shots.sh <out-folder> [<reference-folder>]
# Screenshots of the top panel under Wine (build/windows/bin/top_bar_preview.exe, DejaVu Sans as the interface
# font) at the widths, languages and tools a user meets; with a reference folder, each shot is compared with the
# image of the same name there and the run fails when more than 0.5 % of the pixels differ beyond a small fuzz.
set -uo pipefail
cd "$(dirname "$0")/.."
out="${1:?usage: ui-shots.sh <out-folder> [<reference-folder>]}"
reference="${2:-}"
mkdir -p "$out"
# shellcheck source=tools/wine-session.sh
source tools/wine-session.sh
lw_session_trap
lw_xvfb_start >/dev/null
lw_wine_prepare "$PWD/build/windows" >/dev/null
font='Z:\usr\share\fonts\truetype\dejavu\DejaVuSans.ttf'
failed=0
while read -r width lang tool select; do
    name="$width-$lang-$tool${select:+-selected}"
    tools/wine-exec build/windows/bin/top_bar_preview.exe --width "$width" --lang "$lang" --tool "$tool" \
        ${select:+--select} --font "$font" &
    pid=$!
    window=""
    for _ in $(seq 40); do
        window=$(xdotool search --name "Top bar preview" 2>/dev/null | head -1) && [[ -n "$window" ]] && break
        sleep 0.25
    done
    sleep 2
    if [[ -z "$window" ]]; then
        echo "$name: no window"
        failed=1
    else
        eval "$(xdotool getwindowgeometry --shell "$window")"
        import -window root -crop "${width}x64+${X}+${Y}" +repage "$out/$name.png"
        if [[ -n "$reference" && -f "$reference/$name.png" ]]; then
            differing=$(compare -metric AE -fuzz 6% "$reference/$name.png" "$out/$name.png" null: 2>&1)
            if ((${differing%.*} > width * 64 / 200)); then
                echo "$name: $differing pixels differ"
                failed=1
            fi
        fi
        echo "$name"
    fi
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    # The next search must not find this window.
    wineserver -k >/dev/null 2>&1
    sleep 1
done <<'SHOTS'
1180 en pen
900 en pen
760 en pen
720 en pen
1180 de pen
1180 en text
1180 en blur
1180 en crop
1180 en arrow select
1180 en text select
1800 en pen
SHOTS
exit "$failed"
