#!/usr/bin/env bash
# Export benchmark, run by hand; never part of the tests or of CI.
#
#   bench/export/run.sh
#
# On BENCH_SMALL_ROWS and BENCH_ROWS rows of 7 mixed columns, in SQLite and
# PostgreSQL:
#   - torvel-batch against the bare one-row ODBC loop (bare_loop.c: SQLFetch,
#     then SQLGetData per column) on the same statement;
#   - the same export through the designer window ("作成" under the offscreen
#     platform, bench_window_export) against torvel-batch, timed whole and
#     from the click;
#   - torvel-batch's peak memory on data sources as users have them, without
#     StepAPI or UseDeclareFetch (the program asks for them itself);
#   - one 32 MiB text value from SQLite against the same bytes in 1 KiB values;
#   - callgrind's instruction counts at BENCH_PROFILE_ROWS rows, which hold on
#     a busy machine where the wall times do not;
#   - on a second table whose last column is long text (sales_table.sh), on
#     data sources as users have them: torvel-batch against the one-row loop
#     and against the bare block loop (bare_block_loop.c: every column bound,
#     1000 rows a call), in wall time at BENCH_ROWS rows and in instructions
#     at 1000 and BENCH_PROFILE_ROWS rows; the counts grow by the same number
#     of instructions with every row, so the two give the count at BENCH_ROWS
#     (BENCH_CALLGRIND_BIG=1 counts it there as well, which takes long);
#   - in MariaDB, at BENCH_SMALL_ROWS and BENCH_MARIA_ROWS rows, the peak
#     memory of torvel-batch and of the loop: Debian 12's Connector/ODBC
#     (3.1.15) cannot stream, so both grow with the rows.
# Wall times are medians of BENCH_PAIRS rounds in which the programs run one
# after the other (loop, torvel-batch, window, ...), and each ratio is the
# median of the ratios within a round, so that drift of a shared machine hits
# both sides of a ratio alike.
#
# Builds torvel-batch and bench_window_export (RelWithDebInfo, the normal
# build; in BENCH_BUILD), compiles the loop, generates the data in a
# temporary folder, starts the private PostgreSQL (and MariaDB) of
# scripts/db/servers.sh there, measures, prints a table, stops the servers
# and removes the folder.
#
# Environment (all optional):
#   BENCH_ROWS=1000000       rows of the large table
#   BENCH_MARIA_ROWS=1500000 rows of the large MariaDB table
#   BENCH_MARIA_ONLY=0       1 measures MariaDB alone
#   BENCH_SMALL_ROWS=10000   rows of the small table
#   BENCH_PROFILE_ROWS=100000  rows of the table counted by callgrind
#   BENCH_PAIRS=5            rounds per case
#   BENCH_BUILD=build-bench  build folder (configured RelWithDebInfo; a
#                            sanitizer build is refused)
#   BENCH_CALLGRIND=1        0 skips the instruction counts
#   BENCH_CALLGRIND_BIG=0    1 counts the long-text table at BENCH_ROWS too
#   BENCH_PROFILE=auto       auto: perf profile of torvel-batch where it misses
#                            its time target; always; never
#   BENCH_KEEP=0             1 keeps the temporary folder (servers are stopped)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
case "$build" in /*) ;; *) build="$root/$build" ;; esac

rows_big=${BENCH_ROWS:-1000000}
rows_small=${BENCH_SMALL_ROWS:-10000}
rows_maria=${BENCH_MARIA_ROWS:-1500000}
maria_only=${BENCH_MARIA_ONLY:-0}
rows_profile=${BENCH_PROFILE_ROWS:-100000}
pairs=${BENCH_PAIRS:-5}
callgrind=${BENCH_CALLGRIND:-1}
callgrind_big=${BENCH_CALLGRIND_BIG:-0}
profile=${BENCH_PROFILE:-auto}
keep=${BENCH_KEEP:-0}

# Targets at the large count.
sales_sqlite_target=0.75 # instructions, torvel-batch / the loop, SQLite, the long-text table
sales_pg_target=0.80     # instructions, torvel-batch / the loop, PostgreSQL, the long-text table
sqlite_target=0.95  # torvel-batch / the loop, SQLite
pg_target=0.85      # torvel-batch / the loop, PostgreSQL
window_target=1.10  # the designer's export / torvel-batch
growth_target=1.20  # peak RSS at the large count / at the small count, data sources as users have them
rss_target_mib=32   # peak RSS at the large count
long_target_s=1.0   # one 32 MiB value, beyond the same bytes in 1 KiB values

die() { echo "run.sh: error: $*" >&2; exit 1; }
note() { echo "run.sh: $*" >&2; }

for n in "$rows_big" "$rows_small" "$rows_profile" "$rows_maria" "$pairs"; do
  [[ "$n" =~ ^[1-9][0-9]*$ ]] || die "row counts and BENCH_PAIRS must be positive whole numbers"
done
[ "$rows_small" != "$rows_big" ] || die "BENCH_SMALL_ROWS must differ from BENCH_ROWS"
[ "$rows_small" != "$rows_maria" ] || die "BENCH_SMALL_ROWS must differ from BENCH_MARIA_ROWS"

# --- tools -------------------------------------------------------------------
[ -x /usr/bin/time ] || die "/usr/bin/time not found: install the Debian package 'time' (apt-get install time)"
for tool in cmake ninja cc sqlite3 psql python3 runuser; do
  command -v "$tool" >/dev/null || die "$tool not found; run scripts/setup.sh"
done
[ -e /usr/include/sql.h ] || die "unixODBC headers not found; run scripts/setup.sh"
case "$profile" in auto | always | never) ;; *) die "BENCH_PROFILE is auto, always or never" ;; esac
have_perf=0
if command -v perf >/dev/null && perf stat -e task-clock true >/dev/null 2>&1; then have_perf=1; fi
if [ "$callgrind" = 1 ] && ! { command -v valgrind >/dev/null && command -v callgrind_annotate >/dev/null; }; then
  note "valgrind not found (Debian package valgrind): no instruction counts"
  callgrind=0
fi

# --- temporary folder, build, servers -----------------------------------------------
work=$(mktemp -d /tmp/tbench.XXXX)
chmod 755 "$work"
dbdir="$work/db"
servers_started=0
cleanup() {
  local rc=$?
  set +e
  if [ "$servers_started" -eq 1 ]; then
    "$root/scripts/db/servers.sh" stop "$dbdir" >/dev/null 2>&1 \
      || echo "run.sh: stopping the servers in $dbdir failed; run: scripts/db/servers.sh stop $dbdir" >&2
  fi
  if [ "$keep" = 1 ]; then
    note "kept $work"
  else
    rm -rf "$work"
  fi
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- build -------------------------------------------------------------------
if [ -f "$build/CMakeCache.txt" ] && grep -q '^TORVEL_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  die "$build is a sanitizer build; benchmark the normal one (BENCH_BUILD)"
fi
note "building torvel-batch and bench_window_export (RelWithDebInfo) in $build"
if ! { cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  && if [ "$maria_only" = 1 ]; then ninja -C "$build" torvel-batch; else ninja -C "$build" torvel-batch bench_window_export; fi
} >"$work/build.log" 2>&1; then
  tail -n 40 "$work/build.log" >&2
  die "building the programs failed"
fi
batch="$build/bin/torvel-batch"
window="$build/bench/bench_window_export"

cc -O2 -Wall -o "$work/bare_loop" "$here/bare_loop.c" -lodbc || die "compiling bare_loop.c failed"
cc -O2 -Wall -o "$work/bare_block_loop" "$here/bare_block_loop.c" -lodbc || die "compiling bare_block_loop.c failed"

note "starting the test servers in $dbdir"
servers_started=1
"$root/scripts/db/servers.sh" start "$dbdir" >"$work/servers.log" 2>&1 \
  || { cat "$work/servers.log" >&2; die "scripts/db/servers.sh start failed"; }
# shellcheck disable=SC1091
. "$dbdir/env.sh"

# --- data --------------------------------------------------------------------
# Seven columns: id, Japanese text, integer, decimal, ASCII text, timestamp,
# double. Both texts hold commas and double quotes; every column but id is
# NULL in 10 % of the rows, each in its own tenth. The small and the profiled
# tables are the first rows of the large one.
columns=(id name_ja qty price note created rate)
tables=("bench_$rows_small" "bench_$rows_big")
if [ "$rows_profile" != "$rows_small" ] && [ "$rows_profile" != "$rows_big" ]; then
  tables+=("bench_$rows_profile")
fi

# The two text columns, alike in both databases.
name_ja_sql=$(cat <<'EOF'
CASE WHEN id % 10 = 5 THEN NULL
            ELSE CASE id % 7
                   WHEN 0 THEN '東京都千代田区丸の内一丁目、"本社"ビル ' || id
                   WHEN 1 THEN '大阪府大阪市北区梅田,三番地 ' || id
                   WHEN 2 THEN '商品「特選」りんご、"青森県産",箱入り ' || id
                   WHEN 3 THEN 'ｶﾀｶﾅﾊﾝｶｸ,半角カナ混じり ' || id
                   WHEN 4 THEN '波ダッシュ～と丸数字①②③ ' || id
                   WHEN 5 THEN '株式会社"山田商店", 代表取締役 山田太郎 ' || id
                   ELSE '備考なし ' || id
                 END
       END
EOF
)
note_sql=$(cat <<'EOF'
CASE WHEN id % 10 = 7 THEN NULL
            ELSE CASE id % 5
                   WHEN 0 THEN 'Smith, John "Jack" #' || id
                   WHEN 1 THEN 'plain ascii text ' || id
                   WHEN 2 THEN 'a,b,c,"d",e ' || id
                   WHEN 3 THEN '"quoted at start", then more, id=' || id
                   ELSE 'Order ' || id || ' shipped'
                 END
       END
EOF
)

sqlite_db="$work/bench.db"
long_db="$work/long.db"
if [ "$maria_only" != 1 ]; then
t0=$SECONDS
note "generating $rows_big rows in SQLite"
{
  cat <<'EOF'
PRAGMA journal_mode = OFF;
PRAGMA synchronous = OFF;
EOF
  for t in "${tables[@]}"; do
    cat <<EOF
CREATE TABLE $t (
  id INTEGER NOT NULL PRIMARY KEY,
  name_ja VARCHAR(100),
  qty INTEGER,
  price NUMERIC(12,2),
  note VARCHAR(100),
  created TIMESTAMP,
  rate DOUBLE
);
EOF
  done
  cat <<EOF
BEGIN;
WITH RECURSIVE s(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM s WHERE id < $rows_big)
INSERT INTO bench_$rows_big
SELECT id,
       $name_ja_sql,
       CASE WHEN id % 10 = 1 THEN NULL ELSE (id * 7919) % 20001 - 10000 END,
       CASE WHEN id % 10 = 3 THEN NULL ELSE ((id * 104729) % 10000000) / 100.0 END,
       $note_sql,
       CASE WHEN id % 10 = 9 THEN NULL ELSE datetime(1577836800 + id * 37, 'unixepoch') END,
       CASE WHEN id % 10 = 8 THEN NULL ELSE round((id % 100000) / 7.0, 4) END
FROM s;
EOF
  for t in "${tables[@]}"; do
    n=${t#bench_}
    [ "$n" = "$rows_big" ] || echo "INSERT INTO $t SELECT * FROM bench_$rows_big WHERE id <= $n;"
  done
  echo "COMMIT;"
} | sqlite3 -bail "$sqlite_db" >/dev/null || die "generating the SQLite data failed"
note "SQLite data ready in $((SECONDS - t0))s"

# One 32 MiB text value, and the same bytes as 32768 values of 1 KiB.
sqlite3 -bail "$long_db" >/dev/null <<'EOF'
PRAGMA journal_mode = OFF;
CREATE TABLE long_many (id INTEGER, body TEXT);
CREATE TABLE long_one (id INTEGER, body TEXT);
BEGIN;
WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 32768)
INSERT INTO long_many SELECT n, substr(printf('%0512d', n) || printf('%0512d', n), 1, 1024) FROM r;
INSERT INTO long_one SELECT 1, group_concat(body, '') FROM (SELECT body FROM long_many ORDER BY id);
COMMIT;
EOF
[ "$(sqlite3 "$long_db" 'SELECT length(body) FROM long_one')" = 33554432 ] || die "generating the long value failed"

t0=$SECONDS
note "generating $rows_big rows in PostgreSQL"
{
  echo "SET client_min_messages = warning;"
  for t in "${tables[@]}"; do
    cat <<EOF
DROP TABLE IF EXISTS $t;
CREATE TABLE $t (
  id integer NOT NULL PRIMARY KEY,
  name_ja varchar(100),
  qty integer,
  price numeric(12,2),
  note varchar(100),
  created timestamp,
  rate double precision
);
EOF
  done
  cat <<EOF
INSERT INTO bench_$rows_big
SELECT id,
       $name_ja_sql,
       CASE WHEN id % 10 = 1 THEN NULL ELSE (id::bigint * 7919) % 20001 - 10000 END,
       CASE WHEN id % 10 = 3 THEN NULL ELSE ((id::bigint * 104729) % 10000000) / 100.0 END,
       $note_sql,
       CASE WHEN id % 10 = 9 THEN NULL
            ELSE timestamp '2020-01-01 00:00:00' + (id::bigint * 37) * interval '1 second' END,
       CASE WHEN id % 10 = 8 THEN NULL ELSE round((id % 100000) / 7.0, 4)::double precision END
FROM generate_series(1, $rows_big) AS g(id);
EOF
  for t in "${tables[@]}"; do
    n=${t#bench_}
    [ "$n" = "$rows_big" ] || echo "INSERT INTO $t SELECT * FROM bench_$rows_big WHERE id <= $n;"
  done
  for t in "${tables[@]}"; do echo "VACUUM ANALYZE $t;"; done
} | psql -X -q -v ON_ERROR_STOP=1 -h "$TORVEL_TEST_DIR/pg/sock" -p "$TORVEL_TEST_PG_PORT" -U torvel -d torvel >/dev/null \
  || die "generating the PostgreSQL data failed"
note "PostgreSQL data ready in $((SECONDS - t0))s"

# The long-text table: 1000 rows, which give the fixed share of the counts,
# the counted rows and the large count.
sales_counts=(1000 "$rows_profile" "$rows_big")
t0=$SECONDS
note "generating the long-text tables in SQLite and PostgreSQL"
for n in $(printf '%s\n' "${sales_counts[@]}" | sort -un); do
  "$here/sales_table.sh" sqlite "$n" "sales_$n" | sqlite3 -bail "$sqlite_db" >/dev/null \
    || die "generating the SQLite long-text table failed"
  "$here/sales_table.sh" pg "$n" "sales_$n" \
    | psql -X -q -v ON_ERROR_STOP=1 -h "$TORVEL_TEST_DIR/pg/sock" -p "$TORVEL_TEST_PG_PORT" -U torvel -d torvel >/dev/null \
    || die "generating the PostgreSQL long-text table failed"
done
note "long-text tables ready in $((SECONDS - t0))s"
fi

# --- data sources --------------------------------------------------------------
# The drivers come from the servers' odbcinst.ini (ODBCSYSINI). Each database
# has a data source with the memory settings of DRIVERS.md and one as a user
# may have it, without them (the program asks the drivers itself).
cat >"$work/odbc.ini" <<EOF
[TorvelBenchSQLite]
Description=Torvel export benchmark (SQLite)
Driver=TorvelSQLite3
Database=$sqlite_db
StepAPI=1
Timeout=5000

[TorvelBenchSQLiteAsIs]
Description=Torvel export benchmark (SQLite, without StepAPI)
Driver=TorvelSQLite3
Database=$sqlite_db
Timeout=5000

[TorvelBenchLong]
Description=Torvel export benchmark (SQLite, long values, without StepAPI)
Driver=TorvelSQLite3
Database=$long_db
Timeout=5000

[TorvelBenchPg]
Description=Torvel export benchmark (PostgreSQL)
Driver=TorvelPostgreSQL
Servername=127.0.0.1
Port=$TORVEL_TEST_PG_PORT
Database=torvel
UseDeclareFetch=1
Fetch=1000
CommLog=0
Debug=0

[TorvelBenchPgAsIs]
Description=Torvel export benchmark (PostgreSQL, without UseDeclareFetch)
Driver=TorvelPostgreSQL
Servername=127.0.0.1
Port=$TORVEL_TEST_PG_PORT
Database=torvel
CommLog=0
Debug=0
EOF
export ODBCINI="$work/odbc.ini"
export LC_ALL=C.UTF-8

pg_login="UID=$TORVEL_TEST_PG_USER;PWD=$TORVEL_TEST_PG_PASSWORD;"
dsn_of() { # BACKEND [asis]
  case "$1" in
    sqlite) echo "TorvelBenchSQLite${2:+AsIs}" ;;
    pg) echo "TorvelBenchPg${2:+AsIs}" ;;
  esac
}
connection() { # BACKEND [asis]
  local dsn
  dsn=$(dsn_of "$@")
  if [ "$1" = sqlite ]; then echo "DSN=$dsn;"; else echo "DSN=$dsn;$pg_login"; fi
}
design() { echo "$work/$1${3:+-asis}-$2.tvd"; } # BACKEND TABLE [asis]

for backend in sqlite pg; do
  for asis in "" asis; do
    dsn=$(dsn_of "$backend" $asis)
    stored="DSN=$dsn;"
    [ "$backend" = pg ] && stored="DSN=$dsn;UID=$TORVEL_TEST_PG_USER;"
    for t in "${tables[@]}"; do
      python3 "$here/make_design.py" "$(design "$backend" "$t" $asis)" "$dsn" "$stored" "$t" "${columns[@]}" \
        || die "writing the condition file failed"
    done
  done
done
sales_columns=(id code name price qty sold_at note)
if [ "$maria_only" != 1 ]; then
  for backend in sqlite pg; do
    stored="DSN=$(dsn_of "$backend" asis);"
    [ "$backend" = pg ] && stored="${stored}UID=$TORVEL_TEST_PG_USER;"
    for n in "${sales_counts[@]}"; do
      python3 "$here/make_design.py" "$(design "$backend" "sales_$n" asis)" "$(dsn_of "$backend" asis)" "$stored" "sales_$n" \
        "${sales_columns[@]}" || die "writing the condition file failed"
    done
  done
fi
for t in long_one long_many; do
  python3 "$here/make_design.py" "$work/$t.tvd" TorvelBenchLong "DSN=TorvelBenchLong;" "$t" id body \
    || die "writing the condition file failed"
done

# The loop runs the very statement torvel-batch builds for the design.
statement() {
  "$batch" --sql --connection "$(connection "$1")" "$(design "$1" "$2")" </dev/null
}

# --- measuring -----------------------------------------------------------------
# run_once NAME ROWS COMMAND...: one run under /usr/bin/time -v; appends
# "wall-seconds peak-kB cpu-seconds" to $work/NAME.runs and checks the file
# has ROWS+1 lines. CPU is the program's own user + system time (for
# PostgreSQL the server's share is not in it). What the program prints goes
# to $work/stdout.txt.
run_once() {
  local name=$1 rows=$2 start end rss cpu lines
  shift 2
  rm -f "$work/out.csv"
  start=$EPOCHREALTIME
  if ! /usr/bin/time -v -o "$work/time.txt" "$@" </dev/null >"$work/stdout.txt" 2>"$work/stderr.txt"; then
    cat "$work/stderr.txt" >&2
    die "$name failed: $*"
  fi
  end=$EPOCHREALTIME
  rss=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time.txt")
  cpu=$(awk -F': ' '/User time \(seconds\)|System time \(seconds\)/ { s += $2 } END { printf "%.2f", s }' "$work/time.txt")
  lines=$(wc -l <"$work/out.csv")
  [ "$lines" -eq $((rows + 1)) ] || die "$name wrote $lines lines, expected $((rows + 1))"
  echo "$(python3 -c "print(f'{$end - $start:.4f}')") $rss $cpu" >>"$work/$name.runs"
  rm -f "$work/out.csv"
}

# Statistics over the runs of a name (field 1 wall, 2 peak kB, 3 CPU), and
# over the rounds, of the ratio or the difference between two names.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
median_of() { cut -d' ' -f"$2" "$work/$1.runs" | median; }
max_of() { cut -d' ' -f"$2" "$work/$1.runs" | sort -g | tail -n1; }
ratio_median() { # A B [FIELD]
  paste -d' ' <(cut -d' ' -f"${3:-1}" "$work/$1.runs") <(cut -d' ' -f"${3:-1}" "$work/$2.runs") \
    | awk '{ printf "%.6f\n", $1 / ($2 > 0 ? $2 : 0.001) }' | median | xargs printf '%.3f\n'
}
difference_median() { # A B, wall
  paste -d' ' <(cut -d' ' -f1 "$work/$1.runs") <(cut -d' ' -f1 "$work/$2.runs") \
    | awk '{ printf "%.6f\n", $1 - $2 }' | median | xargs printf '%.3f\n'
}
mib() { python3 -c "print(f'{$1 / 1024:.1f}')"; }

# Other work on the machine shows up in the wall times. Before and after each
# case, while nothing of ours runs, the share of all cores busy over one second.
busy_percent() {
  local a b
  read -ra a </proc/stat; sleep 1; read -ra b </proc/stat
  local total=0 idle i
  for ((i = 1; i <= 8 && i < ${#a[@]}; i++)); do total=$((total + b[i] - a[i])); done
  idle=$((b[4] - a[4] + b[5] - a[5]))
  echo $(((total - idle) * 100 / (total > 0 ? total : 1)))
}
busy_seen=()
look_at_machine() { busy_seen+=("$(busy_percent)"); }

# --- MariaDB: memory as the driver has it ----------------------------------------
# The same seven columns, generated with MariaDB's sequence tables. One round
# per count: peak memory does not drift with the machine's load.
maria_measure() {
  local rows conn sql small big login
  login="UID=$TORVEL_TEST_MARIA_USER;PWD=$TORVEL_TEST_MARIA_PASSWORD;"
  t0=$SECONDS
  note "generating $rows_maria rows in MariaDB"
  {
    echo "SET sql_mode = CONCAT(@@sql_mode, ',PIPES_AS_CONCAT');"
    for rows in "$rows_small" "$rows_maria"; do
      cat <<EOF
DROP TABLE IF EXISTS bench_maria_$rows;
CREATE TABLE bench_maria_$rows (
  id INT NOT NULL PRIMARY KEY,
  name_ja VARCHAR(100),
  qty INT,
  price DECIMAL(12,2),
  note VARCHAR(100),
  created DATETIME,
  rate DOUBLE
);
INSERT INTO bench_maria_$rows
SELECT id,
       $name_ja_sql,
       CASE WHEN id % 10 = 1 THEN NULL ELSE (id * 7919) % 20001 - 10000 END,
       CASE WHEN id % 10 = 3 THEN NULL ELSE ((id * 104729) % 10000000) / 100.0 END,
       $note_sql,
       CASE WHEN id % 10 = 9 THEN NULL ELSE TIMESTAMP '2020-01-01 00:00:00' + INTERVAL (id * 37) SECOND END,
       CASE WHEN id % 10 = 8 THEN NULL ELSE ROUND((id % 100000) / 7.0, 4) END
FROM (SELECT CAST(seq AS SIGNED) AS id FROM seq_1_to_$rows) AS s;
EOF
    done
  } | mariadb --no-defaults --default-character-set=utf8mb4 --socket="$TORVEL_TEST_DIR/maria/mariadb.sock" --user=root torvel \
    || die "generating the MariaDB data failed"
  note "MariaDB data ready in $((SECONDS - t0))s"
  cat >>"$work/odbc.ini" <<EOF

[TorvelBenchMaria]
Description=Torvel export benchmark (MariaDB, as users have it)
Driver=TorvelMariaDB
Server=127.0.0.1
Port=$TORVEL_TEST_MARIA_PORT
Database=torvel
Charset=utf8mb4
EOF
  conn="DSN=TorvelBenchMaria;$login"
  for rows in "$rows_small" "$rows_maria"; do
    python3 "$here/make_design.py" "$work/maria-$rows.tvd" TorvelBenchMaria "DSN=TorvelBenchMaria;UID=$TORVEL_TEST_MARIA_USER;" \
      "bench_maria_$rows" "${columns[@]}" || die "writing the condition file failed"
    sql=$("$batch" --sql --connection "$conn" "$work/maria-$rows.tvd" </dev/null) || die "torvel-batch --sql failed for MariaDB"
    look_at_machine
    note "measuring MariaDB, $rows rows: $sql"
    run_once "maria-loop-$rows" "$rows" "$work/bare_loop" "$conn" "$sql" "$work/out.csv"
    run_once "maria-batch-$rows" "$rows" "$batch" --output "$work/out.csv" --connection "$conn" "$work/maria-$rows.tvd"
  done
  echo
  echo "MariaDB, Connector/ODBC $(dpkg-query -W -f='${Version}' odbc-mariadb 2>/dev/null || echo '(version unknown)'):"
  echo "peak RSS in MiB; a driver below 3.1.17 holds the whole result"
  printf '  %-14s %12s %12s %8s\n' "" "$rows_small rows" "$rows_maria rows" growth
  for kind in loop batch; do
    small=$(max_of "maria-$kind-$rows_small" 2)
    big=$(max_of "maria-$kind-$rows_maria" 2)
    printf '  %-14s %12s %12s %8s\n' "$([ "$kind" = loop ] && echo "bare loop" || echo torvel-batch)" \
      "$(mib "$small")" "$(mib "$big")" "$(python3 -c "print(f'{$big / $small:.1f}')")"
  done
  printf '  %-14s %12s %12s\n' "batch / loop" \
    "$(python3 -c "print(f'{$(max_of "maria-batch-$rows_small" 2) / $(max_of "maria-loop-$rows_small" 2):.2f}')")" \
    "$(python3 -c "print(f'{$(max_of "maria-batch-$rows_maria" 2) / $(max_of "maria-loop-$rows_maria" 2):.2f}')")"
}

if [ "$maria_only" = 1 ]; then
  maria_measure
  exit 0
fi

declare -a cases=()
for backend in sqlite pg; do
  for rows in "$rows_small" "$rows_big"; do
    t="bench_$rows"
    sql=$(statement "$backend" "$t") || die "torvel-batch --sql failed for $backend $t"
    conn=$(connection "$backend")
    look_at_machine
    note "measuring $backend, $rows rows ($pairs rounds; other work on the machine: ${busy_seen[-1]} % of the cores): $sql"
    # The window program is timed whole, start-up and first activation
    # included; the time it prints, from the click on, is kept apart.
    for ((i = 1; i <= pairs; i++)); do
      run_once "loop-$backend-$rows" "$rows" "$work/bare_loop" "$conn" "$sql" "$work/out.csv"
      run_once "batch-$backend-$rows" "$rows" "$batch" --output "$work/out.csv" --connection "$conn" \
        "$(design "$backend" "$t")"
      QT_QPA_PLATFORM=offscreen run_once "window-$backend-$rows" "$rows" "$window" "$(design "$backend" "$t")" \
        "$conn" "$work/out.csv"
      echo "$(tail -n1 "$work/stdout.txt") 0 0" >>"$work/click-$backend-$rows.runs"
    done
    # Memory where the data source leaves the driver as it comes.
    run_once "asis-$backend-$rows" "$rows" "$batch" --output "$work/out.csv" \
      --connection "$(connection "$backend" asis)" "$(design "$backend" "$t" asis)"
    cases+=("$backend $rows")
  done
done

# The long-text table on data sources as users have them: the loops and
# torvel-batch one after the other in each round.
for backend in sqlite pg; do
  conn=$(connection "$backend" asis)
  t="sales_$rows_big"
  sql=$("$batch" --sql --connection "$conn" "$(design "$backend" "$t" asis)" </dev/null) || die "torvel-batch --sql failed"
  look_at_machine
  note "measuring the long-text table, $backend, $rows_big rows ($pairs rounds): $sql"
  for ((i = 1; i <= pairs; i++)); do
    run_once "sales-loop-$backend" "$rows_big" "$work/bare_loop" "$conn" "$sql" "$work/out.csv"
    run_once "sales-block-$backend" "$rows_big" "$work/bare_block_loop" "$conn" "$sql" "$work/out.csv"
    run_once "sales-batch-$backend" "$rows_big" "$batch" --output "$work/out.csv" --connection "$conn" \
      "$(design "$backend" "$t" asis)"
  done
done

look_at_machine
note "measuring one 32 MiB value against 32768 values of 1 KiB ($pairs rounds)"
for ((i = 1; i <= pairs; i++)); do
  run_once long-many 32768 "$batch" --output "$work/out.csv" --connection "DSN=TorvelBenchLong;" "$work/long_many.tvd"
  run_once long-one 1 "$batch" --output "$work/out.csv" --connection "DSN=TorvelBenchLong;" "$work/long_one.tvd"
done
look_at_machine

# --- instructions -----------------------------------------------------------------
# count_instructions NAME COMMAND...: the client's instructions under callgrind.
count_instructions() {
  local name=$1
  shift
  valgrind --tool=callgrind --callgrind-out-file="$work/cg-$name.out" "$@" </dev/null >/dev/null 2>"$work/cg.err" \
    || { cat "$work/cg.err" >&2; die "callgrind failed on $name"; }
  sed -n 's/^summary: *//p; s/^totals: *//p' "$work/cg-$name.out" | head -n1 >"$work/ir-$name"
}
declare -A ir_ratio
if [ "$callgrind" = 1 ]; then
  for backend in sqlite pg; do
    t="bench_$rows_profile"
    conn=$(connection "$backend")
    note "counting instructions, $backend, $rows_profile rows"
    count_instructions "loop-$backend" "$work/bare_loop" "$conn" "$(statement "$backend" "$t")" "$work/out.csv"
    count_instructions "batch-$backend" "$batch" --output "$work/out.csv" --connection "$conn" "$(design "$backend" "$t")"
    QT_QPA_PLATFORM=offscreen count_instructions "window-$backend" "$window" "$(design "$backend" "$t")" "$conn" \
      "$work/out.csv"
    ir_ratio[batch-$backend]=$(python3 -c "print(f'{$(cat "$work/ir-batch-$backend") / $(cat "$work/ir-loop-$backend"):.3f}')")
    ir_ratio[window-$backend]=$(python3 -c "print(f'{$(cat "$work/ir-window-$backend") / $(cat "$work/ir-batch-$backend"):.3f}')")
  done
  # The long-text table: each program at 1000 and at the counted rows.
  counted=(1000 "$rows_profile")
  [ "$callgrind_big" = 1 ] && counted+=("$rows_big")
  for backend in sqlite pg; do
    conn=$(connection "$backend" asis)
    for n in $(printf '%s\n' "${counted[@]}" | sort -un); do
      t="sales_$n"
      sql=$("$batch" --sql --connection "$conn" "$(design "$backend" "$t" asis)" </dev/null) || die "torvel-batch --sql failed"
      note "counting instructions, the long-text table, $backend, $n rows"
      count_instructions "sales-loop-$backend-$n" "$work/bare_loop" "$conn" "$sql" "$work/out.csv"
      count_instructions "sales-block-$backend-$n" "$work/bare_block_loop" "$conn" "$sql" "$work/out.csv"
      count_instructions "sales-batch-$backend-$n" "$batch" --output "$work/out.csv" --connection "$conn" \
        "$(design "$backend" "$t" asis)"
    done
  done
