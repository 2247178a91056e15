#!/usr/bin/env bash
# The windows as a user sees them: torvel-render --screen on a virtual X
# server under a real window manager (openbox), each window taken from the
# screen with its frame, beside a text file with the frame's hints; and the
# keyboard focus on a button, across a switch to another window and a
# context menu.
#   scripts/screenshots.sh OUTDIR [CONNECTION]      (default: DSN=TorvelDemo;, see scripts/run-demo.sh)
# TORVEL_RENDER names another torvel-render than build/src/torvel-render.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:?usage: scripts/screenshots.sh OUTDIR [CONNECTION]}
connection=${2:-DSN=TorvelDemo;}
render=${TORVEL_RENDER:-build/src/torvel-render}
[ -x "$render" ] || { echo "$render is missing: build first" >&2; exit 1; }
mkdir -p "$out"
LC_ALL=C.UTF-8 exec bash scripts/window-manager-session.sh --screen 1280x1024 "$render" --screen "$out" "$connection"
