#!/usr/bin/env bash
# The main job: a local database filled with demo data, and the host opening the lot list on it.
#   scripts/run.sh                     opens the window (needs a display)
#   scripts/run.sh --screenshot F.png  offscreen: saves the first window shown and exits
# Other arguments go to the host unchanged.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh
# A build folder of its own, so running the main job does not rebuild the test build.
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORBE_BUILD_TESTS=OFF \
  -DKORBE_BUILD_BENCH=OFF >/dev/null
cmake --build build-run -j "$(nproc)" --target korbe-host korbe_rastreabilidade

source scripts/pg-cluster.sh
run=$(mktemp -d /tmp/korbe-demo.XXXXXX)
trap 'pg_cluster_stop "$run"; rm -rf "$run"' EXIT
pg_cluster_start "$run"
pg_create_business_db korbe_demo demo

# The host reads the connection parameter text from this file (readable only by its owner).
params=$run/settings/connection.txt
(
  umask 077
  printf 'SERVER NAME=host=%s port=%s dbname=korbe_demo\r\nUSER NAME=supervisor\r\nPASSWORD=%s\r\nDEFAULT COMPANY=1\r\n' \
    "$PGHOST" "$PGPORT" "$(cat "$KORBE_LOGIN_PASSWORD_FILE")" >"$params"
)

echo "Demo database korbe_demo on $PGHOST (port $PGPORT); demo users log in with the password in $KORBE_LOGIN_PASSWORD_FILE."

[[ " $* " == *" --screenshot "* ]] && export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
build-run/host/korbe-host --params "$params" --modal "$@"
