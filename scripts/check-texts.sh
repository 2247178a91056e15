#!/bin/bash
# Fails when Japanese text (U+3000-U+9FFF, U+FF00-U+FFEF) appears in src/ or
# tools/ outside a texts.h: each feature's user texts live in the texts.h
# beside it and nowhere else.
set -euo pipefail

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}

# The two ranges as UTF-8 bytes, so that the check reads the same in any locale:
# E3 80 80 - E9 BF BF, and EF BC 80 - EF BF AF.
pattern='[\xE3-\xE9][\x80-\xBF][\x80-\xBF]|\xEF[\xBC-\xBE][\x80-\xBF]|\xEF\xBF[\x80-\xAF]'

status=0
while IFS=: read -r file lineno _; do
    relative=${file#"$root"/}
    [[ $(basename "$relative") == texts.h ]] && continue
    echo "check-texts: $relative:$lineno: Japanese text outside a texts.h" >&2
    status=1
done < <(LC_ALL=C grep -rnP "$pattern" "$root/src" "$root/tools" || true)
exit $status
