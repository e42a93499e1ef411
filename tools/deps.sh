#!/usr/bin/env bash
# Installs the Debian packages both builds need (tools/deps-packages.txt), then builds the Windows build's
# libraries with MinGW-w64 from Debian's source packages into build/deps/mingw.
# A second run with a current cache changes nothing and needs no network.
#
# Usage: tools/deps.sh [--host-only] [--jobs N]
#   --host-only  only install the Debian packages (the fuzzers need no more; the native build also takes
#                ImGui's sources from the full run)
#   --jobs N     parallel compile jobs (default: all cores)
set -euo pipefail

ROOT=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)
SCRIPT=$ROOT/tools/deps.sh
PACKAGES_FILE=$ROOT/tools/deps-packages.txt
TOOLCHAIN=$ROOT/cmake/mingw-w64.cmake
DEPS=$ROOT/build/deps
PREFIX=$DEPS/mingw # cmake/mingw-w64.cmake expects the prefix here
APT_DIR=$DEPS/apt
LOGS=$DEPS/logs
STAMPS=$DEPS/stamps
TRIPLE=x86_64-w64-mingw32
JOBS=$(nproc)
HOST_ONLY=0

# Source packages built for Windows, each with the native -dev package whose installed version picks the
# source version, so that both builds run the same library code ('-': none, take the newest).
SOURCES=(freetype libwebp libspng libjpeg-turbo giflib googletest imgui)
declare -A VERSIONS
REFRESHED=0
declare -A PIN_BY=([freetype]=libfreetype-dev [libwebp]=libwebp-dev [libspng]=libspng-dev
                   [libjpeg-turbo]=libjpeg62-turbo-dev [giflib]=libgif-dev [googletest]=libgtest-dev [imgui]=-)

say() { printf 'deps: %s\n' "$*"; }
die() {
  printf 'deps: error: %s\n' "$*" >&2
  exit 1
}

while (($#)); do
  case $1 in
    --host-only) HOST_ONLY=1 ;;
    --jobs) JOBS=${2:?--jobs needs a number}; shift ;;
    -h | --help) sed -n '2,10s/^# \{0,1\}//p' "$SCRIPT"; exit 0 ;;
    *) die "unknown argument '$1' (see --help)" ;;
  esac
  shift
done

mkdir -p "$LOGS" "$STAMPS"

# Runs a command with its output appended to a log; on failure shows the log's tail and stops.
run_logged() {
  local log=$1
  shift
  if ! "$@" >>"$log" 2>&1; then
    printf 'deps: error: command failed: %s\n' "$*" >&2
    printf 'deps: last lines of %s:\n' "$log" >&2
    tail -n 40 "$log" | sed 's/^/  | /' >&2
    exit 1
  fi
}

as_root() {
  if ((EUID == 0)); then
    "$@"
  elif ! command -v sudo >/dev/null; then
    die "not root and no sudo: install as root: $*"
  elif [[ -t 0 && ${CI:-} != true ]]; then
    sudo "$@"
  else
    sudo -n "$@" # never wait for a password nobody can type
  fi
}

is_installed() {
  [[ $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) == *" installed" ]]
}

installed_version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null; }

