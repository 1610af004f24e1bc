#!/usr/bin/env bash
# Runs one fuzz target for a given time:
#
#   scripts/fuzz.sh TARGET SECONDS [JOBS]
#
# TARGET is one of the names in build-fuzz/fuzz/targets.txt (xml-reader,
# text-roundtrip, binary-loader, binary-roundtrip, chat-line, xml-editing).
# Builds the targets with clang in build-fuzz when needed (set
# DOLMEN_FUZZ_SKIP_BUILD=1 to use what is built). The run grows the working corpus build-fuzz/work/TARGET
# (or DOLMEN_FUZZ_WORK), starting from fuzz/corpus/TARGET and
# fuzz/regressions/TARGET, which it only reads; with JOBS above 1 it runs that
# many processes (libFuzzer's -fork).
# A finding stops the run and is saved under build-fuzz/findings/TARGET/.
# FUZZ_FLAGS adds libFuzzer flags (say -ignore_crashes=1 with JOBS, to go on
# after a finding). With FUZZ_MERGE=1 the inputs of the working corpus that
# reach code the kept corpus does not are merged into fuzz/corpus/TARGET
# afterwards.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${DOLMEN_FUZZ_BUILD:-$ROOT/build-fuzz}"

if (($# < 2 || $# > 3)); then
  echo "usage: $0 TARGET SECONDS [JOBS]" >&2
  exit 2
fi
TARGET="$1"
SECONDS_TO_RUN="$2"
JOBS="${3:-1}"

# ---- Build --------------------------------------------------------------------
if [[ "${DOLMEN_FUZZ_SKIP_BUILD:-0}" != 1 ]]; then
  source "$ROOT/scripts/lib/packages.sh"
  ensure_packages cmake ninja-build clang libclang-rt-14-dev
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDOLMEN_TWEAKS_BUILD_FUZZERS=ON -DDOLMEN_TWEAKS_BUILD_TESTS=OFF >/dev/null
  cmake --build "$BUILD" --target "fuzz-$TARGET"
fi

# The longest input and the memory limits: the process's and the largest
# allocation, from what a load may take for that input (fuzz/CMakeLists.txt).
read -r MAX_LEN RSS_LIMIT MALLOC_LIMIT < <(awk -v t="$TARGET" '$1 == t { print $2, $3, $4 }' "$BUILD/fuzz/targets.txt")
if [[ -z "${MAX_LEN:-}" ]]; then
  echo "Unknown target $TARGET; the targets are: $(cut -d' ' -f1 "$BUILD/fuzz/targets.txt" | tr '\n' ' ')" >&2
  exit 2
fi

# ---- Run ------------------------------------------------------------------------
WORK="${DOLMEN_FUZZ_WORK:-$BUILD/work/$TARGET}"
FINDINGS="$BUILD/findings/$TARGET"
mkdir -p "$WORK" "$FINDINGS"
inputs=("$ROOT/fuzz/corpus/$TARGET")
[[ -d "$ROOT/fuzz/regressions/$TARGET" ]] && inputs+=("$ROOT/fuzz/regressions/$TARGET")

options=(-dict="$ROOT/fuzz/fuzz.dict" -max_len="$MAX_LEN" -rss_limit_mb="$RSS_LIMIT" -malloc_limit_mb="$MALLOC_LIMIT" -timeout=10
  -max_total_time="$SECONDS_TO_RUN" -artifact_prefix="$FINDINGS/" -print_final_stats=1)
((JOBS > 1)) && options+=(-fork="$JOBS")
read -r -a extra <<<"${FUZZ_FLAGS:-}"
options+=("${extra[@]}")

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
"$BUILD/fuzz/fuzz-$TARGET" "${options[@]}" "$WORK" "${inputs[@]}"

# ---- Merge ----------------------------------------------------------------------
if [[ "${FUZZ_MERGE:-0}" == 1 ]]; then
  # Edges only (no hit counts), so that the kept corpus stays small.
  "$BUILD/fuzz/fuzz-$TARGET" -merge=1 -use_counters=0 -max_len="$MAX_LEN" -rss_limit_mb="$RSS_LIMIT" \
    -malloc_limit_mb="$MALLOC_LIMIT" -timeout=10 \
    "$ROOT/fuzz/corpus/$TARGET" "$WORK"
fi
