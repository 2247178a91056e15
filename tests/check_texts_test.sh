#!/bin/bash
# Runs check-texts.sh ($1) on a tree ($2) that holds Japanese text where it
# may be (a texts.h) and where it may not (any other file, in any folder).
set -u
output=$(bash "$1" "$2" 2>&1)
status=$?
expected="check-texts: src/condfile/condition_file_dialog_model.cpp:1: Japanese text outside a texts.h
check-texts: src/condfile/condition_file_dialog_model_extra.cpp:1: Japanese text outside a texts.h
check-texts: src/core/stray.cpp:2: Japanese text outside a texts.h
check-texts: src/ui/window.cpp:1: Japanese text outside a texts.h
check-texts: tools/sheetconv/stray.h:1: Japanese text outside a texts.h"
if [[ $status != 1 || $(sort <<<"$output") != "$expected" ]]; then
    echo "check-texts.sh gave status $status and:"
    echo "$output"
    exit 1
fi
