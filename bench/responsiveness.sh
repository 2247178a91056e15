#!/usr/bin/env bash
# How the designer answers while PostgreSQL keeps it waiting, run by hand;
# never part of the tests or of CI.
#
#   bench/responsiveness.sh
#
# Runs bench_responsiveness BENCH_ROUNDS times (default 5) against the private
# PostgreSQL of scripts/db/servers.sh, in a temporary folder: each round an
# export of a view that sleeps (cancelled 2 s into its statement) and of rows
# that come slowly (cancelled while the driver fetches a block). Prints, per
# case, the largest and the median of: the longest gap between two paints of
# the designer while the export ran, the time from the cancel to the progress
# window's close, and from the cancel to the designer taking input again.
# Targets: gap <= 200 ms, cancel to close <= 1000 ms.
#
# Environment: BENCH_ROUNDS=5, BENCH_BUILD=build-bench (a RelWithDebInfo build).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
rounds=${BENCH_ROUNDS:-5}
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "responsiveness.sh: BENCH_ROUNDS must be a positive whole number" >&2; exit 1; }

work=$(mktemp -d /tmp/tresp.XXXX)
chmod 755 "$work"
started=0
cleanup() {
  local rc=$?
  set +e
  [ "$started" -eq 1 ] && "$root/scripts/db/servers.sh" stop "$work/db" >/dev/null 2>&1
  rm -rf "$work"
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "responsiveness.sh: building bench_responsiveness in $build" >&2
{ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo && ninja -C "$build" bench_responsiveness; } \
  >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log" >&2; exit 1; }
started=1
"$root/scripts/db/servers.sh" start "$work/db" >"$work/servers.log" 2>&1 || { cat "$work/servers.log" >&2; exit 1; }
# shellcheck disable=SC1091
. "$work/db/env.sh"

for ((i = 1; i <= rounds; i++)); do
  QT_QPA_PLATFORM=offscreen "$build/bench/bench_responsiveness" "$TORVEL_TEST_PG_CONN" >>"$work/runs.txt"
done

echo "Designer during an export on PostgreSQL, $rounds rounds (largest / median, ms):"
printf '%-10s %20s %22s %24s\n' case "longest paint gap" "cancel to window closed" "cancel to designer ready"
for c in statement fetch; do
  stats() { grep "^$c " "$work/runs.txt" | cut -d' ' -f"$1" | sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%d / %d", v[NR], m }'; }
  printf '%-10s %20s %22s %24s\n' "$c" "$(stats 2)" "$(stats 3)" "$(stats 4)"
done
echo "Targets: longest paint gap <= 200 ms; cancel to window closed <= 1000 ms."
