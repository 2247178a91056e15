#!/usr/bin/env bash
# Runs a command on a desktop of its own, as a user has one: a virtual X
# server with a real window manager (openbox), the Qt programs on it.
#   scripts/window-manager-session.sh [--screen WIDTHxHEIGHT] COMMAND [ARGUMENTS...]
# The screen is 1366x768, the commonest office laptop's, unless given.
# Ends with the command's status, or with 77 (skipped) and the reason on
# stderr when the desktop cannot be set up here.
set -uo pipefail
skip() { echo "SKIP: $*" >&2; exit 77; }
screen=1366x768
if [ "${1:-}" = --screen ]; then
  screen=${2:?--screen needs WIDTHxHEIGHT}
  shift 2
fi
[ $# -gt 0 ] || { echo "usage: $0 [--screen WIDTHxHEIGHT] COMMAND [ARGUMENTS...]" >&2; exit 2; }
for tool in Xvfb openbox xprop dbus-run-session; do
  command -v "$tool" >/dev/null || skip "$tool is missing: run scripts/setup.sh"
done

work=$(mktemp -d)
xvfb=; wm=
cleanup() {
  [ -z "$wm" ] || kill "$wm" 2>/dev/null
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb takes a free display number and writes it on the pipe.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
read -r -t 30 number <"$work/display" || skip "Xvfb did not start: $(tail -3 "$work/xvfb.log")"
export DISPLAY=":$number"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || skip "openbox did not start: $(tail -3 "$work/openbox.log")"

export QT_QPA_PLATFORM=xcb
status=0
# A desktop has a session bus; without one libdbus goes looking for it
# (autolaunch), which a user never sees and which leaks under LeakSanitizer.
if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  "$@" || status=$?
else
  dbus-run-session -- "$@" || status=$?
fi
exit "$status"
