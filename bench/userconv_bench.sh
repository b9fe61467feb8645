#!/usr/bin/env bash
# userconv benchmark: the time to convert a 26 MB USERS (32767 records)
# against a durable copy of the same file (dd ... conv=fsync) and a plain cp,
# and the peak resident memory for 100,000 records beside that for 1,000.
#
#   bench/userconv_bench.sh [BUILD_DIR]      (default: build/default)
#
# Builds what it needs in BUILD_DIR (configured with the default preset when
# it does not exist yet). Each timing is the median of RUNS runs (default 7).
# Targets: time ratio to the durable copy <= 1.5; memory difference <= 1 MiB.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
runs=${RUNS:-7}

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake --preset default -S "$root" >/dev/null
  build=$root/build/default
fi
cmake --build "$build" --target userconv userconv_make_users userconv_peak_rss >/dev/null
build=$(cd "$build" && pwd)

userconv=$build/userconv/userconv
make_users=$build/bench/userconv_make_users
peak_rss_tool=$build/bench/userconv_peak_rss

work=$(mktemp -d "${TMPDIR:-/tmp}/userconv_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

now_ns() { date +%s%N; }

# Median of the numbers on standard input.
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Runs a command once in $work/time after removing its output file and
# prints its wall time in nanoseconds.
time_once() {
  local output=$1; shift
  local start end
  rm -f "$work/time/$output"
  sync
  start=$(now_ns)
  if ! (cd "$work/time" && "$@" >/dev/null 2>&1); then
    echo "userconv_bench: $* failed" >&2
    exit 1
  fi
  end=$(now_ns)
  echo $((end - start))
}

# Peak resident memory of userconv in dir, in KiB.
peak_rss() {
  local dir=$1 out
  if [[ -x /usr/bin/time ]]; then
    out=$(cd "$dir" && /usr/bin/time -v "$userconv" 2>&1 >/dev/null)
  else
    out=$(cd "$dir" && "$peak_rss_tool" "$userconv" 2>&1 >/dev/null)
  fi
  sed -n 's/.*Maximum resident set size (kbytes): *\([0-9]*\).*/\1/p' <<<"$out"
}

# Timing: 32767 records, about 26 MB.
mkdir -p "$work/time"
"$make_users" "$work/time/USERS" 32767
cat "$work/time/USERS" >/dev/null   # every run starts from the page cache

# The three commands take turns, so a change in the disk's pace during the
# benchmark weighs on all of them alike.
for ((i = 0; i < runs; i++)); do
  time_once USERSNEW "$userconv" >>"$work/conv.ns"
  if [[ $(stat -c %s "$work/time/USERSNEW") -ne $((32767 * 797)) ]]; then
    echo "userconv_bench: USERSNEW has the wrong size" >&2
    exit 1
  fi
  time_once COPY dd if=USERS of=COPY bs=1M conv=fsync >>"$work/dd.ns"
  time_once COPY cp USERS COPY >>"$work/cp.ns"
done
seconds() { median <"$1" | awk '{ printf "%.4f", $1 / 1e9 }'; }
t_conv=$(seconds "$work/conv.ns")
t_dd=$(seconds "$work/dd.ns")
t_cp=$(seconds "$work/cp.ns")

# Memory: 1,000 and 100,000 records.
mkdir -p "$work/small" "$work/large"
"$make_users" "$work/small/USERS" 1000
"$make_users" "$work/large/USERS" 100000
rss_small=$(peak_rss "$work/small")
rss_large=$(peak_rss "$work/large")

size=$(stat -c %s "$work/time/USERS")
awk -v conv="$t_conv" -v dd="$t_dd" -v cp="$t_cp" -v size="$size" -v runs="$runs" \
    -v small="$rss_small" -v large="$rss_large" 'BEGIN {
  printf "userconv benchmark: 32767 records, %d bytes of USERS, median of %d runs\n", size, runs
  printf "  %-36s %8.4f s\n", "userconv", conv
  printf "  %-36s %8.4f s   ratio %.2f  (target <= 1.5)\n", "dd if=USERS of=COPY bs=1M conv=fsync", dd, conv / dd
  printf "  %-36s %8.4f s   ratio %.2f\n", "cp USERS COPY", cp, conv / cp
  printf "peak resident memory of userconv\n"
  printf "  %-12s %8d KiB\n  %-12s %8d KiB\n", "1,000", small, "100,000", large
  printf "  difference %6d KiB  (target <= 1024 KiB)\n", large - small
}'
