#!/bin/sh
# Runs every benchmark program of a build and prints one table: each of
# our operations beside the peer measured in the same run, with the ratio
# of the two times (ours / peer: below 1 is faster than the peer).
# Usage: bench/run.sh [BUILD_DIR]   (extra Google Benchmark flags in BENCH_ARGS)
#
# Pairs are found three ways:
#  - names "X/glot" and "X/PEER" (same X): every such peer;
#  - a "ratio" counter, a pair timed in turn by the benchmark itself
#    (read as the peer's rate over ours, and shown inverted);
#  - the list below, for names that follow neither rule.
# Times are CPU times, medians of the repetitions. Lines a program prints
# as "summary: TEXT" follow the table.
set -eu
build=${1:-build-bench}
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d /tmp/glot_bench_XXXXXX)
trap 'rm -rf "$tmp"' EXIT

# program <TAB> our benchmark <TAB> the peer's benchmark <TAB> the peer
pairs=$tmp/pairs
cat > "$pairs" <<'PAIRS'
fmt_number_bench	BM_formatInteger32	BM_printfInteger32	snprintf + widening
fmt_number_bench	BM_formatInteger64	BM_printfInteger64	snprintf + widening
fmt_number_bench	BM_formatHex64	BM_printfHex64	snprintf + widening
fmt_number_bench	BM_formatDouble	BM_printfDouble	snprintf + widening
fmt_number_bench	BM_formatDoubleLong	BM_printfDoubleLong	snprintf + widening
fmt_number_bench	BM_formatUCS2Str	BM_printfString	snprintf + widening
fmt_number_bench	BM_formatUTF8Str	BM_convertUTF8Only	the UTF-8 conversion alone
fmt_datetime_bench	BM_FormatDateTime_Seconds2006	BM_Peer_GmtimeSnprintf2006	gmtime_r + snprintf
fmt_datetime_bench	BM_FormatDateTime_LargestYear	BM_Peer_YearByYear_LargestYear	a year-by-year walk
fmt_dn_bench	BM_FormatDN_Dotted/3	BM_Peer_UCS2Copy/3	a plain copy
fmt_dn_bench	BM_FormatDN_Dotted/48	BM_Peer_UCS2Copy/48	a plain copy
fmt_dn_bench	BM_FormatDN_Dotted/4800	BM_Peer_UCS2Copy/4800	a plain copy
fmt_dn_bench	BM_FormatDN_Slashed/48	BM_Peer_UCS2Copy/48	a plain copy
loader_bench	BM_LoadAndFree	BM_ExpatBarePass	one bare Expat pass
format_bench	BM_GTFormatString_TwoArgs	BM_swprintf_TwoArgs	positional swprintf
format_bench	BM_GTFormatString_FiveArgs	BM_swprintf_FiveArgs	positional swprintf
zed_bench	BM_ZedMallocFree/64	BM_MallocFree/64	malloc + free
zed_bench	BM_ZedMallocFree/512	BM_MallocFree/512	malloc + free
zed_bench	BM_ZedMallocFree8Threads/64	BM_MallocFree8Threads/64	malloc + free, 8 threads
PAIRS

found=0
for prog in "$build"/bench/*_bench; do
  [ -x "$prog" ] || continue
  found=1
  name=$(basename "$prog")
  echo "running $name ..." >&2
  # shellcheck disable=SC2086
  "$prog" --benchmark_out="$tmp/$name.json" --benchmark_out_format=json \
    --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_enable_random_interleaving=true ${BENCH_ARGS:-} > "$tmp/$name.log" 2>&1 ||
    { cat "$tmp/$name.log" >&2; echo "bench: $name failed" >&2; exit 1; }
done
[ "$found" = 1 ] || { echo "bench: no benchmark programs in $build/bench" >&2; exit 1; }

# One line per result: program <TAB> name <TAB> cpu ns <TAB> ratio counter.
for json in "$tmp"/*.json; do
  awk -v prog="$(basename "$json" .json)" -f "$here/results.awk" "$json"
done | LC_ALL=C sort -t "$(printf '\t')" -k1,1 -k2,2 > "$tmp/results"

awk -F '\t' -f "$here/table.awk" "$pairs" "$tmp/results"
# Lines a program prints as "summary: TEXT" (figures beside the times).
if grep -qh '^summary: ' "$tmp"/*.log; then
  echo
  grep -h '^summary: ' "$tmp"/*.log | sed 's/^summary: //'
fi
echo
echo "Machine: $(uname -srm); $(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | sed 's/.*: //'), $(nproc) cores"
