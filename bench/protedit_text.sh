#!/usr/bin/env bash
# protedit benchmark: the time of --export and of --import of a 120-entry
# list beside cat of the same list file, output thrown away. A figure for
# the record; there is no bound.
#
#   bench/protedit_text.sh [BUILD_DIR]      (default: build/default)
#
# Makes PROT_S.DAT of 120 entries in a scratch folder by importing a
# generated document, and times the three commands there: with hyperfine
# when installed, otherwise RUNS runs (default 200) of each, alternating in
# ROUNDS rounds (default 5). Each import replaces the list with the same
# entries, flushed to the disk as every import is.
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "$0")/common.sh" "$@"
runs=${RUNS:-200}
rounds=${ROUNDS:-5}

bench_build protedit
protedit=$build/protedit/protedit
cd "$work"
letters=ABCDEFGHIJKLMNOPQRSTUVWXYZ
for ((k = 1; k <= 120; k++)); do
  printf '[[protocol]]\nletter = "%s"\ndescription = "Protocol number %d"\n' "${letters:k % 26:1}" "$k"
  printf 'program = "DSZ.COM"\ncommand = " port %%1 speed %%2 sz %%3 -k %d"\n\n' "$k"
done >list.toml
"$protedit" --import PROT_S.DAT list.toml
[[ $(stat -c %s PROT_S.DAT) -eq $((120 * 107)) ]] || { echo "protedit_text: bad list file" >&2; exit 2; }

export_cmd="$protedit --export PROT_S.DAT"
import_cmd="$protedit --import PROT_S.DAT list.toml"
if command -v hyperfine >/dev/null; then
  hyperfine -N --warmup 10 --runs $((runs * rounds)) "$export_cmd" "$import_cmd" "cat PROT_S.DAT"
  exit 0
fi

batch_ns() {  # command...: the nanoseconds of $runs runs
  local i start end
  start=$(now_ns)
  for ((i = 0; i < runs; i++)); do "$@" >/dev/null; done
  end=$(now_ns)
  echo $((end - start))
}

export_ns=0 import_ns=0 cat_ns=0
for ((r = 0; r < rounds; r++)); do
  export_ns=$((export_ns + $(batch_ns "$protedit" --export PROT_S.DAT)))
  import_ns=$((import_ns + $(batch_ns "$protedit" --import PROT_S.DAT list.toml)))
  cat_ns=$((cat_ns + $(batch_ns cat PROT_S.DAT)))
done
awk -v e="$export_ns" -v i="$import_ns" -v c="$cat_ns" -v n=$((runs * rounds)) 'BEGIN {
  printf "protedit --export (120 entries): %8.3f ms per run (%d runs)\n", e / n / 1e6, n
  printf "protedit --import (120 entries): %8.3f ms per run (%d runs)\n", i / n / 1e6, n
  printf "cat of the list file:            %8.3f ms per run (%d runs)\n", c / n / 1e6, n
}'
