# Reads Google Benchmark JSON output (one field a line, as the library
# writes it) and prints, tab-separated, program, name, CPU time in ns and
# the "ratio" counter (or -) of each result; when the runs are repeated,
# of their medians only. Names lose the run options the library appends.
BEGIN { scale["ns"] = 1; scale["us"] = 1e3; scale["ms"] = 1e6; scale["s"] = 1e9 }
/^    \{/ { name = ""; type = ""; agg = ""; cpu = 0; unit = "ns"; ratio = "-"; next }
/^    \}/ { rec[++n] = name "\t" type "\t" agg "\t" cpu * scale[unit] "\t" ratio; next }
{
  line = $0
  sub(/^[ \t]*"/, "", line)
  key = line; sub(/".*/, "", key)
  value = line; sub(/^[^"]*":[ \t]*/, "", value); sub(/,$/, "", value); gsub(/"/, "", value)
}
key == "name" { name = value }
key == "run_type" { type = value }
key == "aggregate_name" { agg = value; repeated = 1 }
key == "cpu_time" { cpu = value + 0 }
key == "time_unit" { unit = value }
key == "ratio" { ratio = value }
END {
  for (i = 1; i <= n; ++i) {
    split(rec[i], f, "\t")
    if (repeated ? f[3] != "median" : f[2] != "iteration") continue
    sub(/_median$/, "", f[1])
    # Drop the run options Google Benchmark appends ("/repeats:15").
    gsub(/\/(repeats|min_time|min_warmup_time|iterations|threads|real_time|manual_time|process_time)(:[^\/]*)?/, "", f[1])
    printf "%s\t%s\t%.6g\t%s\n", prog, f[1], f[4], f[5]
  }
}
