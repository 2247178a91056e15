#!/usr/bin/env bash
# Private database servers for the tests: PostgreSQL 15 and MariaDB on
# loopback, an SQLite file, an Access file that a Debian package ships (read
# through the MDB Tools driver), and unixODBC ini files that point at them,
# with the FreeTDS driver registered for tests of connects that fail.
#
#   scripts/db/servers.sh start DIR   # then: source DIR/env.sh
#   scripts/db/servers.sh stop DIR
#
# Everything lives inside DIR (use a folder under /tmp: when run as root,
# PostgreSQL runs as the postgres user and must be able to reach DIR).
# Nothing in /etc is read or changed. "start" on a running DIR keeps the
# servers, reloads the test data and rewrites the ini files; "stop" may be
# called any number of times.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
schema="$here/schema"
pgbin=/usr/lib/postgresql/15/bin
odbclib=/usr/lib/x86_64-linux-gnu/odbc
timeout_s=${TORVEL_DB_TIMEOUT:-60}  # seconds a server may take to start or stop

die() { echo "servers.sh: error: $*" >&2; exit 1; }
note() { echo "servers.sh: $*" >&2; }

usage() { echo "usage: $0 start|stop DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
action=$1
case "$2" in
  /*) dir=$2 ;;
  *) dir=$(pwd)/$2 ;;
esac
dir=${dir%/}

is_root=0
[ "$(id -u)" -eq 0 ] && is_root=1

# PostgreSQL refuses to run as root: run its tools as postgres when we are root.
as_pg() {
  if [ "$is_root" -eq 1 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

port_free() {
  if command -v ss >/dev/null; then
    [ -z "$(ss -Hltn "sport = :$1" 2>/dev/null)" ]
  else
    if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then return 1; fi
  fi
}

# First free TCP port at or above $1 (and not equal to $2).
pick_port() {
  local p=$1
  while [ "$p" -lt $(($1 + 200)) ]; do
    if [ "$p" != "${2:-}" ] && port_free "$p"; then echo "$p"; return 0; fi
    p=$((p + 1))
  done
  die "no free TCP port found from $1 upwards"
}

state="$dir/state.sh"
pgdir="$dir/pg"
pgdata="$pgdir/data"
pgsock="$pgdir/sock"
pglog="$pgdir/server.log"
mdir="$dir/maria"
mdata="$mdir/data"
msock="$mdir/mariadb.sock"
mpid="$mdir/mariadbd.pid"
mlog="$mdir/error.log"
sqlitedb="$dir/sqlite/torvel.db"
mdbdir="$dir/mdb"
mdbfile="$mdbdir/Monitor.mdb"

pg_running() {
  [ -f "$pgdata/PG_VERSION" ] && as_pg "$pgbin/pg_ctl" -D "$pgdata" status >/dev/null 2>&1
}

maria_pid() {
  local pid
  [ -f "$mpid" ] || return 1
  pid=$(cat "$mpid" 2>/dev/null) || return 1
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && echo "$pid"
}

stop_pg() {
  if pg_running; then
    as_pg "$pgbin/pg_ctl" -D "$pgdata" -m fast -w -t "$timeout_s" stop >/dev/null \
      || die "PostgreSQL in $pgdata did not stop (see $pglog)"
    note "PostgreSQL stopped"
  fi
}

stop_maria() {
  local pid i
  pid=$(maria_pid) || return 0
  mariadb-admin --no-defaults --socket="$msock" --user=root shutdown >/dev/null 2>&1 \
    || kill "$pid" 2>/dev/null || true
  for ((i = 0; i < timeout_s * 5; i++)); do
    kill -0 "$pid" 2>/dev/null || { note "MariaDB stopped"; return 0; }
    sleep 0.2
  done
  kill -9 "$pid" 2>/dev/null || true
  die "MariaDB (pid $pid) did not stop within ${timeout_s}s; killed it"
}

start_pg() {
  local t0=$SECONDS
  mkdir -p "$pgdir"
  [ "$is_root" -eq 1 ] && chown postgres:postgres "$pgdir"
  if [ ! -f "$pgdata/PG_VERSION" ]; then
    rm -rf "$pgdata"
    as_pg "$pgbin/initdb" -D "$pgdata" -U postgres --encoding=UTF8 --locale=C.UTF-8 \
      --auth-local=trust --auth-host=scram-sha-256 >"$pgdir/initdb.log" 2>&1 \
      || { cat "$pgdir/initdb.log" >&2; die "initdb failed"; }
    # Local socket (a private folder) trusts everyone; TCP needs the password.
    as_pg sh -c "cat > '$pgdata/pg_hba.conf'" <<'EOF'
local all all trust
host  all all 127.0.0.1/32 scram-sha-256
EOF
  fi
  as_pg mkdir -p "$pgsock"
  if pg_running; then
    note "PostgreSQL already running on port $PG_PORT"
  else
    port_free "$PG_PORT" || PG_PORT=$(pick_port 55432)
    as_pg "$pgbin/pg_ctl" -D "$pgdata" -l "$pglog" -w -t "$timeout_s" \
      -o "-p $PG_PORT -k $pgsock -c listen_addresses=127.0.0.1 -c password_encryption=scram-sha-256 -c fsync=off" \
      start >/dev/null \
      || { tail -n 20 "$pglog" >&2 2>/dev/null || true; die "PostgreSQL did not come up within ${timeout_s}s (log: $pglog)"; }
    note "PostgreSQL up on 127.0.0.1:$PG_PORT in $((SECONDS - t0))s"
  fi
}

pg_psql() {
  psql -X -q -v ON_ERROR_STOP=1 -h "$pgsock" -p "$PG_PORT" "$@"
}

load_pg() {
  pg_psql -U postgres -d postgres >/dev/null <<EOF || return 1
SELECT 'CREATE ROLE torvel LOGIN'
  WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'torvel') \gexec
ALTER ROLE torvel LOGIN PASSWORD '$PG_PASSWORD';
SELECT 'CREATE DATABASE torvel OWNER torvel ENCODING ''UTF8'' TEMPLATE template0'
  WHERE NOT EXISTS (SELECT 1 FROM pg_database WHERE datname = 'torvel') \gexec
EOF
  pg_psql -U torvel -d torvel -f "$schema/postgresql.sql" >/dev/null
}

start_maria() {
  local t0=$SECONDS i pid
  mkdir -p "$mdir"
  if [ ! -d "$mdata/mysql" ]; then
    rm -rf "$mdata"
    mariadb-install-db --no-defaults --datadir="$mdata" --user="$(id -un)" \
      --auth-root-authentication-method=socket --skip-test-db >"$mdir/install.log" 2>&1 \
      || { cat "$mdir/install.log" >&2; die "mariadb-install-db failed"; }
  fi
  if pid=$(maria_pid); then
    note "MariaDB already running on port $MARIA_PORT (pid $pid)"
    return 0
  fi
  rm -f "$msock"
  port_free "$MARIA_PORT" || MARIA_PORT=$(pick_port 53306 "$PG_PORT")
  setsid mariadbd --no-defaults --user="$(id -un)" --datadir="$mdata" \
    --port="$MARIA_PORT" --bind-address=127.0.0.1 --socket="$msock" \
    --pid-file="$mpid" --log-error="$mlog" --skip-name-resolve \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
    --innodb-buffer-pool-size=32M --innodb-flush-log-at-trx-commit=0 \
    </dev/null >>"$mdir/stdout.log" 2>&1 &
  pid=$!
  for ((i = 0; i < timeout_s * 5; i++)); do
    if mariadb-admin --no-defaults --socket="$msock" --user=root ping >/dev/null 2>&1; then
      note "MariaDB up on 127.0.0.1:$MARIA_PORT in $((SECONDS - t0))s"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  tail -n 20 "$mlog" >&2 2>/dev/null || true
  kill "$pid" 2>/dev/null || true
  die "MariaDB did not come up within ${timeout_s}s (log: $mlog)"
}

maria_sql() {
  mariadb --no-defaults --default-character-set=utf8mb4 --socket="$msock" --user=root
}

load_maria() {
  maria_sql <"$schema/mariadb.sql" || return 1
  maria_sql <<EOF || return 1
DELETE FROM mysql.global_priv WHERE User = '';
FLUSH PRIVILEGES;
CREATE OR REPLACE USER 'torvel'@'127.0.0.1' IDENTIFIED BY '$MARIA_PASSWORD';
CREATE OR REPLACE USER 'torvel'@'localhost' IDENTIFIED BY '$MARIA_PASSWORD';
GRANT ALL PRIVILEGES ON torvel.* TO 'torvel'@'127.0.0.1', 'torvel'@'localhost';
GRANT ALL PRIVILEGES ON torvel_other.* TO 'torvel'@'127.0.0.1', 'torvel'@'localhost';
FLUSH PRIVILEGES;
EOF
}

load_sqlite() {
  mkdir -p "$dir/sqlite"
  rm -f "$sqlitedb.new"
  sqlite3 -bail "$sqlitedb.new" <"$schema/sqlite.sql" || die "loading the SQLite schema failed"
  mv -f "$sqlitedb.new" "$sqlitedb"
}

# A real Access file: Monitor.mdb from mrtg-contrib's examples, taken from the
# package without installing it. Kept in DIR across restarts.
fetch_mdb() {
  local member=usr/share/doc/mrtg-contrib/examples/contrib/monitor/Monitor.mdb
  [ -s "$mdbfile" ] && return 0
  rm -rf "$mdbdir/deb" && mkdir -p "$mdbdir/deb"
  if ! (cd "$mdbdir/deb" && apt-get download mrtg-contrib >/dev/null 2>&1); then
    # A machine whose package lists are missing or old.
    [ "$is_root" -eq 1 ] || die "apt-get download mrtg-contrib failed; run apt-get update"
    apt-get -o DPkg::Lock::Timeout=900 update -qq >/dev/null 2>&1 || true
    (cd "$mdbdir/deb" && apt-get download mrtg-contrib >/dev/null 2>&1) || die "apt-get download mrtg-contrib failed"
  fi
  dpkg-deb -x "$mdbdir"/deb/mrtg-contrib_*.deb "$mdbdir/deb/x" || die "unpacking mrtg-contrib failed"
  [ -s "$mdbdir/deb/x/$member" ] || die "mrtg-contrib holds no $member"
  cp "$mdbdir/deb/x/$member" "$mdbfile.new" && mv -f "$mdbfile.new" "$mdbfile"
  rm -rf "$mdbdir/deb"
}

write_ini() {
  # DontDLClose keeps each driver loaded once used, so the sanitizer run can
  # still name the library behind a driver's own process-long allocations.
  cat >"$dir/odbcinst.ini" <<EOF
[TorvelSQLite3]
Description=SQLite3 ODBC driver
Driver=$odbclib/libsqlite3odbc.so
Setup=$odbclib/libsqlite3odbc.so
UsageCount=1
DontDLClose=1

[TorvelPostgreSQL]
Description=PostgreSQL ODBC driver (Unicode)
Driver=$odbclib/psqlodbcw.so
UsageCount=1
DontDLClose=1

[TorvelMariaDB]
Description=MariaDB Connector/ODBC
Driver=$odbclib/libmaodbc.so
UsageCount=1
DontDLClose=1

[TorvelMDBTools]
Description=MDB Tools ODBC driver (Access files)
Driver=$odbclib/libmdbodbc.so
UsageCount=1
DontDLClose=1

[TorvelFreeTDS]
Description=FreeTDS ODBC driver
Driver=$odbclib/libtdsodbc.so
UsageCount=1
DontDLClose=1
EOF
  cat >"$dir/odbc.ini" <<EOF
[TorvelTestSQLite]
Description=Torvel test database (SQLite)
Driver=TorvelSQLite3
Database=$sqlitedb
StepAPI=1
Timeout=5000

[TorvelTestPg]
Description=Torvel test database (PostgreSQL)
Driver=TorvelPostgreSQL
Servername=127.0.0.1
Port=$PG_PORT
Database=torvel
UseDeclareFetch=1
Fetch=1000
CommLog=0
Debug=0

[TorvelTestMaria]
Description=Torvel test database (MariaDB)
Driver=TorvelMariaDB
Server=127.0.0.1
Port=$MARIA_PORT
Database=torvel
Charset=utf8mb4

[TorvelTestMdb]
Description=Torvel test database (Access file, MDB Tools)
Driver=TorvelMDBTools
Database=$mdbfile
EOF
  cat >"$dir/env.sh" <<EOF
# Written by scripts/db/servers.sh: source it before running the tests.
export TORVEL_TEST_DIR='$dir'
export ODBCSYSINI='$dir'
export ODBCINI='$dir/odbc.ini'
export LC_ALL=C.UTF-8
export TORVEL_TEST_SQLITE_DSN=TorvelTestSQLite
export TORVEL_TEST_SQLITE_DB='$sqlitedb'
export TORVEL_TEST_SQLITE_CONN='DSN=TorvelTestSQLite;'
export TORVEL_TEST_PG_DSN=TorvelTestPg
export TORVEL_TEST_PG_USER=torvel
export TORVEL_TEST_PG_PASSWORD='$PG_PASSWORD'
export TORVEL_TEST_PG_PORT=$PG_PORT
export TORVEL_TEST_PG_CONN='DSN=TorvelTestPg;UID=torvel;PWD=$PG_PASSWORD;'
export TORVEL_TEST_MARIA_DSN=TorvelTestMaria
export TORVEL_TEST_MARIA_USER=torvel
export TORVEL_TEST_MARIA_PASSWORD='$MARIA_PASSWORD'
export TORVEL_TEST_MARIA_PORT=$MARIA_PORT
export TORVEL_TEST_MARIA_CONN='DSN=TorvelTestMaria;UID=torvel;PWD=$MARIA_PASSWORD;'
export TORVEL_TEST_MDB_DSN=TorvelTestMdb
export TORVEL_TEST_MDB_FILE='$mdbfile'
export TORVEL_TEST_MDB_CONN='DSN=TorvelTestMdb;'
export TORVEL_TEST_TDS_DRIVER=TorvelFreeTDS
EOF
  cat >"$state" <<EOF
PG_PORT=$PG_PORT
MARIA_PORT=$MARIA_PORT
PG_PASSWORD=$PG_PASSWORD
MARIA_PASSWORD=$MARIA_PASSWORD
EOF
}

# Proves the DSNs work through unixODBC: a Japanese value must come back from
# each backend, and a wrong password must be refused by both servers.
verify_odbc() {
  local out
  export ODBCSYSINI="$dir" ODBCINI="$dir/odbc.ini" LC_ALL=C.UTF-8
  out=$(echo "SELECT 商品名 FROM 売上 WHERE 伝票番号 = 6" | isql -v -b TorvelTestSQLite 2>&1) || true
  [[ "$out" == *"波ダッシュ～と丸数字①"* ]] || { echo "$out" >&2; die "isql check failed for TorvelTestSQLite"; }
  out=$(echo "SELECT 商品名 FROM 売上 WHERE 伝票番号 = 6" | isql -v -b TorvelTestPg torvel "$PG_PASSWORD" 2>&1) || true
  [[ "$out" == *"波ダッシュ～と丸数字①"* ]] || { echo "$out" >&2; die "isql check failed for TorvelTestPg"; }
  out=$(echo "SELECT 商品名 FROM 売上 WHERE 伝票番号 = 6" | isql -v -b TorvelTestMaria torvel "$MARIA_PASSWORD" 2>&1) || true
  [[ "$out" == *"波ダッシュ～と丸数字①"* ]] || { echo "$out" >&2; die "isql check failed for TorvelTestMaria"; }
  out=$(echo "SELECT LineSpeed FROM Monitor_Authenticate" | isql -v -b TorvelTestMdb 2>&1) || true
  [[ "$out" == *"33600"* ]] || { echo "$out" >&2; die "isql check failed for TorvelTestMdb"; }
  out=$(echo "SELECT 1" | isql -v -b TorvelTestPg torvel wrong-password 2>&1) || true
  [[ "$out" == *"password authentication failed"* ]] || { echo "$out" >&2; die "TorvelTestPg accepted a wrong password"; }
  out=$(echo "SELECT 1" | isql -v -b TorvelTestMaria torvel wrong-password 2>&1) || true
  [[ "$out" == *"Access denied"* ]] || { echo "$out" >&2; die "TorvelTestMaria accepted a wrong password"; }
}

check_dir() {
  local sock_max=100
  if [ $((${#pgsock} + 20)) -gt "$sock_max" ] || [ ${#msock} -gt "$sock_max" ]; then
    die "DIR path too long for Unix socket names; use a shorter folder (e.g. mktemp -d /tmp/tdb.XXXX)"
  fi
  if [ "$is_root" -eq 1 ]; then
    chmod 755 "$dir"
    runuser -u postgres -- test -x "$dir" \
      || die "the postgres user cannot reach $dir; choose a folder under /tmp"
  fi
}

cleanup_after_failure() {
  local rc=$?
  if [ "$rc" -ne 0 ]; then
    note "stopping the servers after the failure"
    (stop_pg; stop_maria) || true
  fi
}

random_password() {
  od -An -N12 -tx1 /dev/urandom | tr -d ' \n'
}

case "$action" in
  start)
    t_start=$SECONDS
    for tool in "$pgbin/initdb" "$pgbin/pg_ctl" psql mariadbd mariadb-install-db mariadb \
                mariadb-admin sqlite3 isql; do
      command -v "$tool" >/dev/null || die "$tool not found; run scripts/setup.sh"
    done
    for lib in libsqlite3odbc.so psqlodbcw.so libmaodbc.so libmdbodbc.so libtdsodbc.so; do
      [ -e "$odbclib/$lib" ] || die "$odbclib/$lib not found; run scripts/setup.sh"
    done
    mkdir -p "$dir"
    check_dir
    PG_PORT='' MARIA_PORT='' PG_PASSWORD='' MARIA_PASSWORD=''
    # shellcheck disable=SC1090
    [ -f "$state" ] && . "$state"
    [ -n "$PG_PORT" ] || PG_PORT=$(pick_port 55432)
    [ -n "$MARIA_PORT" ] || MARIA_PORT=$(pick_port 53306 "$PG_PORT")
    [ -n "$PG_PASSWORD" ] || PG_PASSWORD=$(random_password)
    [ -n "$MARIA_PASSWORD" ] || MARIA_PASSWORD=$(random_password)
    # Any failure from here on leaves no half-started server behind.
    trap cleanup_after_failure EXIT
    start_pg
    start_maria
    load_pg || die "loading the PostgreSQL schema failed"
    load_maria || die "loading the MariaDB schema failed"
    load_sqlite
    fetch_mdb
    write_ini
    verify_odbc
    trap - EXIT
    note "ready in $((SECONDS - t_start))s: source $dir/env.sh"
    ;;
  stop)
    [ -d "$dir" ] || exit 0
    stop_pg
    stop_maria
    ;;
  *) usage ;;
esac
