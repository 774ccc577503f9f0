#!/usr/bin/env bash
# The fault campaign: every command that writes, with its server session ended before each of
# its statements in turn, against a throwaway PostgreSQL cluster. Prints, per command, the faults
# injected and survived (see docs/commands.md, "Lost connections").
#   scripts/faults.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORBE_WERROR=ON >/dev/null
cmake --build build -j "$(nproc)" --target tst_falhas_anomalias tst_falhas_registro \
  tst_falhas_etiquetas tst_falhas_lotes

source scripts/pg-cluster.sh
run=$(mktemp -d /tmp/korbe-faults.XXXXXX)
trap 'pg_cluster_stop "$run"; rm -rf "$run"' EXIT
pg_cluster_start "$run"
pg_create_business_db korbe_template demo
export KORBE_TEST_TEMPLATE=korbe_template
export QT_QPA_PLATFORM=offscreen

cd build
ctest -L faults -V --timeout 1200 | grep -E "faults injected|Totals|FAIL|Passed|Failed|tests passed"
