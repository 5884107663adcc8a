#!/bin/bash
# Resident memory by mapping, from copies of /proc/<pid>/smaps: one column per
# program, the median over that program's copies, in kB, largest first.
#
#   bench/smaps.sh <name>=<glob of smaps copies> [<name>=<glob> ...]
#
# Mappings of a file are named by the file's base name; [heap], [stack] and
# the like keep their names; anonymous mappings are summed as [anon].
# bench/startup.sh calls it with SMAPS=1.
set -euo pipefail

names=()
tmp=$(mktemp -d /tmp/tazuro-smaps.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
for arg in "$@"; do
  name=${arg%%=*}
  names+=("$name")
  n=0
  for f in ${arg#*=}; do
    [ -e "$f" ] || continue
    n=$((n + 1))
    # One line per mapping name: name rss_kb
    awk '
      /^[0-9a-f]+-[0-9a-f]+ / { name = ($6 == "" ? "[anon]" : $6); sub(/.*\//, "", name); next }
      /^Rss:/ { rss[name] += $2 }
      END { for (m in rss) print m, rss[m] }' "$f" >"$tmp/$name.$n"
  done
  [ "$n" -gt 0 ] || { echo "smaps.sh: no files for $name" >&2; exit 2; }
  # Median of each mapping over the copies (a copy without it counts 0).
  cat "$tmp/$name".* | awk '{print $1}' | sort -u | while read -r m; do
    for i in $(seq 1 "$n"); do awk -v m="$m" '$1==m{v=$2} END{print v+0}' "$tmp/$name.$i"; done |
      sort -n | awk -v m="$m" '{a[NR]=$1} END{printf "%s %d\n", m, (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'
  done >"$tmp/$name.median"
  for i in $(seq 1 "$n"); do awk '{s+=$2} END{print s}' "$tmp/$name.$i"; done | sort -n |
    awk '{a[NR]=$1} END{printf "%d\n", (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}' >"$tmp/$name.total"
done

printf "%-36s" "mapping (RSS, kB, median)"
for name in "${names[@]}"; do printf " %10s" "$name"; done
echo
cat "$tmp"/*.median | awk '{print $1}' | sort -u | while read -r m; do
  line=$(printf "%-36s" "$m")
  max=0
  for name in "${names[@]}"; do
    v=$(awk -v m="$m" '$1==m{print $2}' "$tmp/$name.median")
    v=${v:-0}
    [ "$v" -gt "$max" ] && max=$v
    line+=$(printf " %10s" "$v")
  done
  echo "$max $line"
done | sort -rn | awk '$1 >= 64 {sub(/^[0-9]+ /, ""); print}'
printf "%-36s" "(mappings under 64 kB not shown) total"
for name in "${names[@]}"; do printf " %10s" "$(cat "$tmp/$name.total")"; done
echo
