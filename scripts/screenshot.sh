#!/usr/bin/env bash
# Builds dolmen-tweaks when needed, opens its window under Xvfb and renders it
# into docs/dolmen-tweaks-window.png for the README.
#
#   scripts/screenshot.sh [OUTPUT.png]
#
# The window is shown on a made-up Wine prefix, so that its folder box holds a
# typical install folder rather than whatever this machine has.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${DOLMEN_TWEAKS_BUILD_DIR:-$ROOT/build-qt}"
OUTPUT="$(realpath -m "${1:-$ROOT/docs/dolmen-tweaks-window.png}")"

# ---- Packages -----------------------------------------------------------------
source "$ROOT/scripts/lib/packages.sh"
ensure_packages cmake ninja-build g++ qt6-base-dev xvfb xauth fonts-dejavu-core

# ---- Build --------------------------------------------------------------------
if [[ ! -f "$BUILD/CMakeCache.txt" ]]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDOLMEN_TWEAKS_BUILD_QT=ON >/dev/null
fi
cmake --build "$BUILD" --target dolmen-tweaks

# ---- A Wine prefix ------------------------------------------------------------
PREFIX="$(mktemp -d)"
trap 'rm -rf "$PREFIX"' EXIT
mkdir -p "$PREFIX/dosdevices" "$PREFIX/runtime"
chmod 700 "$PREFIX/runtime"
ln -s /home/player/.wine/drive_c "$PREFIX/dosdevices/c:"
cat >"$PREFIX/system.reg" <<'REG'
WINE REGISTRY Version 2
;; All keys relative to \\Machine

#arch=win64

[Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\DolmenOnline3D] 1700000000
"DisplayName"="Dolmen Online 3D"
"UninstallString"="\"C:\\Games\\Dolmen Online 3D\\uninst.exe\""
REG

# ---- Screenshot ---------------------------------------------------------------
mkdir -p "$(dirname "$OUTPUT")"
env -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS -u QT_QPA_PLATFORMTHEME \
  QT_QPA_PLATFORM=xcb QT_AUTO_SCREEN_SCALE_FACTOR=0 WINEPREFIX="$PREFIX" XDG_RUNTIME_DIR="$PREFIX/runtime" \
  xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" "$BUILD/app/qt/dolmen-tweaks" --screenshot "$OUTPUT"
echo "Wrote $OUTPUT"
