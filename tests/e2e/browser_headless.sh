#!/usr/bin/env bash
# The result browser without any display: it answers its boxes as scripted, adds the run
# and leaves with "Exit and Save" by default, and writes a picture of its main dialog as it
# stands before that last command (the list with the added run) to the PNG file whose
# path it prints.
#   usage: browser_headless.sh <run folder>
set -u
RUN="${1:?usage: browser_headless.sh <run folder>}"
. "$(dirname "$0")/lib.sh"
[ -x "$RUN/Tallyscope.exe" ] || lf_fail "no Tallyscope.exe in $RUN"
command -v convert >/dev/null 2>&1 || lf_fail "convert is missing (scripts/install-deps installs imagemagick)"
W=$(lf_copy_run "$RUN")
cd "$W" || lf_fail "cannot enter $W"
mkdir -p Data scn/demo
printf '[ScenePart]\r\nFirstFrame=0\r\nLastFrame=3\r\nName=Opening\r\n' > scn/demo/demo.sdf
unset DISPLAY WAYLAND_DISPLAY LUMENFALL_HOST
# A stepped clock: the clock measurement, and so the run's record, is the same in every run.
export LUMENFALL_CLOCK=step:1000

# Four frames of 30, 50, 40 and 40 ms at 640 x 480, in the engine's results-log format.
lf_four_frame_log > Data/log.blf
entries() { od -An -tu4 -j20 -N4 "$1" | tr -d ' '; }
# The rows the picture's database list shows: a row with an entry has its text (dark
# pixels) in the band of 14 pixels under the header; an empty row has none.
rows_shown() {
  local y n=0 dark
  for ((y = 37; y < 37 + 10 * 16; y += 16)); do
    dark=$(convert "$1" -crop "730x14+258+$y" +repage -colorspace gray -threshold 30% -negate \
      -format '%[fx:int(mean*w*h+0.5)]' info:-) || lf_fail "cannot read $1"
    [ "$dark" -gt 100 ] || break
    n=$((n + 1))
  done
  echo "$n"
}

# 1: no database yet: the box about it, then the run added and saved.
LUMENFALL_BOX_LOG="$W/boxes1.log" ./Tallyscope.exe -opt1 >out1.log 2>&1 || lf_fail "run 1 failed: $(cat out1.log)"
grep -q "^Tallyscope	Couldn't read: .*Database.ldb !" boxes1.log || lf_fail "no box about the missing database"
[ "$(entries Data/Database.ldb)" = 1 ] || lf_fail "the run was not added"
pic=$(sed -n 's/^Tallyscope: main dialog picture //p' out1.log)
[ -n "$pic" ] || lf_fail "no picture path printed: $(cat out1.log)"
[ -f "$pic" ] || lf_fail "no picture at $pic"
[ "$(head -c 8 "$pic" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || lf_fail "$pic is no PNG"
[ "$(od -An -tu1 -j16 -N8 "$pic" | tr -s ' ')" = " 0 0 3 232 0 0 2 210" ] || lf_fail "the picture is not 1000 x 722"
# Taken after "Add to Database", before "Exit and Save": the list holds the run.
[ "$(rows_shown "$pic")" = 1 ] || lf_fail "the picture shows $(rows_shown "$pic") rows in the list, not the added run"

# 2: the same run again: "No" to adding an equal entry keeps one, the save still writes.
rm -f Data/Database.ldb.bak
LUMENFALL_BOX_ANSWERS="NO" LUMENFALL_BOX_LOG="$W/boxes2.log" LUMENFALL_BROWSER_PICTURE="$W/second.png" \
  ./Tallyscope.exe -opt1 >out2.log 2>&1 || lf_fail "run 2 failed"
grep -q "Entry with equal data allready exists" boxes2.log || lf_fail "no question about the equal entry"
[ "$(entries Data/Database.ldb)" = 1 ] || lf_fail "No still added the run"
[ -f second.png ] || lf_fail "the picture path was not taken"
[ "$(rows_shown second.png)" = 1 ] || lf_fail "after No the picture shows $(rows_shown second.png) rows"

# 2b: "Yes" to the equal entry adds it: two entries, and the picture shows both.
LUMENFALL_BOX_ANSWERS="YES" LUMENFALL_BOX_LOG="$W/boxes2b.log" LUMENFALL_BROWSER_PICTURE="$W/third.png" \
  ./Tallyscope.exe -opt1 >out2b.log 2>&1 || lf_fail "run 2b failed"
[ "$(entries Data/Database.ldb)" = 2 ] || lf_fail "Yes did not add the run"
[ "$(rows_shown third.png)" = 2 ] || lf_fail "after Yes the picture shows $(rows_shown third.png) rows"

# 3: without "-opt1" nothing is added, and Exit leaves an unchanged database alone.
LUMENFALL_BROWSER_COMMANDS="1048,2" LUMENFALL_BOX_LOG="$W/boxes3.log" ./Tallyscope.exe >out3.log 2>&1 \
  || lf_fail "run 3 failed"
[ "$(entries Data/Database.ldb)" = 2 ] || lf_fail "a run without -opt1 was added"
grep -qs "Database changed" boxes3.log && lf_fail "Exit asked about an unchanged database"

# 4: a log that breaks its own consistency ends with the internal error, not a crash.
sed -i 's/FramesRendered=4/FramesRendered=5/' Data/log.blf
rc=0
LUMENFALL_BOX_LOG="$W/boxes4.log" ./Tallyscope.exe -opt1 >out4.log 2>&1 || rc=$?
[ "$rc" = 1 ] || lf_fail "run 4 ended with $rc, not 1 for the refused log"
grep -q "Internal error: CYourSystem::ReadData #02 !" boxes4.log || lf_fail "no internal error box: $(cat boxes4.log)"
echo "ok"
