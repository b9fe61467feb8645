#!/usr/bin/env bash
# userconv benchmark: the time to convert USERS of 32,767 records (26 MB) and
# of 1,000,000 records (794 MB) beside a durable copy of the same file
# (dd bs=1M conv=fsync), and the peak resident memory at 1,000 and at
# 1,000,000 records.
#
#   bench/userconv_bench.sh [BUILD_DIR]      (default: build/default)
#
# userconv and dd take turns, ROUNDS times (default 7; LARGE_ROUNDS,
# default 5, at 1,000,000 records), each starting from the page cache; each
# figure is the median, with the spread (fastest to slowest round) beside
# it. Targets: time ratio to the durable copy at most 1.15 at both sizes;
# peak memory at most 5 MiB and flat.
#
# USERCONV=PROGRAM times another build of userconv in place of BUILD_DIR's;
# OTHER=PROGRAM adds a second userconv to the turns (userconv, OTHER, dd),
# for instance a build with another record conversion, and gives the ratio
# of the two.
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "$0")/common.sh" "$@"
rounds=${ROUNDS:-7}
large_rounds=${LARGE_ROUNDS:-5}

bench_build userconv userconv_make_users userconv_peak_rss
userconv=$(realpath "${USERCONV:-$build/userconv/userconv}")
other=${OTHER:+$(realpath "$OTHER")}
make_users=$build/bench/userconv_make_users
peak_rss_tool=$build/bench/userconv_peak_rss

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

# Median, fastest and slowest of the nanosecond figures in a file, in
# seconds: "median min max".
summary() {
  sort -n "$1" | awk '{ v[NR] = $1 } END { printf "%.4f %.4f %.4f", v[int((NR + 1) / 2)] / 1e9, v[1] / 1e9, v[NR] / 1e9 }'
}

# One userconv run, timed into the file given, with USERSNEW's size checked.
time_userconv() {  # program records times_file
  time_once USERSNEW "$1" >>"$3"
  if [[ $(stat -c %s "$work/USERSNEW") -ne $(($2 * 797)) ]]; then
    echo "userconv_bench: USERSNEW has the wrong size" >&2
    exit 1
  fi
  rm -f "$work/USERSNEW"
}

# One size: userconv (and OTHER) and the durable copy take turns; prints the
# figures and leaves USERS in place.
compare() {  # records rounds
  local records=$1 n=$2 i
  "$make_users" "$work/USERS" "$records"
  cat "$work/USERS" >/dev/null   # every run starts from the page cache
  : >"$work/conv.ns"
  : >"$work/other.ns"
  : >"$work/dd.ns"
  for ((i = 0; i < n; i++)); do
    time_userconv "$userconv" "$records" "$work/conv.ns"
    if [[ -n $other ]]; then time_userconv "$other" "$records" "$work/other.ns"; fi
    time_once COPY dd if=USERS of=COPY bs=1M conv=fsync >>"$work/dd.ns"
    rm -f "$work/COPY"
  done
  local conv dd other_figures=""
  conv=$(summary "$work/conv.ns")
  dd=$(summary "$work/dd.ns")
  [[ -n $other ]] && other_figures=$(summary "$work/other.ns")
  awk -v r="$records" -v n="$n" -v size="$(stat -c %s "$work/USERS")" \
      -v conv="$conv" -v dd="$dd" -v other="$other_figures" 'BEGIN {
    split(conv, c, " "); split(dd, d, " ")
    printf "  %9d records (%4d MB), median of %d (fastest-slowest):\n", r, size / 1e6, n
    printf "    userconv       %8.4f s (%.4f-%.4f)   ratio to dd %.2f\n", c[1], c[2], c[3], c[1] / d[1]
    if (other != "") {
      split(other, o, " ")
      printf "    OTHER          %8.4f s (%.4f-%.4f)   ratio to dd %.2f   OTHER / userconv %.3f\n",
             o[1], o[2], o[3], o[1] / d[1], o[1] / c[1]
    }
    printf "    dd conv=fsync  %8.4f s (%.4f-%.4f)\n", d[1], d[2], d[3]
  }'
}

echo "userconv beside dd if=USERS of=COPY bs=1M conv=fsync (target ratio <= 1.15)"
echo "  userconv: $userconv"
[[ -n $other ]] && echo "  OTHER:    $other"
compare 32767 "$rounds"
compare 1000000 "$large_rounds"
rss_large=$(peak_rss "$work")
mkdir -p "$work/small"
"$make_users" "$work/small/USERS" 1000
rss_small=$(peak_rss "$work/small")
echo "peak resident memory of userconv (target <= 5120 KiB, flat)"
printf "  %9s records %8d KiB\n  %9s records %8d KiB\n" 1,000 "$rss_small" 1,000,000 "$rss_large"
