#!/bin/bash
# Fails when a source under src/ includes a header from a folder that comes
# later in the layer list of docs/architecture.md (its numbered lines, bottom
# layer first; folders on one line are one layer).
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
declare -A rank
while IFS= read -r line; do
    [[ $line =~ ^([0-9]+)\.\  ]] || continue
    n=${BASH_REMATCH[1]}
    rest=${line%%—*}
    while [[ $rest =~ \`([a-z_]+)/\` ]]; do
        rank[${BASH_REMATCH[1]}]=$n
        rest=${rest#*"${BASH_REMATCH[0]}"}
    done
done < "$root/docs/architecture.md"
if (( ${#rank[@]} == 0 )); then
    echo "check-layers: no layer list found in docs/architecture.md" >&2
    exit 2
fi

status=0
for dir in "$root"/src/*/; do
    folder=$(basename "$dir")
    if [[ -z ${rank[$folder]:-} ]]; then
        echo "check-layers: src/$folder/ is not in the layer list of docs/architecture.md" >&2
        status=1
        continue
    fi
    while IFS=: read -r file lineno target; do
        if [[ -n ${rank[$target]:-} ]] && (( rank[$target] > rank[$folder] )); then
            echo "check-layers: ${file#"$root"/}:$lineno includes $target/, a later layer than $folder/" >&2
            status=1
        fi
    done < <(grep -rnoE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[a-z_]+/' "$dir" \
             | sed -E 's/#[[:space:]]*include[[:space:]]+"([a-z_]+)\/$/\1/; s/:[[:space:]]*/:/2')
done
# The database layer reports through results: it neither asks nor tells the
# user anything, nor ends the program.
while IFS= read -r hit; do
    echo "check-layers: ${hit#"$root"/}: the database layer shows no message and ends no program" >&2
    status=1
done < <(grep -rnE '#[[:space:]]*include[[:space:]]+"common/prompts\.h"|endProgram|showMessage' "$root/src/db" || true)
exit $status
