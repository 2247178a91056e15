#!/usr/bin/env bash
# Prints the SQL that makes the benchmark's table with a long text column as
# its last column, for sqlite3, psql or mariadb to read:
#
#   sales_table.sh sqlite|pg|maria ROWS TABLE
#
# id integer, code varchar(10), name varchar(40) (Japanese in 30 % of the
# rows; commas and double quotes in the rest), price numeric(10,2), qty
# integer, sold_at timestamp, note text: NULL in 10 % of the rows, else 11 to
# 159 bytes with commas, double quotes and Japanese. The same rows in the
# three databases.
set -euo pipefail

kind=${1:-}
rows=${2:-}
table=${3:-}
case "$kind" in sqlite | pg | maria) ;; *) echo "usage: sales_table.sh sqlite|pg|maria ROWS TABLE" >&2; exit 2 ;; esac
[[ "$rows" =~ ^[1-9][0-9]*$ ]] || { echo "sales_table.sh: ROWS must be a positive whole number" >&2; exit 2; }
[[ "$table" =~ ^[a-z_][a-z0-9_]*$ ]] || { echo "sales_table.sh: TABLE must be a plain lower-case name" >&2; exit 2; }

# 120 characters, 132 bytes; a note is a cut of it twice over, 11 to 147 characters.
long='Order note: shipped, "fragile"; call before delivery. 配達前に連絡 - the rest is filler text to reach the longest value of all'
name="CASE WHEN id % 10 < 3 THEN '株式会社 山田商店 ' || id ELSE 'Customer, \"' || id || '\" Ltd' END"
note="CASE WHEN id % 10 = 4 THEN NULL ELSE substr('$long' || ' #' || id || ' ' || '$long', 1, 11 + (id * 13) % 137) END"

case "$kind" in
sqlite)
  cat <<EOF
PRAGMA journal_mode = OFF;
PRAGMA synchronous = OFF;
DROP TABLE IF EXISTS $table;
CREATE TABLE $table (id INTEGER NOT NULL PRIMARY KEY, code VARCHAR(10), name VARCHAR(40), price NUMERIC(10,2),
                     qty INTEGER, sold_at TIMESTAMP, note TEXT);
BEGIN;
WITH RECURSIVE s(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM s WHERE id < $rows)
INSERT INTO $table
SELECT id, printf('C%07d', id % 10000000), $name, ((id * 7919) % 10000000) / 100.0, (id * 31) % 1000,
       datetime(1577836800 + id * 37, 'unixepoch'), $note
FROM s;
COMMIT;
EOF
  ;;
pg)
  cat <<EOF
SET client_min_messages = warning;
DROP TABLE IF EXISTS $table;
CREATE TABLE $table (id integer NOT NULL PRIMARY KEY, code varchar(10), name varchar(40), price numeric(10,2),
                     qty integer, sold_at timestamp, note text);
INSERT INTO $table
SELECT id, 'C' || lpad((id % 10000000)::text, 7, '0'), $name, ((id::bigint * 7919) % 10000000) / 100.0, (id * 31) % 1000,
       timestamp '2020-01-01 00:00:00' + (id::bigint * 37) * interval '1 second', $note
FROM generate_series(1, $rows) AS g(id);
VACUUM ANALYZE $table;
EOF
  ;;
maria)
  cat <<EOF
SET sql_mode = CONCAT(@@sql_mode, ',PIPES_AS_CONCAT');
DROP TABLE IF EXISTS $table;
CREATE TABLE $table (id INT NOT NULL PRIMARY KEY, code VARCHAR(10), name VARCHAR(40), price DECIMAL(10,2),
                     qty INT, sold_at DATETIME, note TEXT) DEFAULT CHARSET=utf8mb4;
INSERT INTO $table
SELECT id, CONCAT('C', LPAD(id % 10000000, 7, '0')), $name, ((id * 7919) % 10000000) / 100.0, (id * 31) % 1000,
       TIMESTAMP '2020-01-01 00:00:00' + INTERVAL (id * 37) SECOND, $note
FROM (SELECT CAST(seq AS SIGNED) AS id FROM seq_1_to_$rows) AS s;
EOF
  ;;
esac
