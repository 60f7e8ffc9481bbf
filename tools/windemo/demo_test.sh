#!/bin/sh
# demo_test.sh WINDEMO WCTL PLATFORM OUTDIR: runs the demo as a user would,
# drives it with wctl and saves what it shows. PLATFORM is offscreen or xcb
# (xcb runs inside Xvfb, and the real X screen is saved as well).
set -eu
demo=$1 wctl=$2 platform=$3 out=$4
mkdir -p "$out"
export QT_QPA_PLATFORM=$platform
runtime=$(mktemp -d)
export XDG_RUNTIME_DIR=$runtime PLOVAN_WINDIR=$runtime/windows
pid=
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$runtime"; }
trap cleanup EXIT

"$demo" & pid=$!

wait_for() { # wait_for TARGET: until wctl finds the window
  i=0
  while ! "$wctl" text "$1" >/dev/null 2>&1; do
    i=$((i + 1)); [ $i -gt 100 ] && { echo "no window $1" >&2; exit 1; }
    sleep 0.1
  done
}

wait_for WinDemo
"$wctl" list
"$wctl" type WinDemo "hello, layer"
sleep 1.2 # one clock tick and a caret blink
"$wctl" shot WinDemo "$out/windemo-$platform.png"
if [ "$platform" = xcb ]; then
  "$wctl" screen "$out/windemo-$platform-screen.png"
fi
"$wctl" type WinDemo "^M"
wait_for '"Plovan layer demo"'
sleep 0.3
"$wctl" shot '#32770' "$out/windemo-$platform-box.png"
"$wctl" click '#32770' 1
"$wctl" post WinDemo WM_CLOSE 0 0
status=0; wait "$pid" || status=$?; pid=
[ $status -eq 0 ] || { echo "windemo ended with $status" >&2; exit 1; }
for f in "$out"/windemo-$platform*.png; do [ -s "$f" ]; done
echo "pictures in $out"
