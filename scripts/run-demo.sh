#!/usr/bin/env bash
# Installs what is missing, builds, makes the demo SQLite database, registers
# it as the data source "TorvelDemo" in a private odbc.ini (this command's
# own; nothing in /etc or your home changes) and starts the designer on it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build torvel torvel-batch sheetconv

demo="$root/build/demo"
bash scripts/demo/make_demo_db.sh "$demo" >/dev/null
export ODBCSYSINI="$demo" ODBCINI="$demo/odbc.ini" LC_ALL=C.UTF-8

# First run: settings that point at the demo data source and a CSV file
# beside it. Later runs keep whatever the user saved.
ini="$root/build/bin/torvelo.ini"
if [ ! -f "$ini" ]; then
  printf '[環境設定]\r\nデータソース名=TorvelDemo\r\nＯＤＢＣ文字列=DSN=TorvelDemo;\r\nＣＳＶファイル=%s\r\nＳＱＬ表示=ON\r\nヘッダー表示=ON\r\n作業フォルダ=%s/\r\n' \
    "$demo/売上.csv" "$root/scripts/demo" | iconv -f UTF-8 -t CP932 > "$ini"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: start it under a virtual one with"
  echo "  xvfb-run -a -s '-screen 0 1280x1024x24' scripts/run-demo.sh"
  exit 1
fi
exec build/bin/torvel