fi
# at_rows NAME N: the instructions of NAME at N rows, counted or drawn through
# the counts at 1000 and at the counted rows.
at_rows() {
  if [ -f "$work/ir-$1-$2" ]; then cat "$work/ir-$1-$2"; return; fi
  python3 -c "a, b = $(cat "$work/ir-$1-1000"), $(cat "$work/ir-$1-$rows_profile"); \
print(round(a + (b - a) * ($2 - 1000) / ($rows_profile - 1000)))"
}
sales_ratio() { python3 -c "print(f'{$(at_rows "$1" "$3") / $(at_rows "$2" "$3"):.3f}')"; } # A B N

# --- report --------------------------------------------------------------------
label() { if [ "$1" = sqlite ]; then echo SQLite; else echo PostgreSQL; fi; }
echo
echo "Export of $rows_big / $rows_small rows x 7 columns: wall time, medians of $pairs rounds (loop, torvel-batch,"
echo "window, one after the other); each ratio is the median of the ratios within a round; \"click\" is the"
echo "window's export from the click on; peak RSS the largest of the rounds."
printf '%-10s %8s %8s %8s %10s %8s %12s %8s %11s %11s\n' backend rows "loop s" "batch s" batch/loop \
  "window s" window/batch "click s" click/batch "batch RSS"
