#!/usr/bin/env bash
# Builds the benchmarks (Release), generates the corpus into the build folder,
# runs the suite (AnsiXml beside pugixml, tinyxml2 and libxml2, in one
# process) and the memory probe (one process per library and file), and prints
# MB/s, AnsiXml's ratio to each peer, the memory comparison, the large
# documents of hostile size (times and bytes of memory per byte of input)
# and the targets.
#
#   scripts/bench.sh                 # everything, 5 repetitions
#   BENCH_REPETITIONS=9 scripts/bench.sh
#   BENCH_FILTER='ParseString' scripts/bench.sh   # a subset (a regex)
#
# Environment: BUILD_DIR (default build-bench), BENCH_REPETITIONS (5),
# BENCH_FILTER (all), BENCH_SCRATCH (where saves go; /dev/shm when present).
# Repetitions run interleaved in random order, so that a disturbance of the
# machine falls on every library alike rather than on one benchmark.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
BUILD="${BUILD_DIR:-$ROOT/build-bench}"
REPETITIONS="${BENCH_REPETITIONS:-5}"
FILTER="${BENCH_FILTER:-.}"
JOBS="$(nproc 2>/dev/null || echo 2)"

# ---- Packages -----------------------------------------------------------------
source "$ROOT/scripts/lib/packages.sh"
ensure_packages cmake ninja-build g++ python3 libbenchmark-dev libpugixml-dev libtinyxml2-dev libxml2-dev

step() { printf '\n==== %s ====\n' "$*"; }

# ---- Build --------------------------------------------------------------------
step "Build (Release, benchmarks on)"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDOLMEN_TWEAKS_BUILD_BENCH=ON \
  -DDOLMEN_TWEAKS_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target corpus-gen xml-bench mem-probe

# ---- Corpus -------------------------------------------------------------------
step "Corpus"
CORPUS="$BUILD/corpus"
"$BUILD/bench/corpus-gen" "$CORPUS" "$ROOT/tests/data/client"

# ---- Machine ------------------------------------------------------------------
step "Machine"
lscpu | grep -E '^(Model name|CPU\(s\)|Thread\(s\) per core|Core\(s\) per socket):' || true
"${CXX:-c++}" --version | head -n 1
grep -E '^CMAKE_CXX_FLAGS_RELEASE:' "$BUILD/CMakeCache.txt" | sed 's/^/Release flags: /' || true

# ---- Suite --------------------------------------------------------------------
step "Suite ($REPETITIONS repetitions, medians)"
if [[ -n "${BENCH_SCRATCH:-}" ]]; then
  SCRATCH="$BENCH_SCRATCH"
elif [[ -d /dev/shm && -w /dev/shm ]]; then
  SCRATCH="/dev/shm/ansixml-bench-$$"
else
  SCRATCH="$BUILD/scratch"
fi
mkdir -p "$SCRATCH"
trap 'rm -rf "$SCRATCH"' EXIT
JSON="$BUILD/bench.json"
"$BUILD/bench/xml-bench" --corpus="$CORPUS" --scratch="$SCRATCH" --benchmark_filter="$FILTER" \
  --benchmark_repetitions="$REPETITIONS" --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true \
  --benchmark_out="$JSON" --benchmark_out_format=json

# ---- Memory -------------------------------------------------------------------
step "Memory probe"
MEMORY="$BUILD/memory.jsonl"
: >"$MEMORY"
for file in effects.xml panels.xml strings.xml; do
  for library in AnsiXml pugixml tinyxml2 libxml2; do
    "$BUILD/bench/mem-probe" "$library" "$CORPUS/$file" >>"$MEMORY"
  done
done
for file in attributes-100k.xml names-3m.xml blanks-100m.xml; do
  for library in AnsiXml pugixml; do
    "$BUILD/bench/mem-probe" "$library" "$CORPUS/$file" >>"$MEMORY"
  done
done
cat "$MEMORY"

# ---- Report -------------------------------------------------------------------
step "Report"
python3 "$ROOT/bench/Report.py" "$JSON" "$MEMORY"
