# Joins the explicit pairs (first file) with the results (second file) and
# prints the table of ratios. Fields are tab-separated.
function human(ns) {
  if (ns >= 1e9) return sprintf("%.2f s", ns / 1e9)
  if (ns >= 1e6) return sprintf("%.2f ms", ns / 1e6)
  if (ns >= 1e3) return sprintf("%.2f us", ns / 1e3)
  return sprintf("%.1f ns", ns)
}
function ratio(x) { return x >= 0.1 ? sprintf("%.2f", x) : sprintf("%.2g", x) }
function row(op, ours, peer, tpeer) {
  printf "%-50s %-28s %11s %11s %7s\n", op, peer, human(ours), human(tpeer), ratio(ours / tpeer)
  rows++
}
FNR == NR { pair[++np] = $0; next }
{
  key = $1 SUBSEP $2
  t[key] = $3
  order[++nr] = key
  if ($4 != "-" && $4 > 0) counter[key] = $4
}
END {
  printf "%-50s %-28s %11s %11s %7s\n", "operation", "peer", "glot", "peer", "ratio"
  # X/glot beside every X/PEER of the same program.
  for (i = 1; i <= nr; ++i) {
    split(order[i], k, SUBSEP)
    if (k[2] !~ /\/glot$/) continue
    base = k[2]; sub(/\/glot$/, "", base)
    for (j = 1; j <= nr; ++j) {
      split(order[j], m, SUBSEP)
      if (m[1] != k[1] || m[2] == k[2] || index(m[2], base "/") != 1) continue
      peer = substr(m[2], length(base) + 2)
      if (peer ~ /\//) continue
      row(k[1] ": " base, t[order[i]], peer, t[order[j]])
    }
  }
  for (i = 1; i <= np; ++i) {
    split(pair[i], p, "\t")
    a = p[1] SUBSEP p[2]; b = p[1] SUBSEP p[3]
    if ((a in t) && (b in t) && t[b] > 0) row(p[1] ": " p[2], t[a], p[4], t[b])
  }
  # Pairs timed in turn by the benchmark itself: ratio = peer rate / ours.
  for (i = 1; i <= nr; ++i) {
    if (!(order[i] in counter)) continue
    split(order[i], k, SUBSEP)
    printf "%-50s %-28s %11s %11s %7s\n", k[1] ": " k[2], "(timed in turn)", "", "", ratio(1 / counter[order[i]])
    rows++
  }
  if (rows == 0) print "(no pairs found)"
}
