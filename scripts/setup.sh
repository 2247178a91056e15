#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the fuzzers, the demo,
# the manual pages, the Debian package and the guide's pictures need.
# Safe to run again: packages already present are left alone and apt is only
# consulted when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libqt6dbus6 libqt6opengl6-dev libgl-dev libxcb1-dev
  qt6-qpa-plugins libqt6svg6 qt6-translations-l10n
  unixodbc unixodbc-dev odbcinst
  libsqliteodbc sqlite3
  odbc-postgresql postgresql
  odbc-mariadb mariadb-server mariadb-client
  odbc-mdbtools tdsodbc
  libxlsxwriter-dev libzip-dev libpugixml-dev
  python3-openpyxl libreoffice-calc-nogui gnumeric
  fonts-noto-cjk xvfb xauth xdg-utils dbus-daemon
  openbox x11-utils
  ibus ibus-anthy xdotool
  locales time
  groff-base dpkg-dev file lintian
  optipng pngquant
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
  # Servers must not start themselves from the package's post-install scripts:
  # the tests run their own instances on private ports.
  policy=/usr/sbin/policy-rc.d
  added_policy=0
  if [ ! -e "$policy" ] && [ "$(id -u)" -eq 0 ]; then
    printf '#!/bin/sh\nexit 101\n' > "$policy"; chmod +x "$policy"; added_policy=1
  fi
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
  [ "$added_policy" -eq 0 ] || rm -f "$policy"
fi
