#!/usr/bin/env bash
# Export benchmark: torvel-batch against the bare ODBC loop (bare_loop.c) on
# the same query, SQLite and PostgreSQL, at BENCH_SMALL_ROWS and BENCH_ROWS
# rows of 7 mixed columns; and the same export run through the designer
# window ("作成" under the offscreen platform, bench_window_export) against
# torvel-batch. Run by hand; never part of the tests or of CI.
#
#   bench/export/run.sh
#
# Builds torvel-batch and bench_window_export (Release, in build-bench),
# compiles the loop, generates
# the data in a temporary folder, starts the private PostgreSQL (and MariaDB)
# of scripts/db/servers.sh there, measures, prints a table, stops the servers
# and removes the folder.
#
# Environment (all optional):
#   BENCH_ROWS=1000000       rows of the large table
#   BENCH_SMALL_ROWS=10000   rows of the small table
#   BENCH_PROFILE_ROWS=100000  rows of the table profiled
#   BENCH_RUNS=5             runs per program and case; the best wall time counts
#                            (the machine's speed can drift by half between runs)
#   BENCH_PROFILE=auto       auto: profile torvel-batch where it misses the time
#                            target; always; never
#   BENCH_PROFILE_TOOL=perf  perf: where torvel-batch's time goes (a second);
#                            callgrind: instructions of torvel-batch against the
#                            loop, function by function (minutes; exact even on
#                            a busy machine)
#   BENCH_KEEP=0             1 keeps the temporary folder (servers are stopped)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build="$root/build-bench"

rows_big=${BENCH_ROWS:-1000000}
rows_small=${BENCH_SMALL_ROWS:-10000}
rows_profile=${BENCH_PROFILE_ROWS:-100000}
runs=${BENCH_RUNS:-5}
profile=${BENCH_PROFILE:-auto}
profile_tool=${BENCH_PROFILE_TOOL:-perf}
keep=${BENCH_KEEP:-0}

time_target=1.10   # torvel-batch's best time / the loop's best time, at most
window_target=1.20 # the designer window's best time / torvel-batch's best time, at most
memory_target=1.10 # torvel-batch's peak RSS at the large count / at the small count, at most

die() { echo "run.sh: error: $*" >&2; exit 1; }
note() { echo "run.sh: $*" >&2; }

for n in "$rows_big" "$rows_small" "$rows_profile" "$runs"; do
  [[ "$n" =~ ^[1-9][0-9]*$ ]] || die "row counts and BENCH_RUNS must be positive whole numbers"
done

# --- tools -------------------------------------------------------------------
[ -x /usr/bin/time ] || die "/usr/bin/time not found: install the Debian package 'time' (apt-get install time)"
for tool in cmake ninja cc sqlite3 psql python3 runuser; do
  command -v "$tool" >/dev/null || die "$tool not found; run scripts/setup.sh"
done
[ -e /usr/include/sql.h ] || die "unixODBC headers not found; run scripts/setup.sh"
case "$profile" in auto | always | never) ;; *) die "BENCH_PROFILE is auto, always or never" ;; esac
case "$profile_tool" in
  perf) have_profiler=0
    if command -v perf >/dev/null && perf stat -e task-clock true >/dev/null 2>&1; then have_profiler=1; fi ;;
  callgrind) have_profiler=0
    if command -v valgrind >/dev/null && command -v callgrind_annotate >/dev/null; then have_profiler=1; fi ;;
  *) die "BENCH_PROFILE_TOOL is perf or callgrind" ;;
esac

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
note "building torvel-batch and bench_window_export (Release) in build-bench"
if ! { cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  && ninja -C "$build" torvel-batch bench_window_export; } >"$work/build.log" 2>&1; then
  tail -n 40 "$work/build.log" >&2
  die "building the programs failed"
fi
batch="$build/bin/torvel-batch"
window="$build/bench/bench_window_export"

cc -O2 -Wall -o "$work/bare_loop" "$here/bare_loop.c" -lodbc || die "compiling bare_loop.c failed"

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
if [ "$profile" != never ] && [ "$rows_profile" != "$rows_small" ] && [ "$rows_profile" != "$rows_big" ]; then
  tables+=("bench_$rows_profile")
fi
[ "$rows_small" != "$rows_big" ] || die "BENCH_SMALL_ROWS must differ from BENCH_ROWS"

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

# --- data sources --------------------------------------------------------------
# The drivers come from the servers' odbcinst.ini (ODBCSYSINI); the data
# sources are the benchmark's own, with the memory settings of DRIVERS.md.
cat >"$work/odbc.ini" <<EOF
[TorvelBenchSQLite]
Description=Torvel export benchmark (SQLite)
Driver=TorvelSQLite3
Database=$sqlite_db
StepAPI=1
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
EOF
export ODBCINI="$work/odbc.ini"
export LC_ALL=C.UTF-8

