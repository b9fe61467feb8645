#!/usr/bin/env bash
# protedit benchmark: how many write calls a listing of 120 entries takes to
# reach the terminal.
#
#   bench/protedit_writes.sh [BUILD_DIR]      (default: build/default)
#
# Writes a PROT_S.DAT of 120 entries in a scratch folder and runs protedit
# there under strace with the keys "sLQ" piped in (open the download list,
# List, Quit). Standard output is a terminal (made by script(1)) when script
# is installed, so the colour escapes are counted too. Prints the number of
# write calls to standard output over the whole run; fails when it is above
# the limit (LIMIT, default 10).
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "$0")/common.sh" "$@"
limit=${LIMIT:-10}

command -v strace >/dev/null || { echo "protedit_writes: strace is needed" >&2; exit 2; }
bench_build protedit
protedit=$build/protedit/protedit

"$root/bench/make_protocol_list.sh" "$work/PROT_S.DAT" 120

run="cd '$work' && printf sLQ | strace -f -qq -e trace=write -o '$work/trace' '$protedit' >'$work/screen'"
if command -v script >/dev/null; then
  # script gives the program a terminal as standard output.
  run="cd '$work' && printf sLQ | strace -f -qq -e trace=write -o '$work/trace' '$protedit'"
  script -qec "$run" "$work/screen" >/dev/null </dev/null || true
  where="a terminal"
else
  bash -c "$run" || true
  where="a file"
fi

grep -q "with 120 entries" "$work/screen" || { echo "protedit_writes: the list was not shown" >&2; exit 2; }
writes=$(grep -c 'write(1,' "$work/trace" || true)
echo "protedit: $writes write calls to standard output ($where) for listing 120 entries (limit $limit)"
[[ $writes -le $limit ]]
