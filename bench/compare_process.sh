#!/usr/bin/env bash
# Builds callvorel twice, with the scalar angular work only (CALLVOREL_SCALAR=ON) and with the lane
# forms, and times both whole programs side by side on a large and a small case: several
# repetitions, alternating the two builds, median wall time of each. Also checks that both builds
# write the same bytes (standard output, standard error, both files) and end with the same status.
#
#   bench/compare_process.sh [build-root] [repetitions]
#
# build-root defaults to build-bench/ in the source tree; the builds go to build-root/scalar and
# build-root/fast.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
root=${1:-$source_dir/build-bench}
reps=${2:-7}
mkdir -p "$root"
root=$(cd "$root" && pwd)

build() {  # build <dir> <scalar ON|OFF>
  cmake -S "$source_dir" -B "$1" -DCMAKE_BUILD_TYPE=Release -DCALLVOREL_SCALAR="$2" \
    -DCALLVOREL_TESTS=OFF -DCALLVOREL_BENCH=OFF >/dev/null
  cmake --build "$1" -j8 --target callvorel >/dev/null
}
build "$root/scalar" ON
build "$root/fast" OFF

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run <binary> <input file> <output dir>: prints the wall time in seconds.
run() {
  rm -rf "$3"
  mkdir -p "$3"
  local start end status
  start=$EPOCHREALTIME
  set +e
  (cd "$3" && "$1" <"$2" >stdout 2>stderr)
  status=$?
  set -e
  end=$EPOCHREALTIME
  echo "$status" >"$3/status"
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

compare_case() {  # compare_case <name> <input text>
  local name=$1 input=$work/$1.in
  printf '%b' "$2" >"$input"
  : >"$work/$name.scalar.times"
  : >"$work/$name.fast.times"
  for ((i = 0; i < reps; i++)); do
    run "$root/scalar/callvorel" "$input" "$work/$name.scalar" >>"$work/$name.scalar.times"
    run "$root/fast/callvorel" "$input" "$work/$name.fast" >>"$work/$name.fast.times"
  done
  local same=yes
  for f in stdout stderr callvorel.out callvorel.outS_j status; do
    cmp -s "$work/$name.scalar/$f" "$work/$name.fast/$f" || { same=no; echo "  $name: $f differs"; }
  done
  local ts tf
  ts=$(median <"$work/$name.scalar.times")
  tf=$(median <"$work/$name.fast.times")
  awk -v n="$name" -v s="$ts" -v f="$tf" -v same="$same" -v r="$reps" \
    'BEGIN { printf "%-6s scalar %8.4f s   fast %8.4f s   ratio %6.2f   (median of %d)   identical output: %s\n", n, s, f, s / f, r, same }'
  [ "$same" = yes ]
}

echo "builds: $root/scalar (CALLVOREL_SCALAR=ON), $root/fast"
status=0
compare_case big "1.0\n0\n(1.5,0.01)\n1\n9.0E4\n1000\n0\n(0,0)\n" || status=1
compare_case small "1.0\n0\n(1.5,0.01)\n1\n5\n3\n0\n(0,0)\n" || status=1
exit $status
