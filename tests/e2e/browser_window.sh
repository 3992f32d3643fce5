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
    local stages=() s
    for s in ClearBuffer PreselectObjects PreselectVisibility PreselectMirrorObjects PreselectLights \
             RenderingPass1 RenderingPass2 AntiAliasing DepthOfField ObjectGlow VolumetricMirror Volumetric \
             LightSmoothing PaintVolumetric; do
      stages+=("$s=$((all / 14))")
    done
    lf_stage_lines "${stages[@]}"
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

# The window's part of the screen as "$W/win.png".
shot() {
  lf_screenshot "$W/screen.png"
  convert "$W/screen.png" -crop "1000x722+${LF_WX}+${LF_WY}" +repage "$W/win.png" || lf_fail "no capture of the window"
}
# The rows the database list shows: a row with an entry has its text (dark pixels) in the
# band of 14 pixels under the header; an empty row has none.
rows_shown() {
  local y n=0 dark
  for ((y = 37; y < 37 + 10 * 16; y += 16)); do
    dark=$(convert "$W/win.png" -crop "730x14+258+$y" +repage -colorspace gray -threshold 30% -negate \
      -format '%[fx:int(mean*w*h+0.5)]' info:-) || lf_fail "cannot read the capture"
    [ "$dark" -gt 100 ] || break
    n=$((n + 1))
  done
  echo "$n"
}
# The main dialog drawn (its timeline white) with N rows in its list.
shows_rows() { shot; [ "$(lf_pixel "$W/win.png" 300 449)" = FFFFFF ] && [ "$(rows_shown)" = "$1" ]; }
# The comment dialog over the main one: its white text field covers the grey of the results.
comment_open() { shot; [ "$(lf_pixel "$W/win.png" 500 348)" = FFFFFF ]; }
# The message boxes are dialogs of the browser's own window, centred in it: told apart by the
# plate of a box's question icon (285CB4) in the window's centre, which the main dialog and the
# comment dialog show in a few pixels at most.
box_open() {
  local icon
  kill -0 "$PID" 2>/dev/null || return 1
  timeout 10 import -window "$WID" -gravity center -crop 600x300+0+0 +repage "$W/centre.png" 2>/dev/null || return 1
  icon=$(convert "$W/centre.png" -format '%c' histogram:info:- | awk '/#285CB4/ { sub(":", "", $1); n = $1 } END { print n + 0 }')
  [ "$icon" -ge 500 ]
}
box_closed() { ! box_open; }
# until SECS COMMAND...: polls the command until it succeeds.
until_ok() {
  local secs=$1 i
  shift
  for ((i = 0; i < secs * 5; i++)); do
    "$@" && return 0
    kill -0 "$PID" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
box_or_comment() { box_open || comment_open; }

# start N ROWS: the browser in the window, drawn with that many rows in its list.
start() {
  LUMENFALL_HOST=sdl ./Tallyscope.exe -opt1 >"browser$1.log" 2>&1 &
  PID=$!
  lf_on_exit "kill $PID"
  WID=$(lf_wait_window "Tallyscope V2.02" 60) || lf_fail "no window \"Tallyscope V2.02\": $(cat "browser$1.log")"
  lf_window_geometry "$WID"
  until_ok 30 shows_rows "$2" || lf_fail "run $1: the dialog does not show $2 rows ($(rows_shown)): $(cat "browser$1.log")"
}
# The pointer is at its place (--sync) before the button goes down, so the dialog sees
# it there first.
click() {
  xdotool mousemove --sync --window "$WID" "$1" "$2"
  xdotool click 1
}
# A box is answered with keys: Return takes its first button, Escape its last.
answer_box() {
  until_ok 20 box_open || lf_fail "no box ($2)"
  lf_key "$WID" "$1"
  until_ok 20 box_closed || lf_fail "the box stays ($2)"
}
# add_run ROWS: "Add to Database"; the question about an equal entry (it comes when this
# machine's clock measured the same as at the earlier add) gets "Yes", the comment dialog
# OK with the date; then the list shows one row more.
add_run() {
  click 124 134
  until_ok 20 box_or_comment || lf_fail "neither box nor comment dialog after Add"
  if box_open; then
    answer_box Return "equal entry"
    until_ok 20 comment_open || lf_fail "no comment dialog after the box"
  fi
  lf_key "$WID" Return
  until_ok 20 shows_rows $(($1 + 1)) || lf_fail "the list does not show the added run ($(rows_shown) rows)"
}

# 1: the window with the score, the timeline, the list and the pages.
start 1 1
lf_screenshot "$W/main.png"
[ -n "${LF_BROWSER_SHOT:-}" ] && cp "$W/main.png" "$LF_BROWSER_SHOT"
lf_window_geometry "$WID"
[ "$LF_WW" = 1000 ] && [ "$LF_WH" = 722 ] || lf_fail "window of ${LF_WW} x ${LF_WH}"
# The timeline's plot area is white, the base curve light red somewhere inside it.
[ "$(lf_pixel "$W/main.png" $((LF_WX + 300)) $((LF_WY + 449)))" = FFFFFF ] || lf_fail "no white timeline"
convert "$W/main.png" -crop "900x150+$((LF_WX + 44))+$((LF_WY + 472))" -format '%c' histogram:info:- \
  | grep -qi 'FF7F7F' || lf_fail "no curve in the timeline"

# escape_stays WHAT: Escape in the box on top presses nothing: the box stays, the browser
# runs on, the database is as it was.
escape_stays() {
  local before
  before=$(sha256sum Data/Database.ldb)
  lf_key "$WID" Escape
  sleep 1
  box_open || lf_fail "Escape closed the box ($1)"
  kill -0 "$PID" 2>/dev/null || lf_fail "Escape in the box ended the browser ($1)"
  [ "$(sha256sum Data/Database.ldb)" = "$before" ] || lf_fail "Escape in the box wrote the database ($1)"
}
# click_no: "No" of the Yes/No box in the window's centre. The box is centred in the
# window, its two buttons centred under its text: "No" is 41 pixels right of the centre,
# 57 below the top of the question's icon plate.
click_no() {
  local top
  timeout 10 import -window "$WID" -gravity center -crop 600x300+0+0 +repage "$W/centre.png" 2>/dev/null ||
    lf_fail "no capture of the box"
  top=$(convert "$W/centre.png" -fill black +opaque '#285CB4' -format '%@' info:- | sed 's/.*+//')
  [ -n "$top" ] || lf_fail "no icon plate in the box"
  click 541 $((361 - 150 + top + 57))
  until_ok 20 box_closed || lf_fail "the box stays after No"
}

# 2: add, then Exit; "Yes" leaves without saving.
add_run 1
click 124 398                   # "Exit"
answer_box Return "exit"       # Yes
lf_wait_exit "$PID" 30 || lf_fail "the browser did not end"
[ "$(entries Data/Database.ldb)" = 1 ] || lf_fail "Exit with Yes wrote the database"

# 3: add, then Exit; Escape in the question presses nothing (a Yes/No box has no Cancel),
# "No" saves.
start 3 1
add_run 1
click 124 398
until_ok 20 box_open || lf_fail "no box (exit)"
escape_stays "exit"
click_no
lf_wait_exit "$PID" 30 || lf_fail "the browser did not end"
[ "$(entries Data/Database.ldb)" = 2 ] || lf_fail "Exit with No did not save ($(entries Data/Database.ldb))"

# 4: add, then "Exit and Save".
start 4 2
add_run 2
click 124 368
lf_wait_exit "$PID" 30 || lf_fail "the browser did not end"
[ "$(entries Data/Database.ldb)" = 3 ] || lf_fail "Exit and Save did not write the entry"
grep -q "Date: 2026-12-16" Data/Database.ldb || lf_fail "the comment is missing"

# 5: Clear Database, "Yes", then Escape ("Exit") and Escape in its question: the box stays,
# the emptied list is not saved; "Yes" then leaves without saving.
rm -f Data/*.bak
# Every file of the folder but the test's own, with its checksum.
sums() { find . -type f ! -name '*.log' ! -name '*.png' ! -name '*.lock' -print0 | LC_ALL=C sort -z | xargs -0 sha256sum; }
start 5 3
before=$(sums)
click 124 248                   # "Clear Database"
answer_box Return "clear"      # Yes
until_ok 20 shows_rows 0 || lf_fail "Clear left $(rows_shown) rows"
lf_key "$WID" Escape
until_ok 20 box_open || lf_fail "no box after Escape on the emptied list"
escape_stays "exit after clear"
escape_stays "exit after clear, again"
answer_box Return "exit after clear"   # Yes
lf_wait_exit "$PID" 30 || lf_fail "the browser did not end"
[ "$(sums)" = "$before" ] || lf_fail "leaving after Clear changed files: $(diff <(echo "$before") <(sums))"
[ -z "$(ls Data | grep -e '\.bak' -e '\.tmp')" ] || lf_fail "left after Clear: $(ls Data)"

# 6: a save that fails (the database's name taken by a folder): its box, after it the browser
# is still open; mended, "Exit and Save" saves the added run and ends with 0.
start 6 3
add_run 3
mv Data/Database.ldb Database.aside && mkdir Data/Database.ldb
before=$(sums)
click 124 368                   # "Exit and Save"
answer_box Return "failed save"  # OK
sleep 1
kill -0 "$PID" 2>/dev/null || lf_fail "the browser ended after its save failed"
[ "$(sums)" = "$before" ] || lf_fail "the failed save changed files: $(diff <(echo "$before") <(sums))"
[ -z "$(ls -A Data/Database.ldb)" ] || lf_fail "the failed save wrote into the folder: $(ls -A Data/Database.ldb)"
until_ok 20 shows_rows 4 || lf_fail "after the failed save the dialog does not show the 4 rows"
rmdir Data/Database.ldb && mv Database.aside Data/Database.ldb
click 124 368
lf_wait_exit "$PID" 30 || lf_fail "the browser did not end after the save, or ended with $?"
[ "$(entries Data/Database.ldb)" = 4 ] || lf_fail "the save after mending did not write the run ($(entries Data/Database.ldb))"
echo "ok"
