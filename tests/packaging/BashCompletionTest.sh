#!/usr/bin/env bash
# Checks a program's bash completion against the program itself: it offers
# exactly the commands and options that --help shows (for ansixml, each
# command's own options, as its usage line lists them), and for
# dolmen-tweaks-cli the tweak names that --list shows.
#
#   BashCompletionTest.sh PROGRAM COMPLETION-FILE
set -euo pipefail

program=$1
name=$(basename "$program")
compopt() { :; }  # only works inside a real completion
# shellcheck source=/dev/null
source "$2"
function=$(complete -p "$name" | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
[[ -n $function ]] || { echo "$2 registers no completion function for $name" >&2; exit 1; }

# What the completion offers for the typed words, the last one being completed.
offers() {
  COMP_WORDS=("$program" "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "$function"
  ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | sort -u
}

failures=0
# Compares two sorted word lists.
expect() {
  local what=$1 expected=$2 offered=$3
  if [[ $expected != "$offered" ]]; then
    echo "$what: offers [$(echo $offered)], expected [$(echo $expected)]" >&2
    failures=$((failures + 1))
  fi
}

help=$("$program" --help)
case $name in
  dolmen-tweaks-cli)
    expect "options" "$(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u)" "$(offers --)"
    names=$("$program" --list | cut -d ' ' -f 1 | sort -u)
    expect "--only" "$names" "$(offers --only '')"
    expect "--skip=" "$names" "$(offers --skip =)"
    first=$(head -n 1 <<<"$names")
    second=$(sed -n 2p <<<"$names")
    expect "--only with one name given" "$first,$second" "$(offers --only "$first,${second:0:${#second}-1}")"
    ;;
  ansixml)
    usage=$(grep -E "^(usage: |       )$name " <<<"$help" | sed -E "s/^(usage: |       )$name //")
    commands=$( (grep -oE '^[a-z][a-z-]*' <<<"$usage" || true; grep -E '^--' <<<"$usage" | grep -oE -- '--[a-z][a-z-]*') | sort -u)
    expect "commands" "$commands" "$(offers '')"
    while read -r command; do
      expect "options of $command" "$(grep -E "^$command( |$)" <<<"$usage" | grep -oE -- '--[a-z][a-z-]*' | sort -u)" \
        "$(offers "$command" -)"
    done < <(grep -oE '^[a-z][a-z-]*' <<<"$usage")
    ;;
  *)
    echo "no checks for $name" >&2
    exit 1
    ;;
esac
((failures == 0)) && echo "$name: the completion offers what the program shows"
exit $((failures > 0))
