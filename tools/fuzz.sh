#!/usr/bin/env bash
# Fuzzes the readers of the annotation file, of settings.json and of image files (every decoder, the clipboard's
# DIB too), and the PNG writer's deflate encoder (round trip through zlib's inflater), with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer: builds them with clang into build/fuzz and runs each for LW_FUZZ_SECONDS (default 60)
# from the seeds in fuzz/corpus (the images' seeds are made by ImageMagick, tools/image-samples.sh). Fails on any crash, sanitizer report, leak, timeout or broken round trip; the input
# that did it is left in build/fuzz/findings.
#
# Usage: tools/fuzz.sh [target...]   (default: every target)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${LW_FUZZ_SECONDS:-60}
build=build/fuzz
all_targets=(annotation_reader_fuzz settings_reader_fuzz image_reader_fuzz deflate_writer_fuzz)
targets=("$@")
((${#targets[@]})) || targets=("${all_targets[@]}")

command -v clang++ >/dev/null || { echo "fuzz: clang++ is missing: run tools/deps.sh --host-only" >&2; exit 1; }

echo "== fuzz build (clang, libFuzzer, ASan + UBSan)"
# -O1 without NDEBUG: fast enough to fuzz, and the readers' asserts stay armed.
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Fuzz -DCMAKE_CXX_FLAGS_FUZZ="-O1 -g" -DCMAKE_C_FLAGS_FUZZ="-O1 -g" \
  -DLUMIWREN_SANITIZE=ON -DLUMIWREN_FUZZ=ON >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }
rm -f "$build.configure.log"
cmake --build "$build" --target "${targets[@]}"

mkdir -p "$build/findings"
for target in "${targets[@]}"; do
  name=${target%_reader_fuzz}
  name=${name%_fuzz}
  seeds=fuzz/corpus/$name
  if [[ $target == image_reader_fuzz ]]; then
    seeds=$build/seeds/image
    tools/image-samples.sh "$seeds"
  elif [[ ! -d $seeds ]]; then
    # The encoder's fuzzer starts from nothing: any bytes are its input.
    seeds=$build/seeds/$name
    mkdir -p "$seeds"
  fi
  dict=()
  [[ -f fuzz/$name.dict ]] && dict=(-dict="fuzz/$name.dict")
  corpus=$build/corpus/$name
  log=$build/$target.log
  mkdir -p "$corpus"
  echo "== $target for $seconds s"
  # The corpus of earlier runs carries on; the seeds are read along with it but never written to.
  if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    "${dict[@]}" -artifact_prefix="$build/findings/$target-" -print_final_stats=1 \
    "$corpus" "$seeds" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz: $target failed; the input is in $build/findings, the whole log in $log" >&2
    exit 1
  fi
  grep -E '^Done [0-9]+ runs' "$log" || tail -n 3 "$log"
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log" || true
done
