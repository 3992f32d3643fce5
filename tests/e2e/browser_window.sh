#!/usr/bin/env bash
# The result browser in a real X server, started from a copy of the run folder after a
# benchmark run (a results log written here by hand in the engine's format): the window
# shows the run's score, "Add to Database" appends the run, "Exit" after that asks before
# leaving, and "Exit and Save" writes "\Data\Database.ldb".
#   usage: browser_window.sh <run folder>
set -u
RUN="${1:?usage: browser_window.sh <run folder>}"
. "$(dirname "$0")/lib.sh"
lf_need_xvfb
[ -x "$RUN/Tallyscope.exe" ] || lf_fail "no Tallyscope.exe in $RUN"

W=$(lf_copy_run "$RUN")
cd "$W" || lf_fail "cannot enter $W"
mkdir -p Data scn/demo

# A run of 400 frames of 30 to 54 ms at 640 x 480, in the engine's results-log format.
write_log() {
  local n=400 i all=0
  for ((i = 0; i < n; i++)); do all=$((all + 30 + (i * 7) % 25)); done
  {
    printf '[Beamtide LogFile]\r\nDate=2026-12-16\r\n\r\n[Settings]\r\nScreen_X_Size=640\r\nScreen_Y_Size=480\r\n'
    printf 'Screen_Bitdepth=32\r\nShadows=1\r\nReflections=1\r\nVolumeLights=0\r\nRadiosity=0\r\nAntiAlias=1\r\n'
    printf 'DepthOfField=0\r\nActSceneName=demo\r\n\r\n[Results]\r\nMinFrameTime=30\r\nMaxFrameTime=54\r\n'
    printf 'AllFrameTime=%d\r\nAllVGATime=12\r\nFramesRendered=%d\r\n\r\n[detailed Results]\r\n' "$all" "$n"
    for s in ClearBuffer PreselectObjects PreselectVisibility PreselectMirrorObjects PreselectLights \
             RenderingPass1 RenderingPass2 AntiAliasing DepthOfField ObjectGlow VolumetricMirror Volumetric \
             LightSmoothing PaintVolumetric; do
      printf '%s=%d\r\n' "$s" $((all / 14))
    done
    printf '\r\n[Timeline]\r\n'
    for ((i = 0; i < n; i++)); do printf '%d.00\r\n' $((30 + (i * 7) % 25)); done
    printf '\r\n[End of LogFile]\r\n'
  } > Data/log.blf
}
write_log
printf '[ScenePart]\r\nFirstFrame=0\r\nLastFrame=199\r\nName=Opening\r\n[ScenePart]\r\nFirstFrame=200\r\nLastFrame=399\r\nName=Hall\r\n' \
  > scn/demo/demo.sdf

# The number of entries of a database file: after the version text (1 + 19 bytes), 32 bits.
entries() { od -An -tu4 -j20 -N4 "$1" | tr -d ' '; }

# A first run without a display puts the run into a new database.
LUMENFALL_HOST=headless LUMENFALL_BOX_ANSWERS="OK" ./Tallyscope.exe -opt1 >headless.log 2>&1 \
  || lf_fail "the headless run failed: $(cat headless.log)"
[ "$(entries Data/Database.ldb)" = 1 ] || lf_fail "the headless run did not add the run"

lf_start_xvfb 1280x1024x24
# The system's message bus library, which SDL's desktop start uses, keeps memory until exit
# that a sanitizer build would count as lost; leaks are checked by the runs without a display.
export LSAN_OPTIONS="detect_leaks=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

