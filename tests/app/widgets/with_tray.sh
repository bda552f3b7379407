#!/bin/sh
# Runs a test program on a virtual X display that has a real notification area (trayer) and a
# pointer that xdotool can drive. The session bus is left out, so the toolkit uses the X tray.
set -eu
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
exec xvfb-run -a -s "-screen 0 800x600x24" sh -c '
  trayer --edge top --align right --widthtype pixel --width 160 --heighttype pixel --height 32 \
         --SetDockType true --transparent false >/dev/null 2>&1 &
  tray=$!
  tries=0
  until xdotool search --class trayer >/dev/null 2>&1 || [ $tries -ge 300 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  status=0
  QT_QPA_PLATFORM=xcb "$@" || status=$?
  kill $tray 2>/dev/null || true
  exit $status' sh "$@"
