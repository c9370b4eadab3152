#!/bin/sh
# Compares the dynamic symbols a library defines with the expected list;
# the version nodes of its version script (GLOT_1, ZED_1) are left out.
# Usage: check_symbols.sh LIBRARY EXPECTED_LIST
set -eu
lib=$1
expected=$2
actual=$(nm -D --defined-only "$lib" | awk '{print $3}' | sed 's/@.*//' \
         | grep -v '^[A-Z]*_[0-9]*$' | LC_ALL=C sort -u)
wanted=$(grep -v '^#' "$expected" | grep -v '^$' | LC_ALL=C sort -u)
if [ "$actual" != "$wanted" ]; then
  echo "exported symbols differ from $expected (< expected, > exported):"
  printf '%s\n' "$wanted" > /tmp/glot_symbols_wanted.$$
  printf '%s\n' "$actual" > /tmp/glot_symbols_actual.$$
  diff /tmp/glot_symbols_wanted.$$ /tmp/glot_symbols_actual.$$ || true
  rm -f /tmp/glot_symbols_wanted.$$ /tmp/glot_symbols_actual.$$
  exit 1
fi
echo "exported symbols match ($(printf '%s\n' "$actual" | wc -l) symbols)"