declare -A batch_ratio window_ratio
for c in "${cases[@]}"; do
  read -r backend rows <<<"$c"
  batch_ratio[$backend-$rows]=$(ratio_median "batch-$backend-$rows" "loop-$backend-$rows")
  window_ratio[$backend-$rows]=$(ratio_median "window-$backend-$rows" "batch-$backend-$rows")
  printf '%-10s %8s %8.3f %8.3f %10s %8.3f %12s %8.3f %11s %7s MiB\n' "$(label "$backend")" "$rows" \
    "$(median_of "loop-$backend-$rows" 1)" "$(median_of "batch-$backend-$rows" 1)" "${batch_ratio[$backend-$rows]}" \
    "$(median_of "window-$backend-$rows" 1)" "${window_ratio[$backend-$rows]}" \
    "$(median_of "click-$backend-$rows" 1)" "$(ratio_median "click-$backend-$rows" "batch-$backend-$rows")" \
    "$(mib "$(max_of "batch-$backend-$rows" 2)")"
done

echo
echo "Client CPU time (user + system of the program itself; PostgreSQL's server time not in it), medians"
printf '%-10s %8s %8s %8s %10s %8s %12s\n' backend rows "loop s" "batch s" batch/loop "window s" window/batch
for c in "${cases[@]}"; do
  read -r backend rows <<<"$c"
  printf '%-10s %8s %8.2f %8.2f %10s %8.2f %12s\n' "$(label "$backend")" "$rows" \
    "$(median_of "loop-$backend-$rows" 3)" "$(median_of "batch-$backend-$rows" 3)" \
    "$(ratio_median "batch-$backend-$rows" "loop-$backend-$rows" 3)" "$(median_of "window-$backend-$rows" 3)" \
    "$(ratio_median "window-$backend-$rows" "batch-$backend-$rows" 3)"
