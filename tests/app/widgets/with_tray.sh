#!/bin/sh
# Runs a test program on a virtual X display that has a real notification area (trayer) and a
# pointer that xdotool can drive. The session bus is left out, so the toolkit uses the X tray.
# A notification area that does not come up (it ends, or shows no window within ten seconds) is started
# again, up to five times; what it said goes to trayer.log beside the test and, when it never came up, to
# the test's output.
set -eu
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
exec xvfb-run -a -s "-screen 0 800x600x24" sh -c '
  log=trayer.log
  : >"$log"
  tray=
  for attempt in 1 2 3 4 5; do
    trayer --edge top --align right --widthtype pixel --width 160 --heighttype pixel --height 32 \
           --SetDockType true --transparent false >>"$log" 2>&1 &
    tray=$!
    tries=0
    until xdotool search --class trayer >/dev/null 2>&1; do
      if ! kill -0 $tray 2>/dev/null || [ $tries -ge 100 ]; then
        echo "attempt $attempt: no notification area" >>"$log"
        kill $tray 2>/dev/null || true
        tray=
        break
      fi
      sleep 0.1
      tries=$((tries + 1))
    done
    [ -n "$tray" ] && break
  done
  [ -n "$tray" ] || cat "$log" >&2
  status=0
  QT_QPA_PLATFORM=xcb "$@" || status=$?
  [ -z "$tray" ] || kill $tray 2>/dev/null || true
  exit $status' sh "$@"
