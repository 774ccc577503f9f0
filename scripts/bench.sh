#!/usr/bin/env bash
# Runs the benchmarks against a throwaway PostgreSQL cluster, in a Release build of its own
# (build-bench/), and prints the figures and ratios.
#   scripts/bench.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORBE_BUILD_TESTS=ON -DKORBE_BUILD_BENCH=ON >/dev/null
cmake --build build-bench -j "$(nproc)" --target bench_data bench_detalhe bench_anomalias bench_etiquetas bench_emissao bench_dia

source scripts/pg-cluster.sh
run=$(mktemp -d /tmp/korbe-bench.XXXXXX)
trap 'pg_cluster_stop "$run"; rm -rf "$run"' EXIT
pg_cluster_start "$run"
psql -q -X -d postgres -c 'CREATE DATABASE korbe_bench' >/dev/null

QT_LOGGING_RULES="korbe.data.debug=false" build-bench/bench/bench_data "dbname=korbe_bench"

# The detail window opens on a generated lot of a database cloned from the demo template.
pg_create_business_db korbe_template demo
export KORBE_TEST_TEMPLATE=korbe_template
QT_QPA_PLATFORM=offscreen build-bench/bench/detail/bench_detalhe
QT_QPA_PLATFORM=offscreen build-bench/bench/anomalies/bench_anomalias
QT_LOGGING_RULES="korbe.data.debug=false" build-bench/bench/labels/bench_etiquetas
QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="korbe.data.debug=false" build-bench/bench/labels/bench_emissao
QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="korbe.data.debug=false" build-bench/bench/day/bench_dia
