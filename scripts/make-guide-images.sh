#!/usr/bin/env bash
# Makes the guide's pictures, docs/images/*.png, again: builds torvel-render,
# makes the demo database "TorvelDemo" as scripts/run-demo.sh does, draws every
# window under a virtual display and makes the files small (pngquant, optipng).
# As root the windows are drawn over a private, empty /tmp and /home holding
# only a copy of the demo folder, where a user's checkout would have it; the
# condition file window's folder tree shows the branch down to it and nothing
# of this machine, and its drive is /home, not a mount of its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build torvel-render

demo="$root/build/guide-demo"
bash scripts/demo/make_demo_db.sh "$demo" >/dev/null
drawn="$root/build/guide-images"
rm -rf "$drawn"
mkdir -p "$drawn"
export ODBCSYSINI="$demo" ODBCINI="$demo/odbc.ini" LC_ALL=C.UTF-8

# The windows show the demo folder where a user who cloned the project into
# ~/torvel has it after scripts/run-demo.sh, not this checkout's path.
shown=/home/user/torvel/build/demo

# Every window on a large screen; then the designer as it fits a 1366×768
# laptop screen, and a 2560×1440 screen at 200 % (QT_SCALE_FACTOR=2). On the
# small screens a real window manager (openbox) frames the windows, so that
# the designer takes the size it has on a desktop, the real title bar and
# borders subtracted.
draw() { # SCREEN SCALE OUTDIR
  local display=(xvfb-run -a -s "-screen 0 ${1}x24")
  [ "$1" = 1280x1024 ] || display=(bash "$root/scripts/window-manager-session.sh" --screen "$1")
  local render=(env QT_SCALE_FACTOR="$2" "${display[@]}" "$root/build/src/torvel-render" "$3" "DSN=TorvelDemo;")
  if [ "$(id -u)" -eq 0 ] && unshare --mount true 2>/dev/null; then
    # The virtual display's socket goes into the private /tmp as well.
    unshare --mount bash -c 'mount -t tmpfs -o mode=1777 tmpfs /tmp && mkdir -m 700 /tmp/runtime &&
                             mount -t tmpfs tmpfs /home && mkdir -p "$1" && cp -a "$2/." "$1" &&
                             shown=$1 && shift 2 && XDG_RUNTIME_DIR=/tmp/runtime exec "$@" "$shown"' \
      render "$shown" "$demo" "${render[@]}"
  else
    echo "note: not root (or no mount namespace): the pictures show $demo and this machine's /tmp" >&2
    "${render[@]}" "$demo"
  fi
}
draw 1280x1024 1 "$drawn"
for screen in 1366x768:1:1366x768 2560x1440:2:200; do
  IFS=: read -r size scale name <<<"$screen"
  mkdir -p "$drawn/$name"
  draw "$size" "$scale" "$drawn/$name"
  cp "$drawn/$name/frmExcel-design.png" "$drawn/frmExcel-design-$name.png"
done

mkdir -p docs/images
for png in "$drawn"/*.png; do
  # 256 colours keep the flat window colours and the anti-aliased text.
  pngquant --quality=80-100 --strip --skip-if-larger --force --output "$png" -- "$png" || true
  optipng -quiet -o5 -strip all "$png"
  cp "$png" docs/images/
done
ls -l docs/images
