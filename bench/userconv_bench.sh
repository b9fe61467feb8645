#!/usr/bin/env bash
# userconv benchmark, each side by side with what it is measured against:
#   - the conversion of USERS of 1,000,000 and 5,000,000 records (794 MB and
#     3.97 GB) beside a durable copy of the same file (dd bs=1M conv=fsync);
#   - userconv --check of 1,000,000 records, clean (every stored length
#     within its field) and damaged (most lengths over it), beside
#     cat USERS >/dev/null;
# each on a tmpfs (/dev/shm) and on a disk folder (TMPDIR, else /var/tmp);
# then the peak resident memory at 1,000 and at 1,000,000 records.
#
#   bench/userconv_bench.sh [BUILD_DIR]      (default: build/default)
#
# The two sides take turns, ROUNDS times (default 11), each from a warm page
# cache; each figure is the median, with the spread (fastest to slowest
# round) beside it. Targets: conversion at most 1.05 times the copy, --check
# at most 1.10 times cat; peak memory at most 5 MiB and flat.
#
# SIZES="1000000 5000000" chooses the conversion sizes (the largest needs
# about 8 GB free in each place); PLACES="/dev/shm /var/tmp" the folders;
# CPUS=LIST runs both sides under taskset -c LIST. USERCONV=PROGRAM times
# another build of userconv in place of BUILD_DIR's.
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "$0")/common.sh" "$@"
rounds=${ROUNDS:-11}
sizes=${SIZES:-1000000 5000000}
places=${PLACES:-/dev/shm ${TMPDIR:-/var/tmp}}

bench_build userconv userconv_make_users userconv_peak_rss
userconv=$(realpath "${USERCONV:-$build/userconv/userconv}")
make_users=$build/bench/userconv_make_users
peak_rss_tool=$build/bench/userconv_peak_rss
pin=()
[[ -n ${CPUS:-} ]] && pin=(taskset -c "$CPUS")

# Runs a command once in folder dir and prints its wall time in nanoseconds.
time_once() {  # dir command...
  local dir=$1 start end; shift
  start=$(now_ns)
  if ! (cd "$dir" && "${pin[@]}" "$@" >/dev/null 2>&1); then
    echo "userconv_bench: $* failed in $dir" >&2
    exit 1
  fi
  end=$(now_ns)
  echo $((end - start))
}

# Median, fastest and slowest of the nanosecond figures in a file, in
# seconds: "median min max".
summary() {
  sort -n "$1" | awk '{ v[NR] = $1 } END { printf "%.4f %.4f %.4f", v[int((NR + 1) / 2)] / 1e9, v[1] / 1e9, v[NR] / 1e9 }'
}

# Prints one comparison line pair from two figure files.
report() {  # label ours_file theirs_file their_name target
  awk -v label="$1" -v ours="$(summary "$2")" -v theirs="$(summary "$3")" -v name="$4" \
      -v target="$5" 'BEGIN {
    split(ours, o, " "); split(theirs, t, " ")
    printf "    %-22s %8.4f s (%.4f-%.4f)   ratio %.3f (target <= %s)\n", label, o[1], o[2], o[3], o[1] / t[1], target
    printf "    %-22s %8.4f s (%.4f-%.4f)\n", name, t[1], t[2], t[3]
  }'
}

# The conversion beside the durable copy, in dir, for records records.
compare_conversion() {  # dir records
  local dir=$1 records=$2 i
  "$make_users" "$dir/USERS" "$records"
  cat "$dir/USERS" >/dev/null   # every run starts from the page cache
  : >"$work/conv.ns"
  : >"$work/dd.ns"
  for ((i = 0; i < rounds; i++)); do
    rm -f "$dir/USERSNEW"; sync
    time_once "$dir" "$userconv" >>"$work/conv.ns"
    if [[ $(stat -c %s "$dir/USERSNEW") -ne $((records * 797)) ]]; then
      echo "userconv_bench: USERSNEW has the wrong size" >&2
      exit 1
    fi
    rm -f "$dir/USERSNEW"; sync
    time_once "$dir" dd if=USERS of=COPY bs=1M conv=fsync >>"$work/dd.ns"
    rm -f "$dir/COPY"
  done
  echo "  $records records ($((records * 794 / 1000000)) MB), median of $rounds:"
  report "userconv" "$work/conv.ns" "$work/dd.ns" "dd conv=fsync" 1.05
}

# userconv --check beside cat, in dir, on a USERS of 1,000,000 records.
compare_check() {  # dir clean|damaged
  local dir=$1 kind=$2 i
  local clean=()
  [[ $kind == clean ]] && clean=(clean)
  "$make_users" "$dir/USERS" 1000000 "${clean[@]}"
  cat "$dir/USERS" >/dev/null
  : >"$work/check.ns"
  : >"$work/cat.ns"
  for ((i = 0; i < rounds; i++)); do
    # --check ends with 1 when it finds anything: that is no failure here.
    # shellcheck disable=SC2016 # the inner shell expands it
    time_once "$dir" sh -c '"$1" --check; [ $? -le 1 ]' sh "$userconv" >>"$work/check.ns"
    time_once "$dir" cat USERS >>"$work/cat.ns"
  done
  echo "  --check, 1000000 records, $kind, median of $rounds:"
  report "userconv --check" "$work/check.ns" "$work/cat.ns" "cat" 1.10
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

echo "userconv: $userconv${CPUS:+ (both sides on CPUs $CPUS)}"
for place in $places; do
  dir=$(mktemp -d "$place/vt_userconv_bench.XXXXXX")
  trap 'rm -rf "$work" "$dir"' EXIT
  echo "in $place ($(stat -f -c %T "$dir")):"
  for records in $sizes; do compare_conversion "$dir" "$records"; done
  compare_check "$dir" clean
  compare_check "$dir" damaged
  rm -rf "$dir"
done

"$make_users" "$work/USERS" 1000000
rss_large=$(peak_rss "$work")
mkdir -p "$work/small"
"$make_users" "$work/small/USERS" 1000
rss_small=$(peak_rss "$work/small")
echo "peak resident memory of userconv (target <= 5120 KiB, flat)"
printf "  %9s records %8d KiB\n  %9s records %8d KiB\n" 1,000 "$rss_small" 1,000,000 "$rss_large"
