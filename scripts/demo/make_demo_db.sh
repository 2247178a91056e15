#!/usr/bin/env bash
# Makes the demo SQLite database (sales with Japanese names and values,
# customers, a view) and a private odbc.ini that registers it as the data
# source "TorvelDemo". Usage: make_demo_db.sh DIR
set -euo pipefail
dir=${1:?usage: make_demo_db.sh DIR}
mkdir -p "$dir"
db="$dir/demo.db"
rm -f "$db"
sqlite3 "$db" <<'SQL'
CREATE TABLE 顧客 (
  顧客コード INTEGER PRIMARY KEY,
  顧客名 VARCHAR(60),
  地域 VARCHAR(20),
  登録日 DATE
);
CREATE TABLE 売上 (
  伝票番号 INTEGER PRIMARY KEY,
  日付 DATE,
  顧客コード INTEGER,
  商品名 VARCHAR(60),
  数量 INTEGER,
  単価 NUMERIC(10,2),
  金額 NUMERIC(12,2),
  備考 VARCHAR(200)
);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50)
INSERT INTO 顧客
SELECT i,
       printf('%s商事%d', CASE i % 5 WHEN 0 THEN '東京' WHEN 1 THEN '大阪' WHEN 2 THEN '名古屋' WHEN 3 THEN '福岡' ELSE '札幌' END, i),
       CASE i % 5 WHEN 0 THEN '関東' WHEN 1 THEN '関西' WHEN 2 THEN '中部' WHEN 3 THEN '九州' ELSE '北海道' END,
       date('2020-01-01', '+' || (i * 11) || ' days')
FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)
INSERT INTO 売上
SELECT i,
       date('2024-01-01', '+' || (i % 366) || ' days'),
       1 + (i * 7) % 50,
       CASE i % 6 WHEN 0 THEN 'りんご' WHEN 1 THEN 'みかん' WHEN 2 THEN 'ぶどう（箱入り）'
                  WHEN 3 THEN 'Tea, green' WHEN 4 THEN '特製"あんぱん"' ELSE 'メロン～大玉' END,
       1 + i % 12,
       100 + (i % 9) * 50,
       (1 + i % 12) * (100 + (i % 9) * 50),
       CASE WHEN i % 10 = 0 THEN NULL WHEN i % 97 = 0 THEN '複数行の' || char(13, 10) || '備考' ELSE '' END
FROM n;
CREATE VIEW 地域別売上 AS
  SELECT 顧客.地域 AS 地域, 売上.日付 AS 日付, 売上.金額 AS 金額
  FROM 売上 JOIN 顧客 ON 売上.顧客コード = 顧客.顧客コード;
SQL

cat > "$dir/odbcinst.ini" <<EOF
[TorvelDemoSQLite3]
Description=SQLite3 ODBC driver
Driver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so
EOF
cat > "$dir/odbc.ini" <<EOF
[TorvelDemo]
Description=Torvel demo database
Driver=TorvelDemoSQLite3
Database=$db
StepAPI=1
EOF
echo "$db"
