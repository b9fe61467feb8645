#!/usr/bin/env bash
# protedit on hostile input: how fast and in how little memory it refuses
#   - --import of a 600 KB document holding one key 300,000 dotted parts deep,
#   - --import of a 1,000,000-entry document (about 65 MB),
#   - --export and --check of a 1 GB sparse list (about 10 million entries).
#
#   bench/protedit_limits.sh [BUILD_DIR]      (default: build/default)
#
# Each refusal runs ROUNDS times (default 5); the figures are the median wall
# time and the largest peak resident memory, with the exit status (1 for the
# documents, 203 for the list). Targets: each under 1 s and under 64 MB.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
rounds=${ROUNDS:-5}

if [[ ! -f $build/CMakeCache.txt ]]; then
  (cd "$root" && cmake --preset default >/dev/null)
  build=$root/build/default
fi
cmake --build "$build" --target protedit userconv_peak_rss >/dev/null
build=$(cd "$build" && pwd)
protedit=$build/protedit/protedit
peak_rss_tool=$build/bench/userconv_peak_rss

work=$(mktemp -d "${TMPDIR:-/tmp}/protedit_limits.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The documents and the list.
awk 'BEGIN { s = ""; for (i = 0; i < 300000; i++) s = s "a."; print s "a = 1" }' >deep.toml
awk 'BEGIN { for (i = 0; i < 1000000; i++)
  printf "[[protocol]]\nletter = \"Z\"\ndescription = \"DSZ\"\nprogram = \"DSZ.COM\"\ncommand = \" sz %%3\"\n" }' \
  >huge.toml
printf '' >PROT_S.DAT
truncate -s 1G PROT_D.DAT

# Runs protedit with the arguments ROUNDS times; prints the median time in
# ms, the peak memory in KiB and the exit status.
measure() {
  local times=() peak=0 status=0 start end rss
  for ((i = 0; i < rounds; i++)); do
    start=$(now_ns)
    status=0
    "$peak_rss_tool" "$protedit" "$@" >/dev/null 2>rss.txt || status=$?
    end=$(now_ns)
    times+=($(((end - start) / 1000000)))
    rss=$(awk -F': ' '/Maximum resident/ { print $2 }' rss.txt)
    ((rss > peak)) && peak=$rss
  done
  echo "$(printf '%s\n' "${times[@]}" | median) $peak $status"
}

printf '%-34s %8s %12s %6s\n' "refusal" "time ms" "peak KiB" "status"
fail=0
report() {
  local name=$1 want=$2
  shift 2
  read -r ms kib status < <(measure "$@")
  printf '%-34s %8s %12s %6s\n' "$name" "$ms" "$kib" "$status"
  if ((status != want || ms >= 1000 || kib >= 65536)); then fail=1; fi
}
report "--import, key 300,000 parts deep" 1 --import PROT_S.DAT deep.toml
report "--import, 1,000,000 entries" 1 --import PROT_S.DAT huge.toml
report "--export, 1 GB sparse list" 203 --export PROT_D.DAT
report "--check, 1 GB sparse list" 203 --check PROT_D.DAT
printf 'documents: %s and %s bytes\n' "$(stat -c %s deep.toml)" "$(stat -c %s huge.toml)"
if ((fail)); then
  echo "protedit_limits: a refusal missed its target (status, 1 s or 64 MB)" >&2
  exit 1
fi
