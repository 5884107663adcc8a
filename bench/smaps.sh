#!/bin/bash
# Resident memory by mapping, from copies of /proc/<pid>/smaps: one column per
# program, the median over that program's copies, in kB, largest first.
#
#   bench/smaps.sh <name>=<glob of smaps copies> [<name>=<glob> ...]
#
# Mappings of a file are named by the file's base name; [heap], [stack] and
# the like keep their names; anonymous mappings are summed as [anon]. The last
# lines give the total and, for each program, what it maps that the first
# program named "floor" does not (libraries and files) together.
# bench/startup.sh calls it with SMAPS=1.
set -euo pipefail

args=()
for arg in "$@"; do
  name=${arg%%=*}
  args+=("prog=$name")
  n=0
  for f in ${arg#*=}; do
    [ -e "$f" ] && args+=("$f") && n=$((n + 1))
  done
  [ "$n" -gt 0 ] || { echo "smaps.sh: no files for $name" >&2; exit 2; }
done

awk '
  function median(p, m,    i, j, n, v, a) {
    n = copies[p]
    for (i = 1; i <= n; i++) {
      v = ((p, i, m) in rss) ? rss[p, i, m] : 0
      for (j = i - 1; j >= 1 && a[j] > v; j--) a[j + 1] = a[j]
      a[j + 1] = v
    }
    return (n % 2) ? a[(n + 1) / 2] : int((a[n / 2] + a[n / 2 + 1]) / 2)
  }
  FNR == 1 { if (!(prog in copies)) order[++programs] = prog; copy = ++copies[prog] }
  /^[0-9a-f]+-[0-9a-f]+ / {
    name = ($6 == "") ? "[anon]" : $6
    sub(/.*\//, "", name)
    names[name] = 1
    next
  }
  /^Rss:/ { rss[prog, copy, name] += $2; total[prog, copy] += $2 }
  END {
    header = sprintf("%-36s", "mapping (RSS, kB, median)")
    for (k = 1; k <= programs; k++) header = header sprintf(" %10s", order[k])
    print header
    for (m in names) {
      line = sprintf("%-36s", m); max = 0
      for (k = 1; k <= programs; k++) {
        v = median(order[k], m); med[order[k], m] = v
        if (v > max) max = v
        line = line sprintf(" %10d", v)
      }
      if (max >= 64) print max "\t" line | "sort -rn | cut -f2-"
    }
    close("sort -rn | cut -f2-")
    line = sprintf("%-36s", "total (all mappings)")
    for (k = 1; k <= programs; k++) {
      p = order[k]
      for (i = 1; i <= copies[p]; i++) rss[p, i, "\ttotal"] = total[p, i]
      line = line sprintf(" %10d", median(p, "\ttotal"))
    }
    print line
    if (("floor", 1) in total) {
      line = sprintf("%-36s", "files the floor does not map")
      for (k = 1; k <= programs; k++) {
        s = 0
        for (m in names)
          if (m !~ /^\[/ && med["floor", m] == 0) s += med[order[k], m]
        line = line sprintf(" %10d", s)
      }
      print line
    }
    print "(mappings under 64 kB in every program are not listed)"
  }' "${args[@]}"
