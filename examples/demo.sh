#!/bin/sh
# The demo: the glot tool and the example programs on the bundled English
# and German catalogs. Usage: demo.sh [BUILD_DIR]
set -eu
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
glot="$build/tools/glot/glot"
# Run next to the catalogs so that the commands shown stay short.
cd "$here/catalog"
en=demo_en.xlf
de=demo_de.xlf

# Output follows the locale's code set; a plain ASCII locale cannot show
# the German text, so the demo asks for UTF-8 then.
case "$(locale charmap 2>/dev/null || echo unknown)" in
  UTF-8|utf8) ;;
  *) export LC_ALL=C.UTF-8 ;;
esac

# The arguments as they must be typed: a word of plain characters as it
# is, any other in single quotes (a quote inside as '\''), so that a line
# of the transcript can be copied into a shell.
quoted() {
  line=
  for word in "$@"; do
    case $word in
      '' | *[!A-Za-z0-9_./:,=+@%-]*)
        word="'$(printf '%s' "$word" | sed "s/'/'\\\\''/g")'" ;;
    esac
    line="$line${line:+ }$word"
  done
  printf '%s' "$line"
}

# Prints "$ glot ARGS" and runs the tool with ARGS.
show() { printf '\n$ %s\n' "$(quoted "$@")"; shift; "$glot" "$@"; }

show glot show "$en"
show glot check --against "$en" "$de"
show glot show --explain "$de" 2

for cat in "$en" "$de"; do
  echo
  echo "== $cat"
  case $cat in
    *_de.xlf) who=Welt folder=Posteingang ;;
    *) who=World folder=Inbox ;;
  esac
  show glot format "$cat" 1 "$who"
  show glot format "$cat" 2 3 "$folder"
  show glot format "$cat" 3 hq/storage/vol1 87.5
  show glot format "$cat" 4 1136073600
  show glot format "$cat" 5 0x2a CN=admin,OU=dept,O=hq "disk full"
  show glot format "$cat" 7 B 3.14159 7
  show glot format "$cat" 8 951782400
done

echo
echo "== markup mode"
show glot format --tags "$en" 4 "2006-03-15'T10:20:30Z"
show glot format --tags --encode=xml "$de" 6 "Tom & Jerry <draft>" 0x1A2B
show glot printf --encode=json '{"item": "%N[1]%s[2]%O[3]"}' 'say "hi" \ bye'

echo
echo "== conversion"
printf '\n$ %s\n' "glot format --encoding=ISO-8859-1 demo_de.xlf 1 Jürgen | od -An -tx1"
"$glot" format --encoding=ISO-8859-1 "$de" 1 "Jürgen" | od -An -tx1
printf '\n$ %s\n' "printf 'Grüße' | glot convert -f UTF-8 -t ISO-8859-1 | glot convert -f latin1 -t UTF-8"
printf 'Gr\303\274\303\237e\n' | "$glot" convert -f UTF-8 -t ISO-8859-1 | "$glot" convert -f latin1 -t UTF-8
printf '\n$ %s\n' "printf 'cat\\224L' | glot convert -f shift_jis -t UTF-8"
printf 'cat\224L\n' | "$glot" convert -f shift_jis -t UTF-8

echo
echo "== compiled catalogs"
# The build compiles each catalog beside the example programs; glot compile
# makes the same file, which every command reads in place of the XLIFF.
compiled="$build/examples/catalog"
if [ ! -f "$compiled/demo_de.gcat" ]; then
  compiled=$(mktemp -d /tmp/glot_demo_XXXXXX)
  trap 'rm -rf "$compiled"' EXIT
  "$glot" compile -o "$compiled/demo_de.gcat" "$de"
fi
gcat="$compiled/demo_de.gcat"
printf '\n(the build ran: glot compile -o demo_de.gcat %s)\n' "$de"
printf '\n$ %s\n' "glot version demo_de.gcat"
"$glot" version "$gcat"
printf '\n$ %s\n' "glot check --against $en demo_de.gcat"
"$glot" check --against "$en" "$gcat" | sed "s|$gcat|demo_de.gcat|"
printf '\n$ %s\n' "glot format demo_de.gcat 2 3 Posteingang"
"$glot" format "$gcat" 2 3 Posteingang
printf '\n$ %s\n' "cmp <(glot show $de) <(glot show demo_de.gcat)"
"$glot" show "$de" > "${TMPDIR:-/tmp}/glot_demo_xlf.$$"
"$glot" show "$gcat" | cmp - "${TMPDIR:-/tmp}/glot_demo_xlf.$$" && echo "same catalog"
rm -f "${TMPDIR:-/tmp}/glot_demo_xlf.$$"

if [ -x "$build/examples/example_walkthrough" ]; then
  echo
  echo "== example programs"
  printf '\n$ %s\n' "example_walkthrough $en"
  "$build/examples/example_walkthrough" "$en"
  printf '\n$ %s\n' "example_walkthrough $de"
  "$build/examples/example_walkthrough" "$de"
  printf '\n$ %s\n' "example_markup $de"
  "$build/examples/example_markup" "$de"
  printf '\n$ %s\n' "example_walkthrough demo_de.gcat"
  "$build/examples/example_walkthrough" "$gcat"
fi
if [ -x "$build/examples/example_orders" ]; then
  # The C++ road (glot.hpp): German message 1 is broken on purpose and
  # message 3 missing, so both come out in English.
  printf '\n$ %s\n' "example_orders orders_en.xlf orders_de.xlf"
  "$build/examples/example_orders" "$here/catalog/orders_en.xlf" "$here/catalog/orders_de.xlf" 2>&1
fi