done

echo
echo "torvel-batch's peak RSS on data sources without StepAPI / UseDeclareFetch (the program asks for them)"
declare -A growth
for backend in sqlite pg; do
  small=$(max_of "asis-$backend-$rows_small" 2)
  big=$(max_of "asis-$backend-$rows_big" 2)
  growth[$backend]=$(python3 -c "print(f'{$big / $small:.2f}')")
  printf '  %-10s %8s rows %6s MiB   %8s rows %6s MiB   growth %s\n' "$(label "$backend")" "$rows_small" \
    "$(mib "$small")" "$rows_big" "$(mib "$big")" "${growth[$backend]}"
done

echo
long_extra=$(difference_median long-one long-many)
printf 'One 32 MiB value from SQLite: %.3f s; the same bytes in 1 KiB values: %.3f s; beyond them (median of the\n' \
  "$(median_of long-one 1)" "$(median_of long-many 1)"
printf 'rounds): %s s; peak RSS %s MiB against %s MiB\n' "$long_extra" "$(mib "$(max_of long-one 2)")" \
  "$(mib "$(max_of long-many 2)")"

if [ "$callgrind" = 1 ]; then
  echo
  echo "Instructions (callgrind, $rows_profile rows, the client only)"
  for backend in sqlite pg; do
    printf '  %-10s torvel-batch / loop %s   window / torvel-batch %s\n' "$(label "$backend")" \
      "${ir_ratio[batch-$backend]}" "${ir_ratio[window-$backend]}"
  done
