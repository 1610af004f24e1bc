#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the style check, the
# check that the library's folders depend only downward, the plain build (Qt
# window included; its tests build AnsiXml into other projects too), the
# sanitizer build, the text tests on the plain scanning path, the
# thread-sanitizer build, the fuzz targets, the Windows build under Wine and
# the packages.
# Used as is by CI. JOBS sets the parallel jobs (default: every core).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

# ---- Packages -----------------------------------------------------------------
source "$ROOT/scripts/lib/packages.sh"
ensure_packages cmake ninja-build g++ libgtest-dev libgmock-dev pkg-config clang-format qt6-base-dev xvfb xauth \
  fonts-dejavu-core clang libclang-rt-14-dev mingw-w64 wine wine64 help2man dpkg-dev file

step() { printf '\n==== %s ====\n' "$*"; }

# ---- Style --------------------------------------------------------------------
step "clang-format"
mapfile -t sources < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find . -name '*.cpp' -o -name '*.h')
clang-format --dry-run --Werror "${sources[@]}"

# ---- Layers -------------------------------------------------------------------
step "AnsiXml's folders depend only downward"
"$ROOT/scripts/check-layers.sh"

# ---- Plain build --------------------------------------------------------------
step "Build and test (warnings as errors)"
cmake -S . -B build-ci -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDOLMEN_TWEAKS_WERROR=ON >/dev/null
cmake --build build-ci -j "$JOBS"
# Qt 6 is installed: the window must have been built without being asked for.
[[ -x build-ci/app/qt/dolmen-tweaks ]] || { echo "the Qt window was not built by default" >&2; exit 1; }
ctest --test-dir build-ci --output-on-failure -j "$JOBS"

# ---- Sanitizers ---------------------------------------------------------------
step "Build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDOLMEN_TWEAKS_WERROR=ON -DDOLMEN_TWEAKS_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$JOBS"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$JOBS"

# ---- The plain scanning path ------------------------------------------------------
# The text reader and writer scan sixteen bytes at a time with SSE2; targets
# without it take the plain path, which this build forces: the text tests and
# the saved inputs of the text fuzz targets, under the sanitizers.
step "The text reader and writer on the plain scanning path (no SSE2), under the sanitizers"
cmake -S . -B build-scalar -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDOLMEN_TWEAKS_WERROR=ON -DDOLMEN_TWEAKS_SANITIZE=ON \
  -DANSIXML_SCALAR_SCAN=ON -DDOLMEN_TWEAKS_FUZZ_REPLAY=ON -DDOLMEN_TWEAKS_BUILD_QT=OFF >/dev/null
cmake --build build-scalar -j "$JOBS" --target AnsiXmlTests fuzz-replay-xml-reader fuzz-replay-text-roundtrip
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-scalar --output-on-failure -j "$JOBS" \
  -R '^(XmlScan|XmlReader|XmlWriter|XmlLoadSave|HostileInput)\.|^fuzz-replay\.'

# ---- Threads --------------------------------------------------------------------
step "The library's thread tests under ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDOLMEN_TWEAKS_SANITIZE_THREADS=ON >/dev/null
cmake --build build-tsan -j "$JOBS" --target AnsiXmlTests
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/AnsiXmlTests --gtest_filter='Threads.*'

# ---- Fuzzing ------------------------------------------------------------------
step "Fuzz targets: saved inputs replayed, then a short fuzz of each"
"$ROOT/scripts/fuzz-smoke.sh"

# ---- Windows --------------------------------------------------------------------
step "Windows: the mingw-w64 cross-build and its tests under Wine"
"$ROOT/scripts/test-windows.sh"

# ---- Packages -------------------------------------------------------------------
step "The .deb and the zip: built, installed, their programs run"
"$ROOT/scripts/test-packages.sh"

step "All tests passed"
