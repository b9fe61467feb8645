#!/usr/bin/env bash
# Writes a protocol list of N entries (default 120) to FILE for the protedit
# benchmarks: entry k is "Z", "Protocol number k", "DSZ.COM" and
# " port %1 speed %2 sz %3 -k k", so every command text is cut with the
# blinking mark on the list screen.
#
#   bench/make_protocol_list.sh FILE [N]
set -euo pipefail

file=$1
count=${2:-120}

# One field: a length byte, the text, spaces up to the field's capacity.
field() {  # text capacity
  printf "\\$(printf '%03o' "${#1}")%s%*s" "$1" $(($2 - ${#1})) ""
}
for ((k = 1; k <= count; k++)); do
  field "Z" 1
  field "Protocol number $k" 30
  field "DSZ.COM" 12
  field " port %1 speed %2 sz %3 -k $k" 60
done >"$file"
size=$(stat -c %s "$file")
if [[ $size -ne $((count * 107)) ]]; then
  echo "make_protocol_list: bad list file ($size bytes)" >&2
  exit 2
fi