fi

echo
echo "The long-text table (data sources as users have them), $rows_big rows: wall time, medians of $pairs rounds"
echo "(loop, block loop, torvel-batch, one after the other); peak RSS the largest of the rounds"
printf '  %-10s %8s %8s %8s %10s %11s %12s %12s\n' backend "loop s" "block s" "batch s" batch/loop block/loop \
  "batch RSS" "loop RSS"
for backend in sqlite pg; do
  printf '  %-10s %8.3f %8.3f %8.3f %10s %11s %8s MiB %8s MiB\n' "$(label "$backend")" \
    "$(median_of "sales-loop-$backend" 1)" "$(median_of "sales-block-$backend" 1)" "$(median_of "sales-batch-$backend" 1)" \
    "$(ratio_median "sales-batch-$backend" "sales-loop-$backend")" "$(ratio_median "sales-block-$backend" "sales-loop-$backend")" \
    "$(mib "$(max_of "sales-batch-$backend" 2)")" "$(mib "$(max_of "sales-loop-$backend" 2)")"
done
declare -A sales_ir
if [ "$callgrind" = 1 ]; then
  echo
  echo "The long-text table, instructions (callgrind, the client only) against the one-row loop; at $rows_big rows"
  [ -f "$work/ir-sales-batch-sqlite-$rows_big" ] && echo "counted" || echo "drawn through the counts at 1000 and $rows_profile rows"
  printf '  %-10s %10s %14s %14s %16s\n' backend rows "batch/loop" "block/loop" "batch/block"
  for backend in sqlite pg; do
    for n in "$rows_profile" "$rows_big"; do
      printf '  %-10s %10s %14s %14s %16s\n' "$(label "$backend")" "$n" \
        "$(sales_ratio "sales-batch-$backend" "sales-loop-$backend" "$n")" \
        "$(sales_ratio "sales-block-$backend" "sales-loop-$backend" "$n")" \
        "$(sales_ratio "sales-batch-$backend" "sales-block-$backend" "$n")"
    done
    sales_ir[$backend]=$(sales_ratio "sales-batch-$backend" "sales-loop-$backend" "$rows_big")
  done
