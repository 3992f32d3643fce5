#!/usr/bin/env bash
# The engine in a real window under Xvfb: it opens its window, presents rendered frames
# (screen captures of the window at two moments show two different, non-black pictures of
# the scene, not the loading screen) and ends on Esc without a log. Skipped where the X
# server or the tools are missing.
#   usage: engine_window.sh <run folder>
set -uo pipefail
RUN="${1:?usage: engine_window.sh <run folder>}"
. "$(dirname "$0")/lib.sh"
lf_need_xvfb
[ -x "$RUN/Lumenfall.dat" ] || lf_fail "no Lumenfall.dat in $RUN"

W=$(lf_copy_run "$RUN")
cd "$W" || lf_fail "cannot enter $W"
# A log left by an earlier run of the folder is not this run's.
rm -f data/log.blf
mkdir -p data
lf_start_xvfb 1024x768x24

# A long demo run in a window; only Esc ends it.
sed -i 's/window=0/window=1/; s/loop=0/loop=1/; s/scrmode=2/scrmode=0/' config.cfg
# Leaks are checked in the headless runs; the display libraries keep memory of their own
# until the process ends, which a sanitizer build would report as ours.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" LUMENFALL_HOST=sdl ./Lumenfall.dat >engine.log 2>&1 &
EPID=$!
lf_on_exit "kill $EPID"

win=$(lf_wait_window "Lumenfall Engine" 60) || lf_fail "no window \"Lumenfall Engine\": $(cat engine.log)"
lf_window_geometry "$win"
echo "engine window $win: ${LF_WW}x${LF_WH}+${LF_WX}+${LF_WY}"

# shot N: the window's part of the screen. A rendered frame of the scene is far from black
# and has thousands of colours; the loading screen has a few hundred.
shot() {
  lf_screenshot "$W/screen.png"
  convert "$W/screen.png" -crop "${LF_WW}x${LF_WH}+${LF_WX}+${LF_WY}" +repage "$W/frame$1.png" ||
    lf_fail "cannot cut the window out of the capture"
}
rendered() {
  local mean colours
  read -r mean colours < <(convert "$1" -format '%[fx:int(mean*1000)] %k\n' info:-)
  [ "${mean:-0}" -ge 30 ] && [ "${colours:-0}" -ge 1000 ]
}
# Past the loading screen and the warm-up: two captures a moment apart, both rendered
# frames, that differ (the demo's camera moves).
seen=""
for ((i = 0; i < 240; i++)); do
  kill -0 "$EPID" 2>/dev/null || lf_fail "engine ended before Esc: $(cat engine.log)"
  shot a
  if rendered "$W/framea.png"; then
    sleep 0.5
    shot b
    if rendered "$W/frameb.png"; then
      # The number of pixels that differ (compare prints it on stderr, maybe as 1.2e+04).
      diff=$(compare -metric AE "$W/framea.png" "$W/frameb.png" null: 2>&1 | awk '{printf "%d", $1}')
      [ "${diff:-0}" -gt $((LF_WW * LF_WH / 100)) ] && { seen=yes; break; }
    fi
  fi
  sleep 0.5
done
[ -n "$seen" ] || lf_fail "no two different rendered frames on the screen: $(cat engine.log)"

# The window may have been made anew when the display mode was set: take the one there now.
win=$(lf_wait_window "Lumenfall Engine" 10) || lf_fail "no engine window after the frames"
lf_key "$win" Escape
lf_wait_exit "$EPID" 30
rc=$?
[ "$rc" = 0 ] || lf_fail "engine ended with $rc after Esc: $(cat engine.log)"
[ ! -f data/log.blf ] || lf_fail "Esc wrote a log"
echo "engine window: ok"
