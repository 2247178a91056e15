#!/usr/bin/env bash
# Installs what is missing, builds, makes the demo SQLite database, registers
# it as the data source "TorvelDemo" in a private odbc.ini (this command's
# own; nothing in /etc or your home changes) and runs the program on it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build

demo="$root/build/demo"
bash scripts/demo/make_demo_db.sh "$demo" >/dev/null
export ODBCSYSINI="$demo" ODBCINI="$demo/odbc.ini" LC_ALL=C.UTF-8

if [ -x build/src/torvel-batch ]; then
  echo "The designer window is not built yet; running the demo design without windows:"
  build/src/torvel-batch --sql "$root/scripts/demo/sales.tvd"
  build/src/torvel-batch --output "$demo/sales.csv" "$root/scripts/demo/sales.tvd"
  echo "CSV written to $demo/sales.csv:"
  head -n 5 "$demo/sales.csv" | iconv -f CP932 -t UTF-8
else
  echo "The designer window is not built yet. The demo database is ready:"
  isql -b TorvelDemo <<< "SELECT COUNT(*) FROM 売上"
fi
