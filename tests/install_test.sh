#!/bin/sh
# Installs a build into a temporary prefix, checks what lands there, and
# builds and runs the example programs against the installed package:
# once through pkg-config, once through find_package(glot). Works offline
# and uses none of the build's own compile flags.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR [CC [CXX]]
set -eu
build=$1
src=$2
cc=${3:-cc}
cxx=${4:-c++}
tmp=$(mktemp -d /tmp/glot_install_XXXXXX)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
catalog=$src/examples/catalog/demo_de.xlf

fail() { echo "install_test: $*" >&2; exit 1; }

# No flags of the surrounding build may leak into the client builds.
unset CFLAGS CXXFLAGS LDFLAGS CPPFLAGS PKG_CONFIG_PATH CMAKE_PREFIX_PATH

cmake --install "$build" --prefix "$prefix" > "$tmp/install.log" || fail "cmake --install failed"

pc=$(find "$prefix" -name glot.pc)
[ -n "$pc" ] || fail "no glot.pc installed"
libdir=$(dirname "$(dirname "$pc")")
for f in include/glot.h include/glot.hpp; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
for f in libglot.so libglot.so.1 libglot.so.1.0.0 libzed.so.1 cmake/glot/glotConfig.cmake \
         cmake/glot/glotConfigVersion.cmake cmake/glot/glotTargets.cmake; do
  [ -e "$libdir/$f" ] || fail "$libdir/$f is not installed"
done
[ -L "$libdir/libglot.so" ] && [ -L "$libdir/libglot.so.1" ] || fail "the SONAME links are missing"
if find "$prefix" -name zed_testctl.h | grep -q .; then fail "zed_testctl.h is installed"; fi
[ ! -e "$libdir/libzed.so" ] || fail "libzed.so is installed: nothing but libglot may link the platform layer"
if find "$prefix" -name '*.a' | grep -q .; then fail "a static archive is installed"; fi
if find "$prefix" -name 'zed.h' | grep -q .; then fail "zed.h is installed"; fi
if find "$prefix" -name '*internal*' | grep -q .; then fail "an internal archive is installed"; fi

# The tool runs from the prefix without help (its RPATH finds the library).
if [ -x "$build/tools/glot/glot" ]; then
  [ -f "$prefix/share/man/man1/glot.1" ] || fail "the man page is not installed"
  [ -f "$prefix/share/bash-completion/completions/glot" ] || fail "the bash completion is not installed"
  out=$(env -u LD_LIBRARY_PATH "$prefix/bin/glot" check "$catalog") || fail "installed glot: $out"
  [ "$out" = "$catalog: OK" ] || fail "installed glot printed: $out"
fi

expect() {  # program output-file: the example programs' known lines
  "$@" > "$tmp/out" || fail "$* failed"
  grep -q "In Posteingang warten 3 neue Nachrichten.\|In Inbox warten 3 neue Nachrichten." "$tmp/out" ||
    grep -q "&lt;draft&gt;" "$tmp/out" || { cat "$tmp/out" >&2; fail "$1 printed the wrong text"; }
}

# Consumers link libglot alone: the program needs libglot.so.1 and never
# libzed.so.1 itself.
needs_only_glot() {
  needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  echo "$needed" | grep -qx 'libglot.so.1' || fail "$1 does not need libglot.so.1"
  if echo "$needed" | grep -q 'libzed'; then fail "$1 links the platform layer: $needed"; fi
}

# 1. pkg-config: no -lzed, and only shared libraries, so --static gives
# the same flags (it is not supported; README says so).
export PKG_CONFIG_PATH="$libdir/pkgconfig"
[ "$(pkg-config --modversion glot)" = "1.0.0" ] || fail "pkg-config does not report 1.0.0"
case " $(pkg-config --libs --static glot) " in
  *zed*) fail "pkg-config names libzed: $(pkg-config --libs --static glot)" ;;
esac
[ "$(pkg-config --libs --static glot)" = "$(pkg-config --libs glot)" ] ||
  fail "pkg-config --static lists libraries that are not installed as archives"
# shellcheck disable=SC2046
"$cc" -std=c99 $(pkg-config --cflags glot) -o "$tmp/walk_pc" "$src/examples/walkthrough.c" \
  $(pkg-config --libs glot) || fail "building walkthrough.c through pkg-config failed"
# shellcheck disable=SC2046
"$cxx" -std=c++17 $(pkg-config --cflags glot) -o "$tmp/markup_pc" "$src/examples/markup.cpp" \
  $(pkg-config --libs glot) || fail "building markup.cpp through pkg-config failed"