start() {
  LUMENFALL_HOST=sdl ./Tallyscope.exe -opt1 >"browser$1.log" 2>&1 &
  PID=$!
  lf_on_exit "kill $PID"
  WID=$(lf_wait_window "Tallyscope V2.02" 60) || lf_fail "no window \"Tallyscope V2.02\": $(cat "browser$1.log")"
  sleep 1
}
click() {
  xdotool mousemove --window "$WID" "$1" "$2"
  sleep 0.3
  xdotool click 1
  sleep 0.7
}
# The message boxes and the comment dialog are dialogs of the browser's window, centred in
# it. Told apart by two colours of the window's centre: the caption bar of the active
# dialog (D1D1D1) and the plate of a box's question icon (285CB4); the main dialog shows
# either in a few pixels at most. Prints the two pixel counts.
centre_counts() {
  # A browser that has ended has no window to look at (and the tool would wait for it).
  if ! kill -0 "$PID" 2>/dev/null ||
     ! timeout 10 import -window "$WID" -gravity center -crop 600x300+0+0 +repage "$W/centre.png" 2>/dev/null; then
    echo "0 0"
    return
  fi
  convert "$W/centre.png" -format '%c' histogram:info:- |
    awk '/#D1D1D1/ { sub(":", "", $1); bar = $1 } /#285CB4/ { sub(":", "", $1); icon = $1 } END { print bar + 0, icon + 0 }'
}
# wait_dialog box|comment|none: waits until the window shows that.
wait_dialog() {
  local i bar icon
  for ((i = 0; i < 100; i++)); do
    read -r bar icon < <(centre_counts)
    case $1 in
      box) [ "$icon" -ge 500 ] && return 0 ;;
      comment) [ "$bar" -ge 1000 ] && [ "$icon" -lt 500 ] && return 0 ;;
      none) [ "$bar" -lt 1000 ] && [ "$icon" -lt 500 ] && return 0 ;;
    esac
    sleep 0.1
  done
  return 1
}
# A box is answered with keys: Return takes its first button, Escape its last.
answer_box() {
  wait_dialog box || lf_fail "no box ($2)"
  lf_key "$WID" "$1"
  local i bar icon
  for ((i = 0; i < 100; i++)); do
    read -r bar icon < <(centre_counts)
    [ "$icon" -lt 500 ] && return 0
    sleep 0.1
  done
  lf_fail "the box stays ($2)"
}
add_run() {
  click 124 134                 # "Add to Database"
  # When the machine measures as it did for the first run, that run is an equal entry and
  # a box asks first: add anyway.
  local i bar icon
  for ((i = 0; i < 100; i++)); do
    read -r bar icon < <(centre_counts)
    [ "$bar" -ge 1000 ] && break
    sleep 0.1
  done
  # A picture taken while the window draws may hold half a frame: look once more.
  sleep 0.3
  read -r bar icon < <(centre_counts)
  [ "$icon" -ge 500 ] && answer_box Return "equal entry"
  wait_dialog comment || lf_fail "no comment dialog (caption bar and icon pixels: $(centre_counts))"
  lf_key "$WID" Return          # the comment dialog: OK with the date
  wait_dialog none || lf_fail "the comment dialog stays"
}

# 1: the window with the score, the timeline, the list and the pages.
start 1
lf_screenshot "$W/main.png"
[ -n "${LF_BROWSER_SHOT:-}" ] && cp "$W/main.png" "$LF_BROWSER_SHOT"
lf_window_geometry "$WID"
[ "$LF_WW" = 1000 ] && [ "$LF_WH" = 722 ] || lf_fail "window of ${LF_WW} x ${LF_WH}"
# The timeline's plot area is white, the base curve light red somewhere inside it.
[ "$(lf_pixel "$W/main.png" $((LF_WX + 300)) $((LF_WY + 449)))" = FFFFFF ] || lf_fail "no white timeline"
convert "$W/main.png" -crop "900x150+$((LF_WX + 44))+$((LF_WY + 472))" -format '%c' histogram:info:- \
  | grep -qi 'FF7F7F' || lf_fail "no curve in the timeline"

# 2: add, then Exit; "Yes" leaves without saving.
add_run
click 124 398                   # "Exit"
answer_box Return "exit"       # Yes
lf_wait_exit "$PID" 30 || lf_fail "the browser did not end"
[ "$(entries Data/Database.ldb)" = 1 ] || lf_fail "Exit with Yes wrote the database"

# 3: add, then Exit; "No" saves.
start 3
add_run
click 124 398
answer_box Escape "exit"       # No
lf_wait_exit "$PID" 30 || lf_fail "the browser did not end"
[ "$(entries Data/Database.ldb)" = 2 ] || lf_fail "Exit with No did not save ($(entries Data/Database.ldb))"

# 4: add, then "Exit and Save".
start 4
add_run
click 124 368
lf_wait_exit "$PID" 30 || lf_fail "the browser did not end"
[ "$(entries Data/Database.ldb)" = 3 ] || lf_fail "Exit and Save did not write the entry"
grep -q "Date: 2026-12-16" Data/Database.ldb || lf_fail "the comment is missing"
echo "ok"
