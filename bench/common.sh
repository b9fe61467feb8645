# shellcheck shell=bash
# The preamble the benchmark scripts share. Each sources it with its own
# arguments, then builds what it needs with bench_build:
#
#   source "$(dirname "$0")/common.sh" "$@"
#   bench_build protedit pty_bench
#
# Sets root (the source tree), build (the build folder BUILD_DIR, the first
# argument, default build/default, configured with the default preset when
# it is not yet; absolute) and work (a scratch folder, removed at exit).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/default}
if [[ ! -f $build/CMakeCache.txt ]]; then
  (cd "$root" && cmake --preset default >/dev/null)
  build=$root/build/default
fi
build=$(cd "$build" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vt_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Builds the targets named; on failure shows the build's output and exits 2.
bench_build() {
  cmake --build "$build" --target "$@" >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; exit 2; }
}

# The median of the numbers on standard input, one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The time now in nanoseconds.
now_ns() { date +%s%N; }
