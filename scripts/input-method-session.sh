#!/usr/bin/env bash
# Runs a command on a desktop of its own as a Japanese office user has it: a
# virtual X server, openbox, a session bus and ibus with the anthy engine,
# switched on (hiragana) as the user does first with the 半角/全角 key.
#   scripts/input-method-session.sh COMMAND [ARGUMENTS...]
# Ends with the command's status, or with 77 (skipped) and the reason on
# stderr when the desktop cannot be set up here.
set -uo pipefail
skip() { echo "SKIP: $*" >&2; exit 77; }
for tool in dbus-run-session ibus-daemon ibus xdotool; do
  command -v "$tool" >/dev/null || skip "$tool is missing: run scripts/setup.sh"
done
[ -x /usr/libexec/ibus-engine-anthy ] || skip "ibus-anthy is missing: run scripts/setup.sh"
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGUMENTS...]" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ibus keeps its address and settings under these folders; the anthy engine
# is a Python program that needs Debian's own python3 with its modules.
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" GSETTINGS_BACKEND=keyfile
mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings"
printf '[org/freedesktop/ibus/engine/anthy/common]\ninput-mode=0\n' >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"
export PATH="/usr/bin:$PATH" QT_IM_MODULE=ibus XMODIFIERS=@im=ibus
export IBUS_SESSION_LOG="$work/ibus.log"
exec 4>&1
status=0
bash "$(dirname "$0")/window-manager-session.sh" dbus-run-session -- bash -c '
  ibus-daemon --panel=disable --emoji-extension=disable >"$IBUS_SESSION_LOG" 2>&1 &
  daemon=$!
  trap "kill $daemon 2>/dev/null" EXIT
  for _ in $(seq 150); do
    [ "$(ibus engine 2>/dev/null)" = anthy ] && break
    ibus engine anthy >/dev/null 2>&1
    sleep 0.2
  done
  [ "$(ibus engine 2>/dev/null)" = anthy ] || { echo "SKIP: ibus did not start with anthy: $(tail -3 "$IBUS_SESSION_LOG")" >&2; exit 77; }
  "$@"
' session "$@" >&4 || status=$?
exit "$status"
