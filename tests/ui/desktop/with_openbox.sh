#!/bin/bash
# with_openbox.sh PROGRAM [ARGS...]
# Runs PROGRAM on a virtual X display of its own (1280 x 1024, or the
# KIVRA_SCREEN given, e.g. 1024x768x24) managed by the
# openbox window manager, as the program's windows meet a user on a Linux
# desktop. The X server picks a free display number itself, so tests started
# side by side never share one; PROGRAM starts once openbox manages the screen.
set -u

# Listing a test program's tests needs no display.
for a in "$@"; do [ "$a" = "--gtest_list_tests" ] && exec "$@"; done

display_file=$(mktemp)
cleanup() {
  [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
  [ -n "${xserver:-}" ] && kill "$xserver" 2>/dev/null
  wait 2>/dev/null
  rm -f "$display_file"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 "${KIVRA_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$display_file" 2>/dev/null &
xserver=$!
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
if [ ! -s "$display_file" ]; then echo "with_openbox.sh: the virtual display did not start" >&2; exit 1; fi
export DISPLAY=":$(head -n1 "$display_file")"

# Under a loaded machine (a sanitizer build testing side by side) openbox can
# take many seconds to announce itself, and now and then it exits at once; it
# is started again then, and its own words are shown if it never comes up.
wm_log=$(mktemp)
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
for attempt in 1 2 3; do
  openbox --sm-disable >"$wm_log" 2>&1 &
  wm=$!
  for _ in $(seq 600); do
    wm_ready && break
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.1
  done
  wm_ready && break
  kill "$wm" 2>/dev/null
  wait "$wm" 2>/dev/null
  wm=
done
if ! wm_ready; then
  echo "with_openbox.sh: openbox did not start on $DISPLAY:" >&2
  cat "$wm_log" >&2
  rm -f "$wm_log"
  exit 1
fi
rm -f "$wm_log"

export QT_QPA_PLATFORM=xcb
"$@"
rc=$?
exit $rc
