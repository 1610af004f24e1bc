#!/usr/bin/env bash
# Cross-builds the project for 64-bit Windows with mingw-w64 into build-mingw/
# and runs every Windows test under Wine, in a Wine prefix of its own that
# uses Wine's null graphics driver: windows, message boxes and the shell's
# folder browser work without any X server. Called by scripts/test.sh; runs
# alone too. Needs cmake, ninja, mingw-w64 and wine (wine64). JOBS sets the
# parallel jobs of the build and the tests (default: every core).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
BUILD=build-mingw

step() { printf '\n==== %s ====\n' "$*"; }

# ---- Cross-build ----------------------------------------------------------------
step "Cross-build for Windows (mingw-w64, warnings as errors)"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Debug \
  -DDOLMEN_TWEAKS_WERROR=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS"

# The program must start on a bare Windows: no DLL of the compiler's own.
step "DolmenTweaks.exe imports system DLLs only"
imports="$(x86_64-w64-mingw32-objdump -p "$BUILD/app/win32/DolmenTweaks.exe" | sed -n 's/^\s*DLL Name: //p')"
echo "$imports" | tr '\n' ' '
echo
if echo "$imports" | grep -qiE '^(lib|mingw)'; then
  echo "DolmenTweaks.exe needs a DLL of the toolchain; it must be linked statically" >&2
  exit 1
fi

# ---- Wine prefix ----------------------------------------------------------------
# A new prefix for this run, removed at the end. WINEDLLOVERRIDES keeps
# wineboot from offering to install Mono and Gecko; DISPLAY is dropped so that
# nothing can reach an X server by chance.
step "Wine prefix with the null graphics driver"
WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/dolmen-wine.XXXXXX")"
export WINEPREFIX WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

# The first boot makes the prefix; its processes start without a graphics
# driver and complain about windows they cannot make. The desktop process
# reads the driver once, when it starts: so all of them must end after the
# driver is set, and the desktop of the tests starts anew with it.
wineboot -i >/dev/null 2>&1
wine reg add 'HKEY_CURRENT_USER\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
wineserver -w
# One server for the whole run, so that each test process starts quickly.
# Its service and desktop processes start here, away from ctest's pipes: a
# process that outlives a test while holding the test's output would keep
# ctest waiting for ever.
wineserver -p
wineboot >/dev/null 2>&1
echo "prefix $WINEPREFIX ready"

# ---- Tests ----------------------------------------------------------------------
step "Windows tests under Wine"
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS"
