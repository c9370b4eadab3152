#!/bin/sh
# Runs the demo, then each "$ glot ..." line of its transcript that is a
# plain command (no pipe, no process substitution) as a shell reads it,
# next to copies of the catalogs with the built tool first in PATH: each
# must print what the transcript shows after it. So a line copied from
# the demo works, quoting included.
# Usage: demo_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
tmp=$(mktemp -d /tmp/glot_demo_test_XXXXXX)
trap 'rm -rf "$tmp"' EXIT
export LC_ALL=C.UTF-8

fail() { echo "demo_test: $*" >&2; exit 1; }

sh "$src/examples/demo.sh" "$build" > "$tmp/transcript" 2>&1 || {
  cat "$tmp/transcript" >&2
  fail "the demo failed"
}
mkdir "$tmp/here"
cp "$src"/examples/catalog/*.xlf "$tmp/here/"
"$build/tools/glot/glot" compile -o "$tmp/here/demo_de.gcat" "$tmp/here/demo_de.xlf"

# Splits the transcript: each plain glot command into cmd.N, the lines
# after it up to the next empty line into want.N.
n=0
state=out
while IFS= read -r line; do
  case $state:$line in
    *:'$ glot '*)
      case $line in
        *' | '* | *'<('*) state=skip; continue ;;
      esac
      n=$((n + 1))
      printf '%s\n' "${line#\$ }" > "$tmp/cmd.$n"
      : > "$tmp/want.$n"
      state=in ;;
    in:) state=out ;;
    in:*) printf '%s\n' "$line" >> "$tmp/want.$n" ;;
    *:) state=out ;;
  esac
done < "$tmp/transcript"
[ "$n" -gt 20 ] || fail "only $n commands found in the transcript"

i=1
while [ "$i" -le "$n" ]; do
  cmd=$(cat "$tmp/cmd.$i")
  (cd "$tmp/here" && PATH="$build/tools/glot:$PATH" sh -c "$cmd") > "$tmp/got.$i" 2>&1 ||
    true  # a failing command shows its failure in the transcript too
  if ! cmp -s "$tmp/want.$i" "$tmp/got.$i"; then
    echo "demo_test: '$cmd' printed:" >&2
    cat "$tmp/got.$i" >&2
    echo "demo_test: the transcript shows:" >&2
    cat "$tmp/want.$i" >&2
    exit 1
  fi
  i=$((i + 1))
done
echo "demo_test: $n commands of the transcript run as copied"
