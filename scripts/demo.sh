#!/usr/bin/env bash
# The main job: builds dolmen-tweaks-cli, runs it with the window's initial
# selection on a fresh copy of the sample client, and shows what it changed.
# Installs what is missing on Debian or Ubuntu. Works from any directory.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build-demo"
JOBS="$(nproc 2>/dev/null || echo 2)"
MAX_DIFF_LINES=30  # per file

step() { printf '\n==== %s ====\n' "$*"; }

# ---- Packages -----------------------------------------------------------------
source "$ROOT/scripts/lib/packages.sh"
ensure_packages cmake ninja-build g++ libc-bin diffutils

# The project needs CMake 3.25 (Debian 12, Ubuntu 24.04 or later).
cmake_version="$(cmake --version | sed -n 's/^cmake version \([0-9]*\.[0-9]*\).*/\1/p')"
if [[ "$(printf '%s\n' 3.25 "$cmake_version" | sort -V | head -n1)" != 3.25 ]]; then
  echo "CMake $cmake_version is too old: 3.25 or later is needed." >&2
  exit 1
fi

# ---- Build --------------------------------------------------------------------
step "Building dolmen-tweaks-cli (Release, $BUILD)"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDOLMEN_TWEAKS_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target dolmen-tweaks-cli -j "$JOBS"
CLI="$BUILD/app/cli/dolmen-tweaks-cli"

# ---- Run on a copy of the sample client ---------------------------------------
WORK="$(mktemp -d "${TMPDIR:-/tmp}/dolmen-demo.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
cp -R "$ROOT/tests/data/client" "$WORK/before"
cp -R "$ROOT/tests/data/client" "$WORK/client"

step "The tweaks"
"$CLI" --list

step "dolmen-tweaks-cli $WORK/client"
"$CLI" "$WORK/client"

# ---- What changed -------------------------------------------------------------
step "What changed (windows-1251 shown as UTF-8, CR LF as plain line ends)"
# A client file as UTF-8 text for the terminal; empty when it does not exist.
as_utf8() {
  if [[ -f "$1" ]]; then iconv -f WINDOWS-1251 -t UTF-8 "$1" | sed 's/\r$//'; fi
}
changed=0
while IFS= read -r rel; do
  before="$WORK/before/$rel"
  after="$WORK/client/$rel"
  if [[ -f "$before" && -f "$after" ]] && cmp -s "$before" "$after"; then continue; fi
  changed=$((changed + 1))
  mkdir -p "$(dirname "$WORK/utf8/a/$rel")" "$(dirname "$WORK/utf8/b/$rel")"
  as_utf8 "$before" >"$WORK/utf8/a/$rel"
  as_utf8 "$after" >"$WORK/utf8/b/$rel"
  diff -U1 --label "a/$rel" --label "b/$rel" "$WORK/utf8/a/$rel" "$WORK/utf8/b/$rel" >"$WORK/diff.txt" || true
  head -n "$MAX_DIFF_LINES" "$WORK/diff.txt"
  lines="$(wc -l <"$WORK/diff.txt")"
  if ((lines > MAX_DIFF_LINES)); then echo "... ($((lines - MAX_DIFF_LINES)) more lines)"; fi
  echo
done < <(cd "$WORK" && { (cd before && find . -type f); (cd client && find . -type f); } | sed 's|^\./||' | sort -u)

echo "$changed file(s) changed."
