#!/usr/bin/env bash
# A throwaway PostgreSQL 15 cluster in a folder of its own.
#   source scripts/pg-cluster.sh; pg_cluster_start RUNDIR   -> exports PGHOST, PGPORT, PGUSER=postgres,
#                                                              KORBE_ROLE_PASSWORD_FILE, KORBE_LOGIN_PASSWORD_FILE
#   pg_cluster_stop RUNDIR
# The role and login passwords of the local cluster are generated at start and kept in files
# readable only by their owner; nothing in the source tree holds them.

PG_BIN=${PG_BIN:-/usr/lib/postgresql/15/bin}

_pg_as_owner() {
  if [[ $(id -u) -eq 0 ]]; then runuser -u postgres -- "$@"; else "$@"; fi
}

_pg_free_port() {
  local port
  for port in $(seq "${1:-55432}" 55532); do
    if ! (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

pg_cluster_start() {
  local run=$1
  mkdir -p "$run/settings" "$run/data" "$run/sock"
  chmod 711 "$run"
  chmod 700 "$run/settings"
  if [[ $(id -u) -eq 0 ]]; then chown postgres:postgres "$run/data" "$run/sock"; fi

  if [[ ! -s $run/settings/role_password ]]; then
    (umask 077; head -c 18 /dev/urandom | base64 | tr -d '/+=' >"$run/settings/role_password")
    (umask 077; head -c 18 /dev/urandom | base64 | tr -d '/+=' >"$run/settings/login_password")
  fi

  if [[ ! -s $run/data/PG_VERSION ]]; then
    _pg_as_owner "$PG_BIN/initdb" -D "$run/data" -U postgres --encoding=UTF8 --locale=C.UTF-8 \
      --auth-local=trust --auth-host=scram-sha-256 >"$run/initdb.log" 2>&1 ||
      { cat "$run/initdb.log" >&2; return 1; }
    # Only the cluster owner logs in without a password; every other login is checked.
    cat >"$run/data/pg_hba.conf" <<HBA
local all postgres trust
local all all scram-sha-256
host  all all 127.0.0.1/32 scram-sha-256
HBA
  fi

  # Another cluster starting at the same moment may take the port found free: try the next.
  local port=55431 tries=0
  while :; do
    port=$(_pg_free_port $((port + 1))) || { echo "no free port for PostgreSQL" >&2; return 1; }
    _pg_as_owner "$PG_BIN/pg_ctl" -D "$run/data" -l "$run/data/server.log" -w -t 60 \
      -o "-p $port -k $run/sock -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=120 -c superuser_reserved_connections=5" \
      start >/dev/null && break
    if ((++tries >= 5)) || ! grep -q 'could not bind\|could not create listen socket' "$run/data/server.log"; then
      cat "$run/data/server.log" >&2
      return 1
    fi
  done

  export PGHOST=$run/sock PGPORT=$port PGUSER=postgres
  export KORBE_ROLE_PASSWORD_FILE=$run/settings/role_password
  export KORBE_LOGIN_PASSWORD_FILE=$run/settings/login_password
  echo "$port" >"$run/port"
}

pg_cluster_stop() {
  local run=$1
  [[ -s $run/data/postmaster.pid ]] || return 0
  _pg_as_owner "$PG_BIN/pg_ctl" -D "$run/data" -m fast -w stop >/dev/null 2>&1 || true
}

# pg_create_business_db NAME [demo] : an empty database with the business schema, and demo data on request.
pg_create_business_db() {
  local name=$1 demo=${2:-}
  local root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  psql -q -X -v ON_ERROR_STOP=1 -d postgres -c "DROP DATABASE IF EXISTS \"$name\"" -c "CREATE DATABASE \"$name\"" >/dev/null
  # The test programs and the benchmarks run many sessions of one demo login at once.
  KORBE_CONEXOES_POR_USUARIO=${KORBE_CONEXOES_POR_USUARIO:-60} \
  KORBE_ROLE_PASSWORD=$(cat "$KORBE_ROLE_PASSWORD_FILE") KORBE_LOGIN_PASSWORD=$(cat "$KORBE_LOGIN_PASSWORD_FILE") \
    psql -q -X -v ON_ERROR_STOP=1 -d "$name" -f "$root/db/install.sql" >/dev/null
  if [[ $demo == demo ]]; then
    KORBE_LOGIN_PASSWORD=$(cat "$KORBE_LOGIN_PASSWORD_FILE") \
      psql -q -X -v ON_ERROR_STOP=1 -d "$name" -f "$root/db/demo.sql" >/dev/null
  fi
}
