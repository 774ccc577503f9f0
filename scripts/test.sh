#!/usr/bin/env bash
# Builds everything and runs every test against a throwaway PostgreSQL cluster.
#   scripts/test.sh              the normal build (warnings are errors)
#   scripts/test.sh --sanitize   the same under AddressSanitizer and UBSan, in build-asan/
# Arguments after these go to ctest (e.g. -LE faults to leave out the fault campaign).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

build=build
cmake_extra=()
if [[ ${1:-} == --sanitize ]]; then
  shift
  build=build-asan
  cmake_extra+=(-DKORBE_SANITIZE=ON -DKORBE_BUILD_BENCH=OFF)
  # The first finding ends the test program with an error, so ctest counts the test as failed.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:halt_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi
# A fault campaign's test function replays a command once per statement; on a busy machine, or
# with the sanitizers' checks compiled in, it can pass QtTest's 5 minutes a function. ctest's
# limit on each program (below) still ends a test that hangs.
export QTEST_FUNCTION_TIMEOUT=${QTEST_FUNCTION_TIMEOUT:-900000}

scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORBE_WERROR=ON "${cmake_extra[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"

source scripts/pg-cluster.sh
run=$(mktemp -d /tmp/korbe-test.XXXXXX)
trap 'pg_cluster_stop "$run"; rm -rf "$run"' EXIT
pg_cluster_start "$run"
pg_create_business_db korbe_template demo
export KORBE_TEST_TEMPLATE=korbe_template
export QT_QPA_PLATFORM=offscreen

cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@"
