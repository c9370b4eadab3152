#!/bin/sh
# Installs the Debian packages the build and the tests need, when missing.
# As root it runs apt-get itself; otherwise it prints the line to run.
set -eu
pkgs="cmake make g++ gcc pkg-config libicu-dev libexpat1-dev googletest libgtest-dev libbenchmark-dev libfmt-dev clang libclang-rt-14-dev binutils gettext"
missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq $missing
else
  echo "missing packages; run: sudo apt-get install -y$missing" >&2
  exit 1
fi
