#!/bin/sh
# The main job: runs the example programs from a build directory.
set -eu
build=${1:-build}
"$build/examples/example_lifecycle"
