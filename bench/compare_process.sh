#!/usr/bin/env bash
# Builds callvorel three times and times the whole programs side by side on a large and a small
# case: several repetitions, taking the builds in turn; the median wall time of each, and the
# median and range of the round-by-round ratios to the fast build. The builds:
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
# spread: the median and the range of the numbers on standard input, as "M (LO - HI)".
spread() {
  local values
  values=$(sort -g)
  printf '%.2f (%.2f - %.2f)' "$(median <<<"$values")" "$(head -n1 <<<"$values")" \
    "$(tail -n1 <<<"$values")"
}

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
  # The ratios of each round, whose builds ran one right after the other: the machine's drift
  # between rounds falls out of them.
  local rs ra
  rs=$(paste "$work/$name.scalar.times" "$work/$name.fast.times" | awk '{ printf "%.6f\n", $1 / $2 }' | spread)
  ra=$(paste "$work/$name.autovec.times" "$work/$name.fast.times" | awk '{ printf "%.6f\n", $1 / $2 }' | spread)
  awk -v n="$name" -v s="$ts" -v a="$ta" -v f="$tf" -v rs="$rs" -v ra="$ra" -v same="$same" -v r="$reps" 'BEGIN {
    printf "%-6s scalar %8.4f s   autovec %8.4f s   fast %8.4f s   (median of %d)\n", n, s, a, f, r
    printf "       scalar/fast %s   autovec/fast %s   (round by round: median, range)   identical output: %s\n",
      rs, ra, same }'
  [ "$same" = yes ]
}

# run_piped <binary> <input file> <output dir>: as run, with standard output into a pipe to cat.
run_piped() {
  rm -rf "$3"
  mkdir -p "$3"
  local start end
  start=$EPOCHREALTIME
  (cd "$3" && { "$1" <"$2" 2>stderr || true; } | cat >stdout)
  end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}

median_time() {  # median_time <run|run_piped> <binary> <input text>: median wall time
  local input=$work/timed.in
  printf '%b' "$3" >"$input"
  for ((i = 0; i < reps; i++)); do "$1" "$2" "$input" "$work/timed"; done | median
}

# median_difference <run|run_piped> <binary> <input A> <input B>: the median of A's wall time less
# B's, the two run in turn round by round.
median_difference() {
  local a=$work/a.in b=$work/b.in ta tb
  printf '%b' "$3" >"$a"
  printf '%b' "$4" >"$b"
  for ((i = 0; i < reps; i++)); do
    ta=$("$1" "$2" "$a" "$work/timed")
    tb=$("$1" "$2" "$b" "$work/timed")
    awk -v a="$ta" -v b="$tb" 'BEGIN { printf "%.6f\n", a - b }'
  done | median
}

echo "builds: $root/scalar, $root/autovec, $root/fast"
status=0
big="1.0\n0\n(1.5,0.01)\n1\n9.0E4\n1000\n0\n(0,0)\n"
compare_case big "$big" || status=1
compare_case small "1.0\n0\n(1.5,0.01)\n1\n5\n3\n0\n(0,0)\n" || status=1

# What the rest costs in the fast build:
# - start-up: a C++ program that prints one line, built here with the same compiler;
# - the 1999 rows of the big case: a sphere so small that its series has a few terms, with
#   NANG = 1000 and with NANG = 2; the difference is the cost of writing the rows to their three
#   destinations, with standard output into a new file and into a pipe. Every console record is
#   one write(2), as it must go out at once.
printf '#include <iostream>\nint main() { std::cout << "hello" << std::endl; }\n' >"$work/hello.cpp"
c++ -O2 -o "$root/hello" "$work/hello.cpp"
hello=$(median_time run "$root/hello" "")
small=$(median_time run "$root/fast/callvorel" "1.0\n0\n(1.5,0.01)\n1\n5\n3\n0\n(0,0)\n")
awk -v h="$hello" -v s="$small" 'BEGIN {
  printf "start-up of a one-line C++ program %.4f s; small case %.4f s (%.2f times that)\n", h, s, s / h }'
tiny="1.0\n0\n(1.5,0.01)\n1\n0.1\n"
for how in run run_piped; do
  rows=$(median_difference $how "$root/fast/callvorel" "${tiny}1000\n0\n(0,0)\n" "${tiny}2\n0\n(0,0)\n")
  total=$(median_time $how "$root/fast/callvorel" "$big")
  where=$([ $how = run ] && echo "a file" || echo "a pipe")
  awk -v r="$rows" -v t="$total" -v w="$where" 'BEGIN {
    printf "the 1999 rows of the big case, standard output into %s: %.4f s of %.4f s (%.1f%%)\n",
      w, r, t, 100 * r / t }'
done
exit $status
