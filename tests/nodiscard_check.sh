#!/bin/sh
# Compiles small programs against glot.hpp: each statement that drops the
# result of a load or a format must draw a warning naming nodiscard at its
# own line, so that -Werror refuses the program, and the same calls with
# their results used must compile under -Werror, in C++17 and C++20.
# Usage: nodiscard_check.sh CXX INCLUDE_DIR
set -eu
cxx=$1
include=$2
tmp=$(mktemp -d /tmp/glot_nodiscard_XXXXXX)
trap 'rm -rf "$tmp"' EXIT

fail() { echo "nodiscard_check: $*" >&2; exit 1; }

# Each dropped call, and the same call with its result used.
cat > "$tmp/cases" <<'CASES'
cat.load("orders_de.xlf");|{ glot::LoadStatus st = cat.load("orders_de.xlf"); (void)st; }
cat.load(path);|if (!cat.load(path)) return 1;
cat.load_raw(std::filesystem::path(path));|(void)cat.load_raw(std::filesystem::path(path));
glot::format("%d[1]", 1);|{ auto r = glot::format("%d[1]", 1); (void)r; }
glot::format_utf8("%s[1]", path);|if (!glot::format_utf8("%s[1]", path).ok()) return 1;
cat.format(1, 2);|(void)cat.format(1, 2);
cat.message(1);|(void)cat.message(1).value();
CASES

# A program whose body is field 1 or 2 of every case, one statement a
# line from line 7 on.
program() {
  printf '#include <filesystem>\n#include <string>\n#include "glot.hpp"\n'
  printf 'int main() {\n  glot::Catalog cat;\n  std::string path = "orders_de.xlf";\n'
  cut -d'|' -f"$1" "$tmp/cases"
  printf '  return 0;\n}\n'
}

build() {  # standard program flags...
  std=$1 source=$2
  shift 2
  "$cxx" -std="$std" -Wall -Wextra -fsyntax-only -I"$include" "$@" "$source" > "$tmp/log" 2>&1
}

program 1 > "$tmp/dropped.cpp"
program 2 > "$tmp/kept.cpp"
cases=$(wc -l < "$tmp/cases")
for std in c++17 c++20; do
  build "$std" "$tmp/dropped.cpp" || { cat "$tmp/log" >&2; fail "$std: the dropped calls do not compile"; }
  line=7
  while [ "$line" -lt $((7 + cases)) ]; do
    grep -q "dropped.cpp:$line:[0-9]*: warning: .*nodiscard" "$tmp/log" ||
      { cat "$tmp/log" >&2; fail "$std: no nodiscard warning for line $line: $(sed -n "${line}p" "$tmp/dropped.cpp")"; }
    line=$((line + 1))
  done
  if build "$std" "$tmp/dropped.cpp" -Werror; then fail "$std: -Werror lets a dropped result pass"; fi
  build "$std" "$tmp/kept.cpp" -Werror || { cat "$tmp/log" >&2; fail "$std: the used results do not compile"; }
done

# Under C++20 a char8_t path compiles too.
printf '#include "glot.hpp"\nint main() {\n  glot::Catalog cat;\n  return cat.load(u8"a.xlf").ok();\n}\n' \
  > "$tmp/u8.cpp"
build c++20 "$tmp/u8.cpp" -Werror || { cat "$tmp/log" >&2; fail "a char8_t path does not compile under C++20"; }
echo "nodiscard_check: each of $cases dropped results warns (an error under -Werror), in C++17 and C++20"
