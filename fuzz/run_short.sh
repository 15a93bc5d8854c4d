#!/usr/bin/env bash
# Builds the fuzz targets with clang++ and runs each on its seed corpus for a short fixed time,
# all in parallel. Exits non-zero when a target crashes, hangs or breaks one of its checks.
#   fuzz/run_short.sh [seconds per target, default 30]
set -euo pipefail

seconds="${1:-30}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(realpath -m "${FUZZ_BUILD_DIR:-$here/../build-fuzz}")"
targets=(free_form_read format_spec fields dialogue)

cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/$t/corpus"
  # New inputs go to a scratch corpus; the seed corpus stays as it is. The paths are absolute:
  # the dialogue target works in a directory of its own.
  (cd "$work/$t" && exec "$build/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
     -dict="$here/callvorel.dict" -artifact_prefix="$work/$t/" -print_final_stats=1 \
     "$work/$t/corpus" "$here/corpus/$t" >log 2>&1) &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then
    echo "fuzz $t: $(grep -E '^stat::number_of_executed_units' "$work/$t/log" | awk '{print $2}') runs, no finding"
  else
    failed=1
    echo "fuzz $t: FINDING"
    grep -aE 'fuzz check failed|ERROR|SUMMARY|Test unit written' "$work/$t/log" || tail -20 "$work/$t/log"
    mkdir -p "$here/../fuzz-findings/$t"
    cp "$work/$t"/crash-* "$work/$t"/timeout-* "$work/$t"/oom-* "$here/../fuzz-findings/$t/" 2>/dev/null || true
  fi
done
exit "$failed"