# shellcheck disable=SC2046
"$cxx" -std=c++17 -Wall -Wextra -Werror -pedantic $(pkg-config --cflags glot) -o "$tmp/orders_pc" \
  "$src/examples/orders.cpp" $(pkg-config --libs glot) ||
  fail "building orders.cpp (glot.hpp) through pkg-config failed"
needs_only_glot "$tmp/walk_pc"
needs_only_glot "$tmp/markup_pc"
needs_only_glot "$tmp/orders_pc"
# The prefix is outside the loader's search path: the program finds the
# library through LD_LIBRARY_PATH ...
LD_LIBRARY_PATH=$libdir expect "$tmp/walk_pc" "$catalog"
LD_LIBRARY_PATH=$libdir expect "$tmp/markup_pc" "$catalog"
# ... or, as the README's linking line does, through the run path the
# link records, with nothing in the environment.
# shellcheck disable=SC2046
"$cc" -std=c99 $(pkg-config --cflags glot) -o "$tmp/walk_rpath" "$src/examples/walkthrough.c" \
  $(pkg-config --libs glot) -Wl,-rpath,"$(pkg-config --variable=libdir glot)" ||
  fail "building walkthrough.c with the run path failed"
needs_only_glot "$tmp/walk_rpath"
expect env -u LD_LIBRARY_PATH "$tmp/walk_rpath" "$catalog"
# Without either it does not start, which is why the README names both
# (unless the loader finds another libglot.so.1 on this machine).
if ! /sbin/ldconfig -p 2>/dev/null | grep -q 'libglot\.so\.1'; then
  if env -u LD_LIBRARY_PATH "$tmp/walk_pc" "$catalog" > "$tmp/out" 2>&1; then
    fail "a program without the run path started: the README's advice is not needed"
  fi
  grep -q "libglot.so.1: cannot open shared object file" "$tmp/out" ||
    { cat "$tmp/out" >&2; fail "a program without the run path failed for another reason"; }
fi
unset PKG_CONFIG_PATH

# 2. find_package(glot): glot::glot passes no platform layer on.
if grep 'INTERFACE_LINK_LIBRARIES' "$libdir/cmake/glot/glotTargets.cmake" | grep -q zed; then
  fail "glot::glot links consumers to libzed"
fi
cmake -S "$src/examples" -B "$tmp/fp" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" > "$tmp/fp.log" 2>&1 ||
  { cat "$tmp/fp.log" >&2; fail "configuring examples/ with find_package failed"; }
cmake --build "$tmp/fp" > "$tmp/fp-build.log" 2>&1 ||
  { cat "$tmp/fp-build.log" >&2; fail "building examples/ with find_package failed"; }
needs_only_glot "$tmp/fp/example_walkthrough"
needs_only_glot "$tmp/fp/example_markup"
# CMake records the library's directory in the run path of what it builds.
env -u LD_LIBRARY_PATH "$tmp/fp/example_walkthrough" "$catalog" > /dev/null ||
  fail "example_walkthrough built by CMake does not start on its own"
expect "$tmp/fp/example_walkthrough" "$catalog"
expect "$tmp/fp/example_markup" "$catalog"
# The C++ interface: the broken German message falls back to English.
"$tmp/fp/example_orders" "$src/examples/catalog/orders_en.xlf" "$src/examples/catalog/orders_de.xlf" \
  > "$tmp/out" 2> "$tmp/err" || fail "example_orders failed"
grep -q "Order A-17 holds 3 items.   (English)" "$tmp/out" && grep -q "Summe: 41.50 EUR" "$tmp/out" ||
  { cat "$tmp/out" "$tmp/err" >&2; fail "example_orders printed the wrong text"; }
LD_LIBRARY_PATH=$libdir "$tmp/orders_pc" "$src/examples/catalog/orders_en.xlf" \
  "$src/examples/catalog/orders_de.xlf" > "$tmp/out2" 2>/dev/null && cmp -s "$tmp/out" "$tmp/out2" ||
  fail "orders.cpp built through pkg-config printed something else"
# glot_compile_catalog of the installed package compiled the catalogs.
if [ -x "$build/tools/glot/glot" ]; then
  expect "$tmp/fp/example_walkthrough" "$tmp/fp/catalog/demo_de.gcat"
fi
echo "install_test: installed under a temporary prefix; examples (C, C++, glot.hpp) built and ran through pkg-config (with LD_LIBRARY_PATH and with a run path) and find_package"