conn_sqlite='DSN=TorvelBenchSQLite;'
conn_pg="DSN=TorvelBenchPg;UID=$TORVEL_TEST_PG_USER;PWD=$TORVEL_TEST_PG_PASSWORD;"
connection() { if [ "$1" = sqlite ]; then echo "$conn_sqlite"; else echo "$conn_pg"; fi; }

for backend in sqlite pg; do
  if [ "$backend" = sqlite ]; then dsn=TorvelBenchSQLite; stored='DSN=TorvelBenchSQLite;'
  else dsn=TorvelBenchPg; stored="DSN=TorvelBenchPg;UID=$TORVEL_TEST_PG_USER;"; fi
  for t in "${tables[@]}"; do
    python3 "$here/make_design.py" "$work/$backend-$t.tvd" "$dsn" "$stored" "$t" "${columns[@]}" \
      || die "writing the condition file failed"
  done
done

# The loop runs the very statement torvel-batch builds for the design.
statement() {
  "$batch" --sql --connection "$(connection "$1")" "$work/$1-$2.tvd" </dev/null
}

# --- measuring -----------------------------------------------------------------
# run_once NAME ROWS COMMAND...: one run under /usr/bin/time -v; appends
# "wall-seconds peak-kB cpu-seconds" to $work/NAME.runs and checks the file
# has ROWS+1 lines. CPU is the program's own user + system time (for
# PostgreSQL the server's share is not in it).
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

best_time() { sort -n "$work/$1.runs" | head -n1 | cut -d' ' -f1; }
peak_rss() { cut -d' ' -f2 "$work/$1.runs" | sort -n | tail -n1; }
best_cpu() { cut -d' ' -f3 "$work/$1.runs" | sort -n | head -n1; }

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
busiest=0

declare -a cases=()
for backend in sqlite pg; do
  for rows in "$rows_small" "$rows_big"; do
    t="bench_$rows"
    sql=$(statement "$backend" "$t") || die "torvel-batch --sql failed for $backend $t"
    conn=$(connection "$backend")
    busy=$(busy_percent)
    [ "$busy" -le "$busiest" ] || busiest=$busy
    note "measuring $backend, $rows rows ($runs runs each; other work on the machine: $busy % of the cores): $sql"
    # Interleaved, so that drift of the machine hits the programs alike. The
    # window program is timed whole, start-up and first activation included.
    for ((i = 1; i <= runs; i++)); do
      run_once "loop-$backend-$rows" "$rows" "$work/bare_loop" "$conn" "$sql" "$work/out.csv"
      run_once "batch-$backend-$rows" "$rows" "$batch" --output "$work/out.csv" --connection "$conn" \
        "$work/$backend-$t.tvd"
      QT_QPA_PLATFORM=offscreen run_once "window-$backend-$rows" "$rows" "$window" "$work/$backend-$t.tvd" "$conn" \
        "$work/out.csv"
    done
    busy=$(busy_percent)
    [ "$busy" -le "$busiest" ] || busiest=$busy
    cases+=("$backend $rows")
  done
done

# --- report --------------------------------------------------------------------
label() { if [ "$1" = sqlite ]; then echo SQLite; else echo PostgreSQL; fi; }
echo
echo "Export of $rows_big / $rows_small rows x 7 columns; wall time best of $runs, peak RSS the largest of the runs"
printf '%-10s %9s %12s %15s %7s %15s %19s\n' backend rows "bare loop s" "torvel-batch s" ratio "loop peak RSS" "torvel peak RSS"
declare -A ratio_of rss_of
for c in "${cases[@]}"; do
  read -r backend rows <<<"$c"
  lt=$(best_time "loop-$backend-$rows")
  bt=$(best_time "batch-$backend-$rows")
  lr=$(peak_rss "loop-$backend-$rows")
  br=$(peak_rss "batch-$backend-$rows")
  ratio=$(python3 -c "print(f'{$bt / $lt:.2f}')")
  ratio_of[$backend-$rows]=$ratio
  rss_of[$backend-$rows]=$br
  printf '%-10s %9s %12s %15s %7s %12.1f MB %16.1f MB\n' "$(label "$backend")" "$rows" "$lt" "$bt" "$ratio" \
    "$(python3 -c "print($lr / 1024)")" "$(python3 -c "print($br / 1024)")"
done

echo
echo "The same export through the designer window (\"作成\", offscreen): wall time best of $runs"
printf '%-10s %9s %15s %10s %7s %19s\n' backend rows "torvel-batch s" "window s" ratio "window peak RSS"
declare -A window_ratio_of
for c in "${cases[@]}"; do
  read -r backend rows <<<"$c"
  bt=$(best_time "batch-$backend-$rows")
  wt=$(best_time "window-$backend-$rows")
  wr=$(peak_rss "window-$backend-$rows")
  ratio=$(python3 -c "print(f'{$wt / $bt:.2f}')")
  window_ratio_of[$backend-$rows]=$ratio
  printf '%-10s %9s %15s %10s %7s %16.1f MB\n' "$(label "$backend")" "$rows" "$bt" "$wt" "$ratio" \
    "$(python3 -c "print($wr / 1024)")"
