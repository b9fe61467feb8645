#!/usr/bin/env bash
# space benchmark: the time of one run of space beside one run of df -k on the
# same machine, output thrown away.
#
#   bench/space_vs_df.sh [BUILD_DIR]      (default: build/default)
#
# Builds space and the benchmark tools in BUILD_DIR (configured with the
# default preset when it does not exist yet); a BUILD_DIR of the static
# preset times the fully static space. The two run in alternating rounds;
# the figure is the median of the rounds' mean times (ROUNDS, default 20, of
# RUNS runs each, default 50). Targets: space / df -k at most 1.0 (default
# build), at most 0.8 (static preset). space's drive queries run in a child
# process, so the figure includes its fork.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
rounds=${ROUNDS:-20}
runs=${RUNS:-50}

if [[ ! -f $build/CMakeCache.txt ]]; then
  (cd "$root" && cmake --preset default >/dev/null)
  build=$root/build/default
fi
cmake --build "$build" --target space pty_bench >/dev/null
build=$(cd "$build" && pwd)

echo "space beside df -k ($build/space/space)"
"$build/bench/pty_bench" alternate "$rounds" "$runs" "$build/space/space" -- df -k
