#!/usr/bin/env bash
# protedit benchmark: the time from start to the first screen on a terminal,
# beside a static program that writes the same bytes, and the bytes of a
# 120-entry listing beside the fewest a terminal needs for it.
#
#   bench/protedit_start.sh [BUILD_DIR]      (default: build/default)
#
# Builds protedit and the benchmark tools in BUILD_DIR (configured with the
# default preset when it does not exist yet); a BUILD_DIR of the static
# preset times the fully static protedit. Both programs run on a fresh
# pseudo-terminal with TERM=xterm-256color (BENCH_TERM to change it), in
# alternating rounds; the figure is the median of the rounds' mean times
# (ROUNDS, default 20, of RUNS runs each, default 50).
# Targets: first screen at most 1.8x the static program (default build),
# at most 1.3x (static preset); the listing at most 1.03x its minimum.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
rounds=${ROUNDS:-20}
runs=${RUNS:-50}
export TERM=${BENCH_TERM:-xterm-256color}

if [[ ! -f $build/CMakeCache.txt ]]; then
  (cd "$root" && cmake --preset default >/dev/null)
  build=$root/build/default
fi
cmake --build "$build" --target protedit pty_bench bench_write_bytes >/dev/null
build=$(cd "$build" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cd "$work"
echo "protedit start-up ($build/protedit/protedit, TERM=$TERM)"
"$build/bench/pty_bench" first-screen "$rounds" "$runs" "$build/protedit/protedit" \
  "$build/bench/bench_write_bytes"

"$root/bench/make_protocol_list.sh" "$work/PROT_S.DAT" 120
echo "protedit list screen: 120 entries, keys s L Q"
"$build/bench/pty_bench" listing sLQ "$build/protedit/protedit"
