#!/usr/bin/env bash
# CI's fuzzing step: installs what is missing, builds the fuzz targets with
# clang, replays every saved input (each target's regressions and corpus)
# through every target, then fuzzes each target for a short while
# (FUZZ_SMOKE_SECONDS, 60 by default), all targets at once. Fails on the first
# finding; findings are kept under build-fuzz/findings/. Never changes fuzz/.
# JOBS sets the build's parallel jobs (default: every core).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${DOLMEN_FUZZ_BUILD:-$ROOT/build-fuzz}"
SECONDS_PER_TARGET="${FUZZ_SMOKE_SECONDS:-60}"
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

step() { printf '\n==== %s ====\n' "$*"; }

# ---- Build --------------------------------------------------------------------
source "$ROOT/scripts/lib/packages.sh"
ensure_packages cmake ninja-build clang libclang-rt-14-dev
step "Build the fuzz targets (clang, ASan, UBSan)"
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDOLMEN_TWEAKS_BUILD_FUZZERS=ON -DDOLMEN_TWEAKS_BUILD_TESTS=OFF -DDOLMEN_TWEAKS_WERROR=ON >/dev/null
mapfile -t targets < <(cut -d' ' -f1 "$BUILD/fuzz/targets.txt")
cmake --build "$BUILD" -j "$JOBS" --target "${targets[@]/#/fuzz-}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
LOGS="$BUILD/smoke"
rm -rf "$LOGS"
mkdir -p "$LOGS"

# ---- Replay -------------------------------------------------------------------
step "Replay every regression and seed input through every target"
saved=()
for folder in "$ROOT/fuzz/regressions" "$ROOT/fuzz/corpus"; do  # the known findings first
  [[ -d "$folder" ]] && mapfile -d '' -O "${#saved[@]}" saved < <(find "$folder" -type f ! -name '.*' -print0 | sort -z)
done
for target in "${targets[@]}"; do
  log="$LOGS/replay-$target.log"
  read -r rss_limit malloc_limit < <(awk -v t="$target" '$1 == t { print $3, $4 }' "$BUILD/fuzz/targets.txt")
  if ! printf '%s\0' "${saved[@]}" |
    xargs -0 "$BUILD/fuzz/fuzz-$target" -rss_limit_mb="$rss_limit" -malloc_limit_mb="$malloc_limit" -timeout=10 \
      >"$log" 2>&1; then
    echo "FAILED: $target on a saved input:"
    grep -E '^Running: ' "$log" | tail -n 1
    grep -vE '^(Running|Executed|INFO)' "$log" | tail -n 60
    exit 1
  fi
  echo "$target: $(grep -c '^Executed ' "$log") inputs replayed"
done

# ---- Fuzz ---------------------------------------------------------------------
step "Fuzz every target for $SECONDS_PER_TARGET s, all at once"
declare -A pids
for target in "${targets[@]}"; do
  work="$LOGS/work-$target"
  rm -rf "$work"
  DOLMEN_FUZZ_SKIP_BUILD=1 DOLMEN_FUZZ_BUILD="$BUILD" DOLMEN_FUZZ_WORK="$work" FUZZ_MERGE=0 \
    "$ROOT/scripts/fuzz.sh" "$target" "$SECONDS_PER_TARGET" >"$LOGS/fuzz-$target.log" 2>&1 &
  pids[$target]=$!
done
failed=()
for target in "${targets[@]}"; do
  if wait "${pids[$target]}"; then
    echo "$target: $(awk '/stat::number_of_executed_units/ { print $NF }' "$LOGS/fuzz-$target.log") executions, no finding"
  else
    failed+=("$target")
  fi
done
for target in "${failed[@]}"; do
  echo "FAILED: $target found something (saved under $BUILD/findings/$target/):"
  grep -vE '^(#[0-9]|INFO)' "$LOGS/fuzz-$target.log" | tail -n 60
done
((${#failed[@]} == 0)) || exit 1
step "Fuzzing found nothing"