fi

maria_measure

echo
busiest=$(printf '%s\n' "${busy_seen[@]}" | sort -n | tail -n1)
echo "Other work on the machine between the cases: ${busy_seen[*]} % of all cores busy"
if [ "$busiest" -gt 20 ]; then
  echo "  WARNING: the machine was busy with other work: trust the ratios and the instruction counts more than the times"
fi

echo
echo "Targets at $rows_big rows:"
within() { python3 -c "import sys; sys.exit(0 if $1 <= $2 else 1)"; }
verdict() { if within "$1" "$2"; then echo met; else echo MISSED; fi; }
missed_time=()
for backend in sqlite pg; do
  target=$sqlite_target
  [ "$backend" = pg ] && target=$pg_target
  r=${batch_ratio[$backend-$rows_big]}
  v=$(verdict "$r" "$target")
  [ "$v" = met ] || missed_time+=("$backend")
  printf '  %-10s torvel-batch / loop              %6s <= %-5s %s\n' "$(label "$backend")" "$r" "$target" "$v"
  r=${window_ratio[$backend-$rows_big]}
  printf '  %-10s window / torvel-batch            %6s <= %-5s %s\n' "$(label "$backend")" "$r" "$window_target" \
    "$(verdict "$r" "$window_target")"
  printf '  %-10s RSS large / small count, as is   %6s <= %-5s %s\n' "$(label "$backend")" "${growth[$backend]}" \
    "$growth_target" "$(verdict "${growth[$backend]}" "$growth_target")"
  for kind in batch asis; do
    m=$(mib "$(max_of "$kind-$backend-$rows_big" 2)")
    printf '  %-10s RSS MiB at the large count, %-5s %6s <= %-5s %s\n' "$(label "$backend")" "$kind" "$m" \
      "$rss_target_mib" "$(verdict "$m" "$rss_target_mib")"
  done