done

echo
echo "Client CPU time (user + system of the program itself, best of $runs; PostgreSQL's server time not included)"
printf '%-10s %9s %12s %15s %7s\n' backend rows "bare loop s" "torvel-batch s" ratio
for c in "${cases[@]}"; do
  read -r backend rows <<<"$c"
  lc=$(best_cpu "loop-$backend-$rows")
  bc=$(best_cpu "batch-$backend-$rows")
  printf '%-10s %9s %12s %15s %7s\n' "$(label "$backend")" "$rows" "$lc" "$bc" \
    "$(python3 -c "print(f'{$bc / max($lc, 0.01):.2f}')")"
done

echo
echo "Other work on the machine before and after the cases: up to $busiest % of all cores busy"
if [ "$busiest" -gt 20 ]; then
  echo "  WARNING: the machine was busy with other work; the wall times are not reliable, run again when it is idle"
fi

echo
echo "Targets at $rows_big rows: torvel-batch time <= ${time_target} x the loop's; the window's time <= ${window_target} x"
echo "torvel-batch's; torvel-batch peak RSS <= ${memory_target} x its figure at $rows_small rows. (At $rows_small rows the"
echo "times are mostly start-up: loading Qt, connecting, reading the catalog; they are shown, not judged.)"
missed_time=()
within() { python3 -c "import sys; sys.exit(0 if $1 <= $2 else 1)"; }
for backend in sqlite pg; do
  r=${ratio_of[$backend-$rows_big]}
  if within "$r" "$time_target"; then verdict=met; else verdict=MISSED; missed_time+=("$backend"); fi
  printf '  %-10s torvel-batch / loop   %s  %s\n' "$(label "$backend")" "$r" "$verdict"
  r=${window_ratio_of[$backend-$rows_big]}
  if within "$r" "$window_target"; then verdict=met; else verdict=MISSED; fi
  printf '  %-10s window / torvel-batch %s  %s\n' "$(label "$backend")" "$r" "$verdict"
  m=$(python3 -c "print(f'{${rss_of[$backend-$rows_big]} / ${rss_of[$backend-$rows_small]}:.2f}')")
  if within "$m" "$memory_target"; then verdict=met; else verdict=MISSED; fi
  printf '  %-10s memory %s / %s rows  %s  %s\n' "$(label "$backend")" "$rows_big" "$rows_small" "$m" "$verdict"
done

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
if [ "${#profile_targets[@]}" -gt 0 ] && [ "$have_profiler" -eq 0 ]; then
  note "$profile_tool is not usable here (Debian package linux-perf or valgrind); no profile"
  profile_targets=()
fi
for backend in "${profile_targets[@]}"; do
  t="bench_$rows_profile"
  conn=$(connection "$backend")
  echo
  if [ "$profile_tool" = perf ]; then
    echo "Profile of torvel-batch, $(label "$backend"), $rows_profile rows (perf, self time, top 25):"
    perf record -q -o "$work/perf-$backend.data" -- "$batch" --output "$work/out.csv" \
      --connection "$conn" "$work/$backend-$t.tvd" </dev/null >/dev/null 2>"$work/perf.err" \
      || { cat "$work/perf.err" >&2; die "perf record failed"; }
    top_of "$work/perf-$backend.data" dso,symbol 25
    echo "By library:"
    top_of "$work/perf-$backend.data" dso 10
  else
    echo "torvel-batch against the loop, $(label "$backend"), $rows_profile rows (callgrind, client instructions):"
    sql=$(statement "$backend" "$t")
    valgrind --tool=callgrind --callgrind-out-file="$work/cg-loop-$backend.out" \
      "$work/bare_loop" "$conn" "$sql" "$work/out.csv" </dev/null >/dev/null 2>"$work/cg.err" \
      || { cat "$work/cg.err" >&2; die "callgrind failed on the loop"; }
    valgrind --tool=callgrind --callgrind-out-file="$work/cg-batch-$backend.out" \
      "$batch" --output "$work/out.csv" --connection "$conn" "$work/$backend-$t.tvd" </dev/null >/dev/null 2>"$work/cg.err" \
      || { cat "$work/cg.err" >&2; die "callgrind failed on torvel-batch"; }
    python3 "$here/callgrind_diff.py" "$work/cg-loop-$backend.out" "$work/cg-batch-$backend.out" 15
  fi
  rm -f "$work/out.csv"
done
