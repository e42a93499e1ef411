# shellcheck shell=bash
# A Wine session for the Windows build: a virtual X display and a warm Wine prefix per build folder.
# Source it, then:
#   lw_session_trap              # optional: done by the first start function when no EXIT trap is set
#   lw_xvfb_start                # exports DISPLAY
#   lw_wine_prepare build/windows
#   ... ctest / wine-exec ...
#   lw_session_stop              # also runs from the EXIT trap
# One session per build folder at a time: lw_wine_prepare ends a wineserver still running for that prefix
# (one left by a session that died would hold a display that is gone).

LW_SESSION_XVFB_PID=""
LW_SESSION_PREFIXES=()

lw__say() { printf 'wine-session: %s\n' "$*"; }

# Debian's /usr/bin/wine picks wine64 when wine32 is missing; WINEDEBUG=-all also silences its wine32 hint.
# winemenubuilder is switched off so a prefix never writes menu entries into the user's home.
lw__wine_env() {
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
}

# Stops what this session started. Safe to call twice; keeps the caller's exit status.
lw_session_stop() {
    local status=$? prefix i
    for prefix in "${LW_SESSION_PREFIXES[@]}"; do
        WINEPREFIX="$prefix" wineserver -k </dev/null >/dev/null 2>&1 || true
        # -k only signals; wait so the prefix is not in use when the script returns.
        WINEPREFIX="$prefix" wineserver -w </dev/null >/dev/null 2>&1 || true
    done
    if ((${#LW_SESSION_PREFIXES[@]})); then
        lw__say "wineserver stopped"
    fi
    LW_SESSION_PREFIXES=()
    if [[ -n "$LW_SESSION_XVFB_PID" ]]; then
        kill "$LW_SESSION_XVFB_PID" 2>/dev/null || true
        # Not our child (setsid), so no wait: poll until it is gone.
        for ((i = 0; i < 100; i++)); do
            kill -0 "$LW_SESSION_XVFB_PID" 2>/dev/null || break
            sleep 0.02
        done
        lw__say "Xvfb on $DISPLAY stopped"
        LW_SESSION_XVFB_PID=""
    fi
    return "$status"
}

# EXIT runs lw_session_stop; INT and TERM turn into an exit so the EXIT trap runs too.
lw_session_trap() {
    trap lw_session_stop EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
}

# An EXIT trap the caller already has is kept and runs first; ours is added after it, once.
lw__ensure_trap() {
    local existing
    existing="$(trap -p EXIT)"
    [[ "$existing" == *lw_session_stop* ]] && return 0
    if [[ -z "$existing" ]]; then
        lw_session_trap
        return 0
    fi
    existing="${existing#trap -- \'}"
    existing="${existing%\' EXIT}"
    # shellcheck disable=SC2064
    trap "$existing; lw_session_stop" EXIT
}

# Starts Xvfb on a free display and exports DISPLAY. The screen is LW_XVFB_SCREEN (default 1920x1080x24).
lw_xvfb_start() {
    lw__ensure_trap
    local fd_file pid_file number="" i screen="${LW_XVFB_SCREEN:-1920x1080x24}"
    fd_file="$(mktemp)"
    pid_file="$(mktemp)"
    # -displayfd lets Xvfb pick a free display itself and report it once it accepts clients, so two
    # sessions never race for a number. Its own session keeps a Ctrl+C meant for a test away from it;
    # the shell in between writes its process id, which exec hands on to Xvfb.
    # shellcheck disable=SC2016 # expanded by the inner shell
    setsid -f bash -c 'echo $$ >"$1"; shift; exec "$@"' lw-xvfb "$pid_file" \
        Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset \
        3>"$fd_file" </dev/null >/dev/null 2>&1
    for ((i = 0; i < 200; i++)); do
        number="$(tr -dc '0-9' <"$fd_file")"
        [[ -n "$number" ]] && break
        sleep 0.05
    done
    LW_SESSION_XVFB_PID="$(tr -dc '0-9' <"$pid_file")"
    rm -f "$fd_file" "$pid_file"
    if [[ -z "$number" ]]; then
        lw__say "Xvfb did not start" >&2
        return 1
    fi
    export DISPLAY=":$number"
    if ! xdpyinfo >/dev/null 2>&1; then
        lw__say "Xvfb on $DISPLAY does not answer" >&2
        return 1
    fi
    lw__say "Xvfb on $DISPLAY ($screen)"
}

# Program font name -> Debian font file. The program reads these names from %WINDIR%\Fonts; Liberation Sans
# has Arial's metrics, DejaVu Sans the widest symbol coverage. There is no free stand-in for the icon fonts.
LW_FONT_MAP=(
    "segoeui.ttf   /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"
    "segoeuib.ttf  /usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"
    "seguisb.ttf   /usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"
    "arial.ttf     /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"
    "arialbd.ttf   /usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"
    "seguisym.ttf  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
)

# What a new prefix gets in its registry. GDI looks fonts up by family name, and the copied files keep their own
# family names. Managed=N: Xvfb has no window manager, and Wine waits about 2 s for one whenever a managed window
# goes away (every overlay close); unmanaged windows are Wine's own business.
lw__write_prefix_registry() {
    local reg_file="$1"
    cat >"$reg_file" <<'EOF'
REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
"Segoe UI"="Liberation Sans"
"Segoe UI Semibold"="Liberation Sans"
"Segoe UI Symbol"="DejaVu Sans"
"Arial"="Liberation Sans"

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
EOF
}

# Raised whenever lw__write_prefix_registry changes, so that prefixes made before are made again.
LW_PREFIX_VERSION=2

# Creates or reuses <build-dir>/wineprefix, puts the fonts in, and leaves a persistent wineserver running.
# Call lw_xvfb_start first: Wine's desktop process keeps the DISPLAY of the process that started it.
lw_wine_prepare() {
    local build_dir="$1" prefix started line name source fonts
    if [[ -z "$build_dir" || ! -d "$build_dir" ]]; then
        lw__say "lw_wine_prepare: no build folder '$build_dir'" >&2
        return 1
    fi
    lw__ensure_trap
    lw__wine_env
    prefix="$(cd "$build_dir" && pwd)/wineprefix"
    export WINEPREFIX="$prefix"
    LW_SESSION_PREFIXES+=("$prefix")
    # A server left by a session that died would still hold the old DISPLAY.
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true

    # The stamp is written last, so a creation that was interrupted starts over.
    if [[ "$(cat "$prefix/.lumiwren-ready" 2>/dev/null)" == "$LW_PREFIX_VERSION" ]]; then
        lw__say "prefix $prefix reused"
    else
        started=$SECONDS
        rm -rf "$prefix"
        if ! wineboot -i </dev/null >/dev/null 2>&1; then
            lw__say "wineboot failed for $prefix" >&2
            return 1
        fi
        lw__write_prefix_registry "$prefix/drive_c/lumiwren-prefix.reg"
        wine regedit /S 'C:\lumiwren-prefix.reg' </dev/null >/dev/null 2>&1 || true
        rm -f "$prefix/drive_c/lumiwren-prefix.reg"
        # The server writes the registry when it ends; -k ends it now instead of after its idle timeout.
        wineserver -k </dev/null >/dev/null 2>&1 || true
        wineserver -w </dev/null >/dev/null 2>&1 || true
        printf '%s' "$LW_PREFIX_VERSION" >"$prefix/.lumiwren-ready"
        lw__say "prefix $prefix created in $((SECONDS - started)) s"
    fi

    fonts="$prefix/drive_c/windows/Fonts"
    mkdir -p "$fonts"
    for line in "${LW_FONT_MAP[@]}"; do
        read -r name source <<<"$line"
        if [[ ! -f "$source" ]]; then
            lw__say "missing $source (tools/deps.sh installs it)" >&2
            return 1
        fi
        cp -u "$source" "$fonts/$name"
    done
    lw__say "fonts in $fonts"

    # Wine's services, and the desktop process that the first program using user32 starts, inherit that
    # program's pipes: a test would start them and CTest would wait for them to close the test's output.
    # Started here, detached from every pipe, they also make each later wine start cost milliseconds.
    # rundll32 without arguments is a GUI program that does nothing, enough to bring the desktop up.
    # Their own session keeps a Ctrl+C that ends one test from ending them too.
    setsid -w wineserver -p </dev/null >/dev/null 2>&1 || true
    setsid -w wine rundll32.exe </dev/null >/dev/null 2>&1 || true
    lw__say "wineserver running for $prefix"
}
