# Sourced by the scripts: installs the Debian packages that are missing.
#
#   source "$ROOT/scripts/lib/packages.sh"
#   ensure_packages cmake ninja-build g++

# Installs each named package that dpkg does not know as installed, with
# apt-get (through sudo when not root).
ensure_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  local sudo=""
  if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null 2>&1 || { echo "Missing ${missing[*]}, and no sudo to install them." >&2; return 1; }
    sudo="sudo"
  fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
}
