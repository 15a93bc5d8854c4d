#!/usr/bin/env bash
# Times the whole program on the large case (m = (1.5, 0.01), x = 9.0E4, NANG = 1000) with each
# angular path forced by CALLVOREL_ANGULAR, the paths taken in turn run by run so that a change in
# the machine's load falls on all of them alike. For each path: the median wall time and its
# range; for each path after the first: the ratio of its time to the first path's time in the
# same round, median and range. The same for the processor time the program spent running (user
# and system, to the millisecond), which leaves out the time it waited for a core on a busy
# machine. Also checks that every path writes the same bytes (standard output, standard error,
# both files) and ends with the same status.
#
#   bench/compare_paths.sh [program] [repetitions] [path ...]
#
# program defaults to build/callvorel in the source tree, repetitions to 11, the paths to
# avx2 avx512.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$source_dir/build/callvorel}")
reps=${2:-11}
shift $(($# < 2 ? $# : 2))
paths=("$@")
[ ${#paths[@]} -gt 0 ] || paths=(avx2 avx512)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '1.0\n0\n(1.5,0.01)\n1\n9.0E4\n1000\n0\n(0,0)\n' >"$work/input"

# run <path> <output dir>: prints the wall time and the processor time in seconds.
run() {
  rm -rf "$2"
  mkdir -p "$2"
  local start end status cpu TIMEFORMAT='%3U %3S'
  start=$EPOCHREALTIME
  set +e
  cpu=$({ time (cd "$2" && CALLVOREL_ANGULAR=$1 "$program" <"$work/input" >stdout 2>stderr); } 2>&1)
  status=$?
  set -e
  end=$EPOCHREALTIME
  echo "$status" >"$2/status"
  awk -v a="$start" -v b="$end" -v c="$cpu" 'BEGIN { split(c, t, " "); printf "%.6f %.3f\n", b - a, t[1] + t[2] }'
}

# summary <file of numbers>: "median (min - max)".
summary() {
  sort -g "$1" | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.4f (%.4f - %.4f)", m, v[1], v[NR] }'
}

for p in "${paths[@]}"; do : >"$work/$p.times"; done
for ((i = 0; i < reps; i++)); do
  for p in "${paths[@]}"; do run "$p" "$work/$p" >>"$work/$p.times"; done
done

status=0
first=${paths[0]}
for p in "${paths[@]:1}"; do
  for f in stdout stderr callvorel.out callvorel.outS_j status; do
    cmp -s "$work/$first/$f" "$work/$p/$f" || { status=1; echo "$p: $f differs from $first"; }
  done
done

# report <column> <what>: the medians, ranges and ratios of one column of the times.
report() {
  local p
  echo "large case, $reps rounds, $2 in seconds, median (range):"
  for p in "${paths[@]}"; do
    awk -v c="$1" '{ print $c }' "$work/$p.times" >"$work/$p.col"
    printf '  %-8s %s s\n' "$p" "$(summary "$work/$p.col")"
  done
  for p in "${paths[@]:1}"; do
    paste "$work/$p.col" "$work/$first.col" | awk '{ printf "%.6f\n", $1 / $2 }' >"$work/$p.ratio"
    printf '  %s / %s, round by round: %s\n' "$p" "$first" "$(summary "$work/$p.ratio")"
  done
}
report 1 "wall time"
report 2 "processor time"
[ $status -eq 0 ] && echo "identical output on every path"
exit $status
