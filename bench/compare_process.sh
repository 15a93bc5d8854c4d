#!/usr/bin/env bash
# Builds callvorel three times and times the whole programs side by side on a large and a small
# case: several repetitions, taking the builds in turn, median wall time of each. The builds:
#   scalar   the straightforward scalar form (CALLVOREL_SCALAR=ON), the reference;
#   autovec  the same source with the compiler's own vectoriser left on
#            (CALLVOREL_SCALAR_VECTORIZE=ON), to show what the compiler finds by itself;
#   fast     the lane forms with runtime dispatch, as users build it.
# Also checks that every build writes the same bytes (standard output, standard error, both files)
# and ends with the same status.
#
#   bench/compare_process.sh [build-root] [repetitions]
#
# build-root defaults to build-bench/ in the source tree; the builds go to build-root/scalar,
# build-root/autovec and build-root/fast.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
root=${1:-$source_dir/build-bench}
reps=${2:-7}
mkdir -p "$root"
root=$(cd "$root" && pwd)

build() {  # build <dir> <cmake options...>
  local dir=$1
  shift
  cmake -S "$source_dir" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCALLVOREL_TESTS=OFF \
    -DCALLVOREL_BENCH=OFF "$@" >/dev/null
  cmake --build "$dir" -j8 --target callvorel >/dev/null
}
build "$root/scalar" -DCALLVOREL_SCALAR=ON -DCALLVOREL_SCALAR_VECTORIZE=OFF
build "$root/autovec" -DCALLVOREL_SCALAR=ON -DCALLVOREL_SCALAR_VECTORIZE=ON
build "$root/fast" -DCALLVOREL_SCALAR=OFF
builds=(scalar autovec fast)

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
  local name=$1 input=$work/$1.in b
  printf '%b' "$2" >"$input"
  for b in "${builds[@]}"; do : >"$work/$name.$b.times"; done
  for ((i = 0; i < reps; i++)); do
    for b in "${builds[@]}"; do
      run "$root/$b/callvorel" "$input" "$work/$name.$b" >>"$work/$name.$b.times"
    done
  done
  local same=yes
  for b in autovec fast; do
    for f in stdout stderr callvorel.out callvorel.outS_j status; do
      cmp -s "$work/$name.scalar/$f" "$work/$name.$b/$f" || { same=no; echo "  $name: $b $f differs"; }
    done
  done
  local ts ta tf
  ts=$(median <"$work/$name.scalar.times")
  ta=$(median <"$work/$name.autovec.times")
  tf=$(median <"$work/$name.fast.times")
  awk -v n="$name" -v s="$ts" -v a="$ta" -v f="$tf" -v same="$same" -v r="$reps" 'BEGIN {
    printf "%-6s scalar %8.4f s   autovec %8.4f s   fast %8.4f s   scalar/fast %6.2f   autovec/fast %6.2f   (median of %d)   identical output: %s\n",
      n, s, a, f, s / f, a / f, r, same }'
  [ "$same" = yes ]
}

echo "builds: $root/scalar, $root/autovec, $root/fast"
status=0
compare_case big "1.0\n0\n(1.5,0.01)\n1\n9.0E4\n1000\n0\n(0,0)\n" || status=1
compare_case small "1.0\n0\n(1.5,0.01)\n1\n5\n3\n0\n(0,0)\n" || status=1
exit $status
