#!/usr/bin/env bash
# Builds the two packages into build-package/packages/:
#   dolmen-tweaks_VERSION_ARCH.deb   the Debian package: dolmen-tweaks (the Qt
#                                    window), dolmen-tweaks-cli and ansixml, with
#                                    man pages, bash completion, desktop entry
#                                    and icons; dependencies from dpkg-shlibdeps
#   DolmenTweaks-VERSION-win64.zip   DolmenTweaks.exe, dolmen-tweaks-cli.exe,
#                                    ansixml.exe and the README, cross-built with
#                                    mingw-w64
# Installs what is missing with apt-get. JOBS sets the build's parallel jobs.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
OUT=build-package/packages

source "$ROOT/scripts/lib/packages.sh"
ensure_packages cmake ninja-build g++ qt6-base-dev help2man dpkg-dev file mingw-w64

step() { printf '\n==== %s ====\n' "$*"; }

# The man pages' date: the last commit's, so that a rebuild gives the same files.
if [[ -z ${SOURCE_DATE_EPOCH:-} ]] && git rev-parse --git-dir >/dev/null 2>&1; then
  SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)"
  export SOURCE_DATE_EPOCH
fi

rm -rf "$OUT"
mkdir -p "$OUT"

# Builds a Release tree in build-package/NAME and has CPack package it.
package() {
  local name=$1 generator=$2
  shift 2
  local build=build-package/$name
  rm -rf "$build/packages"
  cmake -S . -B "$build" -G Ninja --no-warn-unused-cli -DCMAKE_BUILD_TYPE=Release -DDOLMEN_TWEAKS_BUILD_TESTS=OFF \
    -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$build" -j "$JOBS"
  (cd "$build" && cpack -G "$generator" >/dev/null)
  cp "$build"/packages/*.* "$OUT"/
}

step "Debian package"
package linux DEB -DCMAKE_INSTALL_PREFIX=/usr -DDOLMEN_TWEAKS_BUILD_QT=ON

step "Windows zip (mingw-w64)"
package windows ZIP -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake

step "Packages"
ls -l "$OUT"
