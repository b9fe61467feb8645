#!/usr/bin/env bash
# userconv benchmark: the time to convert USERS of 32,767 records (26 MB) and
# of 1,000,000 records (794 MB) beside a durable copy of the same file
# (dd bs=1M conv=fsync), and the peak resident memory at 1,000 and at
# 1,000,000 records.
#
#   bench/userconv_bench.sh [BUILD_DIR]      (default: build/default)
#
# Builds what it needs in BUILD_DIR (configured with the default preset when
# it does not exist yet). userconv and dd take turns, ROUNDS times (default
# 7; LARGE_ROUNDS, default 5, at 1,000,000 records), each starting from the
# page cache; each figure is the median. Targets: time ratio to the durable
# copy at most 1.15 at both sizes; peak memory at most 5 MiB and flat.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
rounds=${ROUNDS:-7}
large_rounds=${LARGE_ROUNDS:-5}

if [[ ! -f $build/CMakeCache.txt ]]; then
  (cd "$root" && cmake --preset default >/dev/null)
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

# Runs a command once in $work after removing its output file and prints
# its wall time in nanoseconds.
time_once() {
  local output=$1; shift
  local start end
  rm -f "$work/$output"
  sync
  start=$(now_ns)
  if ! (cd "$work" && "$@" >/dev/null 2>&1); then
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

# One size: userconv and the durable copy take turns; prints a line of
# figures and leaves USERS in place.
compare() {  # records rounds
  local records=$1 n=$2 i
  "$make_users" "$work/USERS" "$records"
  cat "$work/USERS" >/dev/null   # every run starts from the page cache
  : >"$work/conv.ns"
  : >"$work/dd.ns"
  for ((i = 0; i < n; i++)); do
    time_once USERSNEW "$userconv" >>"$work/conv.ns"
    if [[ $(stat -c %s "$work/USERSNEW") -ne $((records * 797)) ]]; then
      echo "userconv_bench: USERSNEW has the wrong size" >&2
      exit 1
    fi
    rm -f "$work/USERSNEW"
    time_once COPY dd if=USERS of=COPY bs=1M conv=fsync >>"$work/dd.ns"
    rm -f "$work/COPY"
  done
  local t_conv t_dd
  t_conv=$(median <"$work/conv.ns")
  t_dd=$(median <"$work/dd.ns")
  awk -v r="$records" -v c="$t_conv" -v d="$t_dd" -v n="$n" -v size="$(stat -c %s "$work/USERS")" 'BEGIN {
    printf "  %9d records (%4d MB): userconv %8.4f s   dd conv=fsync %8.4f s   ratio %.2f  (median of %d)\n",
           r, size / 1e6, c / 1e9, d / 1e9, c / d, n
  }'
}

echo "userconv beside dd if=USERS of=COPY bs=1M conv=fsync (target ratio <= 1.15)"
compare 32767 "$rounds"
compare 1000000 "$large_rounds"
rss_large=$(peak_rss "$work")
mkdir -p "$work/small"
"$make_users" "$work/small/USERS" 1000
rss_small=$(peak_rss "$work/small")
echo "peak resident memory of userconv (target <= 5120 KiB, flat)"
printf "  %9s records %8d KiB\n  %9s records %8d KiB\n" 1,000 "$rss_small" 1,000,000 "$rss_large"
