# A throwaway PostgreSQL 15 cluster on 127.0.0.1, run as user postgres.
# pg_start sets KESTRUM_TEST_PG_PORT and KESTRUM_TEST_PG_DIR; pg_stop ends it.
PG_BIN=${PG_BIN:-/usr/lib/postgresql/15/bin}

pg_start() {
  KESTRUM_TEST_PG_DIR=$(mktemp -d /tmp/kestrum-pg-XXXXXX)
  chmod 755 "$KESTRUM_TEST_PG_DIR"
  local as=()
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres: "$KESTRUM_TEST_PG_DIR"
    as=(runuser -u postgres --)
  fi
  "${as[@]}" "$PG_BIN/initdb" -D "$KESTRUM_TEST_PG_DIR/data" -U postgres -A trust -E UTF8 --no-sync >/dev/null
  KESTRUM_TEST_PG_PORT=$(free_port)
  "${as[@]}" "$PG_BIN/pg_ctl" -D "$KESTRUM_TEST_PG_DIR/data" -l "$KESTRUM_TEST_PG_DIR/log" -w \
    -o "-p $KESTRUM_TEST_PG_PORT -c listen_addresses=127.0.0.1 -k $KESTRUM_TEST_PG_DIR -c fsync=off -c max_connections=200" start >/dev/null
  export KESTRUM_TEST_PG_PORT KESTRUM_TEST_PG_DIR
  echo "== PostgreSQL on 127.0.0.1:$KESTRUM_TEST_PG_PORT"
}

pg_stop() {
  [ -n "${KESTRUM_TEST_PG_DIR:-}" ] || return 0
  local as=()
  [ "$(id -u)" -eq 0 ] && as=(runuser -u postgres --)
  "${as[@]}" "$PG_BIN/pg_ctl" -D "$KESTRUM_TEST_PG_DIR/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$KESTRUM_TEST_PG_DIR"
  KESTRUM_TEST_PG_DIR=
}
