#!/bin/bash
# Fails when a source under src/ includes a header from a folder that comes
# later in the layer list of docs/architecture.md (its numbered lines before
# the first heading, bottom layer first; folders on one line are one layer).
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
declare -A rank
while IFS= read -r line; do
    [[ $line == '## '* ]] && break # the targets and data flows below number other things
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
# The build holds the same order: the library of each layer up to designer/
# links the library of the layer below it and no other of the program's, and
# the workbook converter links the common layer alone.
declare -A folder_at
for f in "${!rank[@]}"; do folder_at[${rank[$f]}]+="$f "; done
below=
for ((n = 1; n <= ${#folder_at[@]}; n++)); do
    read -ra layer <<<"${folder_at[$n]:-}"
    # The windows (torvelui) and the programs are built otherwise.
    if (( ${#layer[@]} != 1 )) || [[ ${layer[0]} == ui ]]; then
        break
    fi
    set -- "${layer[0]}"
    links=$(sed -nE "s/^target_link_libraries\(torvel_$1 (.*)\)$/\1/p" "$root/src/CMakeLists.txt")
    if [[ -z $links ]]; then
        echo "check-layers: src/CMakeLists.txt has no library torvel_$1 for $1/" >&2
        status=1
    else
        theirs=$(grep -oE 'torvel_[a-z_]+' <<<"$links" | sort -u | xargs || true)
        if [[ $theirs != "${below:+torvel_$below}" ]]; then
            echo "check-layers: torvel_$1 links [${theirs}] of the layer libraries; it must link [${below:+torvel_$below}]" >&2
            status=1
        fi
    fi
    below=$1
done
theirs=$(sed -nE 's/^target_link_libraries\((.*)\)$/\1/p' "$root/tools/sheetconv/CMakeLists.txt" | grep -oE 'torvel[a-z_]*' | sort -u | xargs || true)
if [[ $theirs != torvel_common ]]; then
    echo "check-layers: tools/sheetconv links [${theirs}] of the program; it must link torvel_common alone" >&2
    status=1
fi

# The database layer reports through results: it neither asks nor tells the
# user anything, nor ends the program.
while IFS= read -r hit; do
    echo "check-layers: ${hit#"$root"/}: the database layer shows no message and ends no program" >&2
    status=1
done < <(grep -rnE '#[[:space:]]*include[[:space:]]+"common/prompts\.h"|endProgram|showMessage' "$root/src/db" || true)

# Every driver call that can wait on the server goes through odbc_call::waited
# (src/db/odbc_call.h), which passes the function as a value: none is called
# by name. The block and value readers are reached only through Cursor's
# waited calls; the driver's name and psqlODBC's own settings are answered
# from the driver's memory.
waiting='SQL(DriverConnect|Connect|BrowseConnect|ExecDirect|Execute|Prepare|Fetch|FetchScroll|ExtendedFetch|GetData|Tables|Columns|Statistics|PrimaryKeys|ForeignKeys|SpecialColumns|Procedures|ProcedureColumns|GetTypeInfo|TablePrivileges|ColumnPrivileges|GetInfo|GetConnectAttr|MoreResults|CloseCursor|NumResultCols|DescribeCol|ColAttribute|SetPos)[AW]?[[:space:]]*\(|SQLFreeStmt[[:space:]]*\([^)]*SQL_CLOSE'
unwaited_ok='^src/db/(row_block|column_reader|driver_kind|psqlodbc_options)\.cpp:'
while IFS= read -r hit; do
    rel=${hit#"$root"/}
    [[ $rel =~ $unwaited_ok ]] && continue
    [[ ${rel#*:*:} =~ ^[[:space:]]*// ]] && continue
    echo "check-layers: $rel: a driver call that can wait on the server goes through odbc_call::waited" >&2
    status=1
done < <(grep -rnE "$waiting" "$root/src" || true)
while IFS= read -r hit; do
    rel=${hit#"$root"/}
    [[ $rel =~ ^src/db/(cursor\.h|cursor\.cpp|row_block\.cpp): ]] && continue
    echo "check-layers: $rel: the block reader is Cursor's, which waits through odbc_call" >&2
    status=1
done < <(grep -rnE '#[[:space:]]*include[[:space:]]+"db/row_block\.h"' "$root/src" || true)
while IFS= read -r hit; do
    rel=${hit#"$root"/}
    [[ $rel =~ ^src/db/(cursor|row_block)\.h: ]] && continue
    echo "check-layers: $rel: the value reader is Cursor's and the block reader's, which wait through odbc_call" >&2
    status=1
done < <(grep -rnE '^[[:space:]]*ColumnReader[[:space:]]+[a-z_]' "$root/src" || true)
exit $status
