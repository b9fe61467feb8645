#!/usr/bin/env bash
# space benchmark: the time of one run of space beside one run of df -k on the
# same machine, in one run of this script, output thrown away.
#
#   bench/space_vs_df.sh [BUILD_DIR]      (default: build/default)
#
# Builds space in BUILD_DIR (configured with the default preset when it does
# not exist yet). With hyperfine installed it compares the two with hyperfine;
# otherwise it times ROUNDS rounds (default 10) of RUNS runs (default 100) of
# each, alternating, and prints the mean time per run. Target: space takes no
# more time than df -k.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
runs=${RUNS:-100}
rounds=${ROUNDS:-10}

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake --preset default -S "$root" >/dev/null
  build=$root/build/default
fi
cmake --build "$build" --target space >/dev/null
space=$build/space/space

if command -v hyperfine >/dev/null; then
  hyperfine -N --warmup 20 --runs $((runs * rounds)) "$space" "df -k"
  exit 0
fi

now_ns() { date +%s%N; }

# Runs the command $runs times; prints the elapsed nanoseconds.
batch_ns() {
  local i start end
  start=$(now_ns)
  for ((i = 0; i < runs; i++)); do "$@" >/dev/null 2>&1 || true; done
  end=$(now_ns)
  echo $((end - start))
}

# Warm both up (page cache, dynamic loader) before measuring.
for ((i = 0; i < 20; i++)); do "$space" >/dev/null; df -k >/dev/null 2>&1 || true; done

space_ns=0
df_ns=0
for ((r = 0; r < rounds; r++)); do
  space_ns=$((space_ns + $(batch_ns "$space")))
  df_ns=$((df_ns + $(batch_ns df -k)))
done

total=$((runs * rounds))
awk -v s="$space_ns" -v d="$df_ns" -v n="$total" 'BEGIN {
  printf "space:  %8.3f ms per run (%d runs)\n", s / n / 1e6, n
  printf "df -k:  %8.3f ms per run (%d runs)\n", d / n / 1e6, n
  printf "ratio space / df -k: %.2f (target <= 1.00)\n", s / d
}'
