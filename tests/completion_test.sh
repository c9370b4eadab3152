#!/bin/sh
# Sources the bash completion of glot in bash and checks what it offers
# for a few command lines, with the built tool first in PATH.
# Usage: completion_test.sh TOOL_DIR COMPLETION_FILE
set -eu
tooldir=$(cd "$1" && pwd)
completion=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
if ! command -v bash > /dev/null; then
  echo "completion_test: no bash; skipped"
  exit 0
fi
tmp=$(mktemp -d /tmp/glot_completion_XXXXXX)
trap 'rm -rf "$tmp"' EXIT
: > "$tmp/app_de.xlf"
: > "$tmp/app_en.xlf"
cd "$tmp"

PATH=$tooldir:$PATH bash --norc --noprofile -s "$completion" <<'BASH'
set -u
source "$1"
failures=0

# Completes the words of a line, the last one being completed (a line
# ending in a space completes an empty word); prints the candidates, one a
# line, sorted.
offered() {
  local line=$1
  COMP_LINE=$line
  COMP_POINT=${#line}
  # Split as readline does, "=" being a word of its own.
  read -r -a COMP_WORDS <<< "${line//=/ = }"
  [ "${line: -1}" = " " ] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _glot glot "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

# The line's candidates must be exactly these words.
expect() {
  local line=$1 want got
  shift
  want=$(printf '%s\n' "$@" | sort)
  got=$(offered "$line")
  if [ "$got" != "$want" ]; then
    echo "for '$line': expected [$(echo $want)], got [$(echo $got)]" >&2
    failures=$((failures + 1))
  fi
}

# The line's candidates must include these words.
expect_some() {
  local line=$1 got word
  shift
  got=$(offered "$line")
  for word in "$@"; do
    if ! printf '%s\n' "$got" | grep -qx -- "$word"; then
      echo "for '$line': '$word' is not offered (got $(echo "$got" | wc -l) words)" >&2
      failures=$((failures + 1))
    fi
  done
}

expect "glot ch" check
expect "glot co" compile convert
expect_some "glot " show check format printf convert import export compile version selftest
expect "glot -" --help --version -V
expect "glot help fo" format
expect "glot check --" --against --raw --help
expect "glot format --enc" --encode= --encoding=
expect "glot printf --" --encode= --encoding= --max-units= --no-newline --tags --help
expect "glot printf -" --encode= --encoding= --max-units= --no-newline --tags -n --help
expect_some "glot convert --" --from= --to= --from-code= --to-code= --list --bom --no-bom --subst --drop
expect "glot format --encode=x" xml xml-attr
expect "glot printf --encode j" json
expect_some "glot format --encoding=UTF-16L" UTF-16LE
expect_some "glot convert -f ISO-8859-1" ISO-8859-1 ISO-8859-15
expect_some "glot convert -t shift_" Shift_JIS
expect_some "glot convert --to-code=utf-8" UTF-8
expect "glot check --against app_" app_de.xlf app_en.xlf
# The code pages are read from the tool once.
_glot_code_page_list="only-this"
expect "glot convert -t " only-this
expect "glot show app_d" app_de.xlf
exit "$failures"
BASH
echo "completion_test: commands, options, code pages and files complete"
