#!/usr/bin/env bash
# space benchmark: the time of one run of space beside one run of df -k on the
# same machine, output thrown away.
#
#   bench/space_vs_df.sh [BUILD_DIR]      (default: build/default)
#
# A BUILD_DIR of the static preset times the fully static space. The two run
# in alternating rounds; the figure is the median of the rounds' mean times
# (ROUNDS, default 20, of RUNS runs each, default 50). Targets: space / df -k
# at most 1.0 (default build), at most 0.8 (static preset). space queries
# drives on local file systems itself and starts its child only for one that
# may stall (FUSE, network, a type it does not know), so on a host whose
# drives are all local the figure includes no fork.
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "$0")/common.sh" "$@"
rounds=${ROUNDS:-20}
runs=${RUNS:-50}

bench_build space pty_bench
echo "space beside df -k ($build/space/space)"
"$build/bench/pty_bench" alternate "$rounds" "$runs" "$build/space/space" -- df -k