done
printf '  %-10s one 32 MiB value, s beyond        %6s <= %-5s %s\n' SQLite "$long_extra" "$long_target_s" \
  "$(verdict "$long_extra" "$long_target_s")"
if [ "$callgrind" = 1 ]; then
  printf '  %-10s long text, instructions batch/loop %6s <= %-5s %s\n' SQLite "${sales_ir[sqlite]}" "$sales_sqlite_target" \
    "$(verdict "${sales_ir[sqlite]}" "$sales_sqlite_target")"
  printf '  %-10s long text, instructions batch/loop %6s <= %-5s %s\n' PostgreSQL "${sales_ir[pg]}" "$sales_pg_target" \
    "$(verdict "${sales_ir[pg]}" "$sales_pg_target")"
fi

# --- where the time goes -----------------------------------------------------------
# top_of DATA SORT-KEYS N: the N largest self-time entries of a perf recording.
top_of() {
  perf report -i "$1" --no-children --sort "$2" --stdio 2>/dev/null \
    | awk -v n="$3" '/^ +[0-9]+\.[0-9]+%/ && shown < n { sub(/[ -]+$/, ""); print; shown++ }'
}
profile_targets=()
case "$profile" in
  always) profile_targets=(sqlite pg) ;;
  auto) profile_targets=("${missed_time[@]}") ;;
esac
if [ "${#profile_targets[@]}" -gt 0 ] && [ "$have_perf" -eq 0 ]; then
  note "perf is not usable here (Debian package linux-perf); no profile"
  profile_targets=()
fi
for backend in "${profile_targets[@]}"; do
  echo
  echo "Profile of torvel-batch, $(label "$backend"), $rows_profile rows (perf, self time, top 25):"
  perf record -q -o "$work/perf-$backend.data" -- "$batch" --output "$work/out.csv" --connection "$(connection "$backend")" \
    "$(design "$backend" "bench_$rows_profile")" </dev/null >/dev/null 2>"$work/perf.err" \
    || { cat "$work/perf.err" >&2; die "perf record failed"; }
  top_of "$work/perf-$backend.data" dso,symbol 25
  echo "By library:"
  top_of "$work/perf-$backend.data" dso 10
  if [ "$callgrind" = 1 ]; then
    echo "Instructions against the loop, function by function (callgrind):"
    python3 "$here/callgrind_diff.py" "$work/cg-loop-$backend.out" "$work/cg-batch-$backend.out" 15
  fi
done