list_host_packages() { sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$PACKAGES_FILE"; }

install_host_packages() {
  local missing=() name
  while read -r name; do
    is_installed "$name" || missing+=("$name")
  done < <(list_host_packages)
  if ((${#missing[@]} == 0)); then
    say "packages: all installed"
    return
  fi
  say "packages: installing ${missing[*]}"
  local log=$LOGS/apt-install.log
  : >"$log"
  run_logged "$log" as_root env DEBIAN_FRONTEND=noninteractive apt-get -q update
  run_logged "$log" as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get -q -y -o Dpkg::Use-Pty=0 install "${missing[@]}"
  for name in "${missing[@]}"; do
    is_installed "$name" || die "package $name is still not installed (see $log)"
  done
}

# --- Private apt for source packages ------------------------------------------------------------------
# Its own sources, lists and cache, so the system's apt state stays as it is. The deb-src entries are
# derived from the machine's own apt sources each time, so no package host is written down anywhere.

apt_private() { apt-get -c "$APT_DIR/apt.conf" -q "$@"; }

# One-line entries ("deb [opts] uri suite components...") to deb822 deb-src stanzas: apt takes one
# sources file besides the parts directory, and only deb822 can carry both kinds (embedded keys).
one_line_to_deb_src() {
  awk '
    {
      line = $0
      sub(/#.*/, "", line)
      type = line
      sub(/^[ \t]+/, "", type)
      sub(/[ \t[].*/, "", type)
      if (type != "deb" && type != "deb-src") next
      rest = line
      sub(/^[ \t]*deb(-src)?/, "", rest)
      opts = ""
      if (match(rest, /^[ \t]*\[[^]]*\]/)) {
        opts = substr(rest, RSTART, RLENGTH)
        rest = substr(rest, RSTART + RLENGTH)
        gsub(/^[ \t]*\[|\]$/, "", opts)
      }
      n = split(rest, word, " ")
      if (n < 2) next
      printf "\nTypes: deb-src\nURIs: %s\nSuites: %s\n", word[1], word[2]
      if (n > 2) {
        components = word[3]
        for (i = 4; i <= n; i++) components = components " " word[i]
        printf "Components: %s\n", components
      }
      m = split(opts, opt, " ")
      for (i = 1; i <= m; i++) {
        eq = index(opt[i], "=")
        if (eq == 0) continue
        key = substr(opt[i], 1, eq - 1)
        # Architecture, language and target filters are about binary indexes.
        if (key ~ /^(arch|lang|target)[+-]?$/) continue
        # deb822 field names are the option names (apt matches them without case).
        printf "%s: %s\n", key, substr(opt[i], eq + 1)
      }
    }'
}

# deb822 stanzas of type deb (or deb-src) become deb-src stanzas; every other field is kept as it is.
deb822_to_deb_src() {
  awk '
    BEGIN { RS = ""; FS = "\n" }
    {
      keep = 0
      out = ""
      for (i = 1; i <= NF; i++) {
        line = $i
        if (tolower(line) ~ /^types:/ && line ~ /[ \t]deb(-src)?([ \t]|$)/) {
          line = "Types: deb-src"
          keep = 1
        }
        out = out line "\n"
      }
      if (keep) printf "\n%s", out
    }'
}

write_private_apt() {
  local source_list source_parts file
  eval "$(apt-config shell source_list Dir::Etc::SourceList/f source_parts Dir::Etc::SourceParts/d)"
  mkdir -p "$APT_DIR"/{parts,lists/partial,cache/archives/partial,state}
  : >"$APT_DIR/state/status"
  cat >"$APT_DIR/apt.conf" <<EOF
// Written by tools/deps.sh: apt for Debian source packages that leaves the system's apt state alone.
Dir::Etc::SourceList "$APT_DIR/deb-src.sources";
Dir::Etc::SourceParts "$APT_DIR/parts";
Dir::State "$APT_DIR/state";
Dir::State::Lists "$APT_DIR/lists";
Dir::State::status "$APT_DIR/state/status";
Dir::Cache "$APT_DIR/cache";
Dir::Cache::pkgcache "pkgcache.bin";
Dir::Cache::srcpkgcache "srcpkgcache.bin";
Acquire::Languages "none";
// The system's update and dpkg hooks (appstream, packagekit, cache cleaners) are about the system's apt.
#clear APT::Update::Pre-Invoke;
#clear APT::Update::Post-Invoke;
#clear APT::Update::Post-Invoke-Success;
#clear DPkg::Pre-Invoke;
#clear DPkg::Post-Invoke;
EOF
  {
    echo "# Written by tools/deps.sh from this machine's apt sources, with deb turned into deb-src."
    [[ -f $source_list ]] && one_line_to_deb_src <"$source_list"
    for file in "$source_parts"*.list; do
      [[ -f $file ]] && one_line_to_deb_src <"$file"
    done
    for file in "$source_parts"*.sources; do
      [[ -f $file ]] && deb822_to_deb_src <"$file"
    done
  } | awk 'BEGIN { RS = ""; ORS = "\n\n" } !seen[$0]++' >"$APT_DIR/deb-src.sources.new" # deb + deb-src twins
  grep -q '^Types: deb-src' "$APT_DIR/deb-src.sources.new" ||
    die "no deb or deb-src entry in $source_list or $source_parts; apt has nowhere to get sources from"
  # A changed list invalidates the downloaded indexes.
  if ! cmp -s "$APT_DIR/deb-src.sources.new" "$APT_DIR/deb-src.sources"; then
    mv "$APT_DIR/deb-src.sources.new" "$APT_DIR/deb-src.sources"
    rm -f "$APT_DIR/lists/updated"
  else
    rm "$APT_DIR/deb-src.sources.new"
  fi
}

update_private_lists() {
  local log=$LOGS/apt-update.log
  say "sources: updating the deb-src indexes"
  : >"$log"
  REFRESHED=1
  # A repository without sources (a third-party one) fails the update but need not fail ours: a
  # package still missing afterwards brings a new update, and is reported with this log.
  apt_private update >>"$log" 2>&1 || say "sources: warning: apt-get update reported errors (see $log)"
  touch "$APT_DIR/lists/updated"
}

# Versions of a source package in the private indexes, one a line.
list_source_versions() {
  apt-cache -c "$APT_DIR/apt.conf" showsrc --only-source "$1" 2>/dev/null | awk '/^Version:/ { print $2 }'
}

newest_version() {
  local best="" version
  while read -r version; do
    if [[ -z $best ]] || dpkg --compare-versions "$version" gt "$best"; then best=$version; fi
  done
  printf '%s' "$best"
}

# Prints "VERSION exact" when the indexes have the version of the installed pin package, else
# "VERSION newest", or nothing when they do not have the source package at all.
resolve_version() {
  local name=$1 pin=${PIN_BY[$1]} wanted versions
  versions=$(list_source_versions "$name")
  [[ -n $versions ]] || return 0
  if [[ $pin != - ]]; then
    wanted=$(dpkg-query -W -f='${source:Version}' "$pin" 2>/dev/null || true)
    if grep -qxF -- "$wanted" <<<"$versions"; then
      printf '%s exact' "$wanted"
      return
    fi
  fi
  printf '%s newest' "$(newest_version <<<"$versions")"
}

# Fills VERSIONS with the source version of every package, refreshing the indexes once when they miss
# one. A pinned version that a refresh did not bring is remembered, so later runs stay offline.
resolve_versions() {
  local name resolved missing pins
  while true; do
    missing="" pins=""
    for name in "${SOURCES[@]}"; do
      resolved=$(resolve_version "$name")
      VERSIONS[$name]=${resolved% *}
      if [[ -z $resolved ]]; then
        missing+="$name "
      elif [[ $resolved == *newest && ${PIN_BY[$name]} != - ]]; then
        pins+="$name=$(dpkg-query -W -f='${source:Version}' "${PIN_BY[$name]}") "
      fi
    done
    ((REFRESHED)) && break
    [[ -z $missing && (-z $pins || $pins == "$(cat "$APT_DIR/lists/misses" 2>/dev/null)") ]] && break
    update_private_lists
  done
  [[ -z $missing ]] ||
    die "no source package for ${missing% } in the deb-src indexes (see $LOGS/apt-update.log)"
  printf '%s' "$pins" >"$APT_DIR/lists/misses"
  for name in "${SOURCES[@]}"; do
    if [[ $pins == *"$name="* ]]; then
      say "sources: warning: the archive lacks the $name of the installed ${PIN_BY[$name]};" \
        "building the newest, ${VERSIONS[$name]}"
    fi
  done
}

# Sets SOURCE_TREE to the unpacked source of $1 at version $2, fetched only when that version is not
# unpacked yet.
fetch_source() {
  local name=$1 version=$2 dir=$DEPS/src/$1 log=$LOGS/$1.log
  if [[ $(cat "$dir/.version" 2>/dev/null) != "$version" ]]; then
    say "$name $version: fetching the Debian source"
    rm -rf "$dir"
    mkdir -p "$dir"
    (cd "$dir" && run_logged "$log" apt_private source --only-source "$name=$version")
    printf '%s\n' "$version" >"$dir/.version"
  fi
  SOURCE_TREE=$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [[ -n $SOURCE_TREE ]] || die "apt-get source $name=$version unpacked nothing (see $log)"
}

# --- Builds into the MinGW prefix ---------------------------------------------------------------------

# cmake_build NAME SOURCE_DIR CMAKE_ARGS... : configure, build and install a CMake project statically.
cmake_build() {
  local name=$1 source=$2 build=$DEPS/build/$1 log=$LOGS/$1.log
  shift 2
  rm -rf "$build"
  run_logged "$log" cmake -S "$source" -B "$build" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DBUILD_SHARED_LIBS=OFF "$@"
  run_logged "$log" cmake --build "$build" -j "$JOBS"
  run_logged "$log" cmake --install "$build"
}

build_freetype() {
  # MinGW's static zlib: without it freetype compiles its own copy of zlib, whose symbols are not hidden
  # on Windows and clash with the real one in any exe that links both. The other optional libraries
  # are left out; our fonts are plain TrueType/OpenType files.
  cmake_build freetype "$1" -DFT_REQUIRE_ZLIB=ON -DZLIB_LIBRARY="/usr/$TRIPLE/lib/libz.a" \
    -DZLIB_INCLUDE_DIR="/usr/$TRIPLE/include" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

build_libwebp() {
  cmake_build libwebp "$1" -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF \
    -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF \
    -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF
}

build_libspng() {
  # One C file; its own CMake build would also want a zlib package for a static library that links
  # nothing, so compile it directly with the toolchain's compiler.
  local source=$1 build=$DEPS/build/libspng log=$LOGS/libspng.log
  rm -rf "$build"
  mkdir -p "$build" "$PREFIX/lib" "$PREFIX/include"
  run_logged "$log" "$TRIPLE-gcc-posix" -O2 -DNDEBUG -DSPNG_STATIC -c "$source/spng/spng.c" \
    -o "$build/spng.o"
  rm -f "$PREFIX/lib/libspng.a"
  run_logged "$log" "$TRIPLE-gcc-ar-posix" rcs "$PREFIX/lib/libspng.a" "$build/spng.o"
  run_logged "$log" install -m 644 "$source/spng/spng.h" "$PREFIX/include/spng.h"
}

build_libjpeg-turbo() {
  # The libjpeg API of Debian's libjpeg62-turbo, static and without the TurboJPEG wrapper. Its SIMD code is
  # assembled by nasm; REQUIRE_SIMD makes a missing assembler an error instead of a silently slower decoder.
  cmake_build libjpeg-turbo "$1" -DCMAKE_SYSTEM_PROCESSOR=x86_64 -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm
}

build_giflib() {
  # Only the decoder's files (the encoder, the utilities and their Makefile are not needed), compiled directly
  # like libspng.
  local source=$1 build=$DEPS/build/giflib log=$LOGS/giflib.log file
  rm -rf "$build"
  mkdir -p "$build" "$PREFIX/lib" "$PREFIX/include"
  for file in dgif_lib gif_err gifalloc openbsd-reallocarray; do
    run_logged "$log" "$TRIPLE-gcc-posix" -O2 -DNDEBUG -c "$source/$file.c" -o "$build/$file.o"
  done
  rm -f "$PREFIX/lib/libgif.a"
  run_logged "$log" "$TRIPLE-gcc-ar-posix" rcs "$PREFIX/lib/libgif.a" "$build"/*.o
  run_logged "$log" install -m 644 "$source/gif_lib.h" "$PREFIX/include/gif_lib.h"
}

build_googletest() {
  # On MinGW googletest always takes Win32's threads and locks (it refuses pthreads there); Debian's
  # patch passes the matching GTEST_HAS_PTHREAD=0 on to users through the installed CMake config.
  cmake_build googletest "$1" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

build_imgui() {
  # Only sources: cmake/dependencies.cmake compiles them with the project's compiler settings.
  local source=$1 target=$PREFIX/src/imgui log=$LOGS/imgui.log
  rm -rf "$target"
  mkdir -p "$target/backends"
  run_logged "$log" cp "$source"/imgui*.cpp "$source"/imgui*.h "$source"/imstb_*.h "$source/imconfig.h" \
    "$source"/misc/cpp/imgui_stdlib.* "$source/LICENSE.txt" "$target/"
  run_logged "$log" cp "$source"/backends/imgui_impl_win32.* "$source"/backends/imgui_impl_opengl3* \
    "$target/backends/"
}

# Header-only libraries come from the native packages; links keep /usr/include itself out of the
# MinGW include path, where glibc's headers would shadow MinGW's.
link_header_libraries() {
  mkdir -p "$PREFIX/include"
  local name
  for name in stb nlohmann; do
    [[ -d /usr/include/$name ]] || die "/usr/include/$name is missing (its package is not installed?)"
    if [[ $(readlink "$PREFIX/include/$name" 2>/dev/null) != "/usr/include/$name" ]]; then
      rm -rf "$PREFIX/include/$name"
      ln -s "/usr/include/$name" "$PREFIX/include/$name"
    fi
  done
}

# What a build depends on besides its source: this script, the toolchain file, the compiler and the
# MinGW runtime (the compiler's own --version says only "12-posix").
build_key() {
  {
    cat "$SCRIPT" "$TOOLCHAIN"
    dpkg-query -W gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev \
      libz-mingw-w64-dev
  } | sha256sum | cut -c1-16
}

build_sources() {
  local key name pending=() pids=() failed=() i
  declare -A trees
  key=$(build_key)
  write_private_apt
  [[ -f $APT_DIR/lists/updated ]] || update_private_lists
  resolve_versions

  for name in "${SOURCES[@]}"; do
    if [[ $(cat "$STAMPS/$name" 2>/dev/null) != "${VERSIONS[$name]} $key" ]]; then
      rm -f "$STAMPS/$name"
      : >"$LOGS/$name.log"
      fetch_source "$name" "${VERSIONS[$name]}"
      trees[$name]=$SOURCE_TREE
      pending+=("$name")
    fi
  done
  # The packages do not depend on each other; building them side by side keeps all cores busy
  # through the long serial stretches (configure steps, gmock's one big file).
  for name in "${pending[@]}"; do
    say "$name ${VERSIONS[$name]}: building (log: $LOGS/$name.log)"
    (
      start=$SECONDS
      "build_$name" "${trees[$name]}"
      printf '%s %s\n' "${VERSIONS[$name]}" "$key" >"$STAMPS/$name"
      say "$name ${VERSIONS[$name]}: built in $((SECONDS - start)) s"
    ) &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || failed+=("${pending[$i]}")
  done
  ((${#failed[@]} == 0)) || die "building ${failed[*]} failed (logs in $LOGS)"
  ((${#pending[@]})) || say "sources: all built and current"
  link_header_libraries
  for name in "${SOURCES[@]}"; do
    printf '%s %s\n' "$name" "${VERSIONS[$name]}"
  done >"$DEPS/source-versions.txt"
}

write_versions() {
  local file=$DEPS/versions.txt name
  {
    echo "# Versions used by the builds, written by tools/deps.sh"
    echo "## Debian packages"
    while read -r name; do
      printf '%s %s\n' "$name" "$(installed_version "$name")"
    done < <(list_host_packages)
    if [[ -f $DEPS/source-versions.txt ]]; then
      echo "## Built for Windows from Debian source packages into build/deps/mingw"
      cat "$DEPS/source-versions.txt"
    fi
  } >"$file"
  say "versions ($file):"
  sed -e '1d' -e 's/^## /  /' -e 's/^[^ ]/    &/' "$file"
}

start=$SECONDS
install_host_packages
if ((!HOST_ONLY)); then
  command -v "$TRIPLE-g++-posix" >/dev/null || die "$TRIPLE-g++-posix is missing after installing"
  build_sources
fi
write_versions
say "ready in $((SECONDS - start)) s"
