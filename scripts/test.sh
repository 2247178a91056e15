#!/usr/bin/env bash
# Installs what is missing, builds, starts the test database servers on
# loopback, runs every test, and stops the servers again.
#   scripts/test.sh             the normal build (build/)
#   scripts/test.sh --sanitize  the same suite under ASan + UBSan (build-asan/)
#   scripts/test.sh --tsan      the threaded tests under ThreadSanitizer (build-tsan/):
#                               the export job, the slow statement, the dialogs'
#                               waits, the value list, torvel-batch
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

build=build
cmake_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
  build=build-asan
  cmake_args=(-DCMAKE_BUILD_TYPE=Debug -DTORVEL_SANITIZE=ON)
  # The ODBC drivers keep caches until the process ends; only our own leaks matter.
  export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi

targets=()
tests=()
if [ "${1:-}" = "--tsan" ]; then
  build=build-tsan
  cmake_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVEL_TSAN=ON)
  # Each suppression names the ordering TSan cannot see (Qt and the drivers
  # are not instrumented); a race in the program's own code is fixed instead.
  # die_after_fork=0: the tests start programs (QProcess) from a process
  # with threads of its own; the child only runs exec.
  export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1:print_suppressions=0:die_after_fork=0"
  tests=(test_csv_export test_slow_statement test_run_windows test_data_source_dialog test_detail_dialog
         test_given_up_work test_torvel_batch)
  targets=("${tests[@]}" torvel-batch)
fi

bash scripts/setup.sh
cmake -S . -B "$build" -G Ninja "${cmake_args[@]}" >/dev/null
ninja -C "$build" "${targets[@]}"

export LC_ALL=C.UTF-8
dbdir=$(mktemp -d /tmp/torvel-db.XXXXXX)
cleanup() { bash scripts/db/servers.sh stop "$dbdir" || true; rm -rf "$dbdir"; }
trap cleanup EXIT
bash scripts/db/servers.sh start "$dbdir"
# shellcheck disable=SC1091
source "$dbdir/env.sh"

if [ ${#tests[@]} -gt 0 ]; then
  ctest --test-dir "$build" -j2 --output-on-failure -R "^($(IFS='|'; echo "${tests[*]}"))\$"
else
  ctest --test-dir "$build" -j2 --output-on-failure
fi
