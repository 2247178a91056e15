#!/usr/bin/env bash
# Benchmark: 65,536 records x 10 columns into an existing template with
# styles and formulas, sheetconv against openpyxl doing the same
# load-write-save, each timed with /usr/bin/time -v (wall time, peak memory).
#   bench/sheetconv/run.sh [path/to/sheetconv] [rows]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
sheetconv=${1:-$root/build/bin/sheetconv}
rows=${2:-65536}
py=/usr/bin/python3   # the interpreter that has python3-openpyxl
[ -x "$sheetconv" ] || { echo "sheetconv not found: $sheetconv (build it first)" >&2; exit 1; }

work=$(mktemp -d /tmp/sheetconv-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
echo "data: $rows records x 10 columns in $work"
"$py" "$here/make_data.py" "$work/data.csv" "$work/template.xlsx" "$rows"
cp "$work/template.xlsx" "$work/sheetconv.xlsx"

measure() {  # label, command...: wall and CPU seconds, peak RSS in MB
  local label=$1; shift
  /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null
  awk -F': ' -v label="$label" '
    /Elapsed \(wall clock\)/ { n = split($2, p, ":"); wall = 0; for (i = 1; i <= n; i++) wall = wall * 60 + p[i] }
    /User time/ { cpu += $2 }
    /System time/ { cpu += $2 }
    /Maximum resident set size/ { rss = $2 / 1024 }
    END { printf "%-10s %8.2f s %8.2f s %9.1f MB\n", label, wall, cpu, rss
          printf "%s %s %s\n", wall, cpu, rss > "'"$work"'/" label ".result" }' "$work/time.txt"
}

echo "program      wall time   CPU time   peak memory"
measure sheetconv "$sheetconv" "$work/data.csv" "$work/sheetconv.xlsx" -Sheet:明細 -Row:4 -Col:1 -NoDisp -NoSave
measure openpyxl "$py" "$here/openpyxl_fill.py" "$work/data.csv" "$work/template.xlsx" "$work/openpyxl.xlsx" 明細 4 1

read -r s_wall s_cpu s_rss < "$work/sheetconv.result"
read -r o_wall o_cpu o_rss < "$work/openpyxl.result"
awk -v sw="$s_wall" -v ow="$o_wall" -v sc="$s_cpu" -v oc="$o_cpu" -v sr="$s_rss" -v orss="$o_rss" 'BEGIN {
  printf "sheetconv: %.1fx faster (wall), %.1fx less CPU, %.0f%% of openpyxl'\''s peak memory\n",
         ow / (sw > 0 ? sw : 0.01), oc / (sc > 0 ? sc : 0.01), 100 * sr / orss }'

# The result must still be a workbook that openpyxl reads, with the last record in place.
"$py" - "$work/sheetconv.xlsx" "$rows" <<'PY'
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
ws = wb["明細"]
last = int(sys.argv[2]) + 3
row = next(ws.iter_rows(min_row=last, max_row=last, max_col=10, values_only=True))
assert row[0] == int(sys.argv[2]), row
assert wb["集計"]["B1"].value == "='明細'!N5"
print("check: last record", row[:3], "... ok")
PY
ls -l "$work"/*.xlsx | awk '{printf "%-12s %s bytes\n", $NF, $5}' | sed "s|$work/||"
