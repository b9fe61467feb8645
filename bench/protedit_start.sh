#!/usr/bin/env bash
# protedit benchmark: the time from start to the first screen on a terminal,
# beside a small C program that makes the same libtinfo calls and writes the
# same bytes, and the bytes of a 120-entry listing beside the fewest a
# terminal needs for it.
#
#   bench/protedit_start.sh [BUILD_DIR]      (default: build/default)
#
# The reference (bench/first_screen.c) calls setupterm, tigetnum and
# tigetstr for the capabilities protedit reads, tiparm for each of the 16
# colours, and writes protedit's first screen; it is linked as the build
# links protedit, so a BUILD_DIR of the static preset compares the two fully
# static. Both run on a fresh pseudo-terminal with TERM=xterm-256color
# (BENCH_TERM to change it), in alternating rounds; the figure is the median
# of the rounds' mean times (ROUNDS, default 20, of RUNS runs each, default
# 50). Targets: first screen at most 1.3x the reference (either build); the
# listing at most 1.04x its minimum.
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "$0")/common.sh" "$@"
rounds=${ROUNDS:-20}
runs=${RUNS:-50}
export TERM=${BENCH_TERM:-xterm-256color}

bench_build protedit pty_bench bench_first_screen
cd "$work"
echo "protedit start-up ($build/protedit/protedit, TERM=$TERM)"
"$build/bench/pty_bench" first-screen "$rounds" "$runs" "$build/protedit/protedit" \
  "$build/bench/bench_first_screen"

"$root/bench/make_protocol_list.sh" "$work/PROT_S.DAT" 120
echo "protedit list screen: 120 entries, keys s L Q"
"$build/bench/pty_bench" listing sLQ "$build/protedit/protedit"
