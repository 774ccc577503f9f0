#!/usr/bin/env bash
# Eight workstation processes on one slaughter day for a fixed time, then the day checked in SQL
# (bench/README.md, "bench_estacoes"). Release build of its own (build-bench/), throwaway cluster.
#   scripts/stress.sh [seconds [workstations]]     (60 s and 8 workstations by default)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORBE_BUILD_TESTS=ON -DKORBE_BUILD_BENCH=ON >/dev/null
cmake --build build-bench -j "$(nproc)" --target bench_estacoes

source scripts/pg-cluster.sh
run=$(mktemp -d /tmp/korbe-stress.XXXXXX)
trap 'pg_cluster_stop "$run"; rm -rf "$run"' EXIT
pg_cluster_start "$run"
pg_create_business_db korbe_template demo
export KORBE_TEST_TEMPLATE=korbe_template
QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="korbe.data.debug=false" \
    build-bench/bench/stress/bench_estacoes "${1:-60}" "${2:-8}"
