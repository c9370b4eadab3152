#!/bin/sh
# Runs every fuzzer of a fuzz build: first its seed corpus once, then
# fuzzing for SECONDS seconds, starting from the seeds and the inputs that
# earlier runs of this build kept. Prints one line of figures per fuzzer
# and fails at the first fuzzer that finds a fault; the input that broke
# it is left in fuzz/artifacts/.
#   sh fuzz/run.sh BUILD_DIR SECONDS
set -eu
build=$1
seconds=$2
src=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$src/artifacts"
flags="-timeout=20 -print_final_stats=1"
for fuzzer in "$build"/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=${fuzzer##*/fuzz_}
  seeds="$src/corpus/$name"
  kept="$build/fuzz/corpus/$name"
  log="$build/fuzz/$name.log"
  mkdir -p "$kept"
  dict=""
  [ -f "$src/$name.dict" ] && dict="-dict=$src/$name.dict"
  if ! "$fuzzer" $flags -runs=0 "$seeds" > "$log" 2>&1; then
    echo "fuzz_$name: the seed corpus fails; see $log" >&2
    tail -40 "$log" >&2
    exit 1
  fi
  if ! "$fuzzer" $flags $dict -max_total_time="$seconds" \
       -artifact_prefix="$src/artifacts/$name-" "$kept" "$seeds" > "$log" 2>&1; then
    echo "fuzz_$name: found a fault; see $log and $src/artifacts/" >&2
    tail -60 "$log" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | sed 's/cov: //')
  files=$(ls "$seeds" | wc -l)
  echo "fuzz_$name: ${runs:-?} executions in ${seconds} s, coverage ${cov:-?} edges, ${files} seeds"
done

