#!/usr/bin/env bash
# The main job: a local database filled with demo data, and the host opening the lot list on it.
#   scripts/run.sh                     opens the window (needs a display)
#   scripts/run.sh --screenshot F.png  offscreen: saves the first window shown and exits
# Other arguments go to the host unchanged.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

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

host=build/host/korbe-host
if [[ -x $host ]]; then
  [[ " $* " == *" --screenshot "* ]] && export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
  "$host" --params "$params" --modal "$@"
else
  echo "The host program is not built yet; the database stays up until you press Ctrl+C."
  echo "  psql -h $PGHOST -p $PGPORT -U supervisor korbe_demo"
  while true; do sleep 3600; done
fi
