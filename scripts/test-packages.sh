#!/usr/bin/env bash
# Builds the packages with scripts/package.sh and checks them: the .deb's
# dependencies and files, its three programs' --version and --help run from
# the package, their man pages and bash completion; the zip's files and that
# its programs need no DLL of the toolchain. Under CI (CI=true, as root) the
# .deb is installed for real with apt-get and removed again; elsewhere it is
# unpacked into a throwaway root with dpkg -x. Called by scripts/test.sh; runs
# alone too.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
OUT=build-package/packages

step() { printf '\n==== %s ====\n' "$*"; }
fail() {
  echo "$*" >&2
  exit 1
}

# What to undo at the end: the installed package, the unpacked folders.
installed=""
temporary=()
cleanup() {
  if [[ -n $installed ]]; then DEBIAN_FRONTEND=noninteractive apt-get purge -y -q dolmen-tweaks >/dev/null; fi
  rm -rf "${temporary[@]}"
}
trap cleanup EXIT

"$ROOT/scripts/package.sh"

deb="$(echo "$OUT"/dolmen-tweaks_*.deb)"
zip="$(echo "$OUT"/DolmenTweaks-*-win64.zip)"
[[ -f $deb ]] || fail "no .deb in $OUT"
[[ -f $zip ]] || fail "no zip in $OUT"
version="$(dpkg-deb -f "$deb" Version)"
programs=(dolmen-tweaks dolmen-tweaks-cli ansixml)

# ---- The .deb's control data and files ----------------------------------------------
step "The .deb: dependencies and files"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for library in libc6 libstdc++6 libqt6widgets6; do
  [[ $depends =~ (^|, )"$library"( |,|$) ]] || fail "the .deb does not depend on $library (dpkg-shlibdeps)"
done
listing="$(dpkg-deb -c "$deb" | awk '{print $6}')"
for file in "${programs[@]/#/./usr/bin/}" "${programs[@]/#/./usr/share/man/man1/}" \
  ./usr/share/bash-completion/completions/{dolmen-tweaks-cli,ansixml} \
  ./usr/share/applications/dolmen-tweaks.desktop ./usr/share/icons/hicolor/256x256/apps/dolmen-tweaks.png; do
  [[ $file == */man1/* ]] && file+=.1.gz
  grep -qxF "$file" <<<"$listing" || fail "the .deb lacks $file"
done
echo "ok"

# ---- The .deb installed --------------------------------------------------------------
if [[ ${CI:-} == true && $(id -u) -eq 0 ]]; then
  step "The .deb installed with apt-get"
  installed=yes
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$ROOT/$deb" >/dev/null
  root=""
else
  step "The .deb unpacked into a throwaway root"
  root="$(mktemp -d "${TMPDIR:-/tmp}/dolmen-deb.XXXXXX")"
  temporary+=("$root")
  dpkg -x "$deb" "$root"
fi
for program in "${programs[@]}"; do
  # No display: --help and --version of the window must not need one.
  shown="$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/$program" --version)"
  [[ $shown == "$program (Dolmen Tweaks) $version" ]] || fail "$program --version: \"$shown\", not the package's $version"
  env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/$program" --help | grep -q "^usage: $program " ||
    fail "$program --help shows no usage line"
  zcat "$root/usr/share/man/man1/$program.1.gz" | grep -q '^\.SH SYNOPSIS' || fail "the man page of $program has no synopsis"
  echo "$shown"
done
for program in dolmen-tweaks-cli ansixml; do
  bash -c "source '$root/usr/share/bash-completion/completions/$program' && complete -p $program" >/dev/null ||
    fail "the bash completion of $program registers nothing"
done
echo "ok"

# ---- The zip ----------------------------------------------------------------------
step "The zip: its files, and no DLL of the toolchain"
folder="$(basename "$zip" .zip)"
unpacked="$(mktemp -d "${TMPDIR:-/tmp}/dolmen-zip.XXXXXX")"
temporary+=("$unpacked")
(cd "$unpacked" && cmake -E tar xf "$ROOT/$zip")
for file in DolmenTweaks.exe dolmen-tweaks-cli.exe ansixml.exe README.md; do
  [[ -f $unpacked/$folder/$file ]] || fail "the zip lacks $folder/$file"
done
for exe in "$unpacked/$folder"/*.exe; do
  if x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | grep -qiE '^(lib|mingw)'; then
    fail "$(basename "$exe") needs a DLL of the toolchain"
  fi
done
echo "ok"
