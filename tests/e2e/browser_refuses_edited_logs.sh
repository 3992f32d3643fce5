#!/usr/bin/env bash
# The engine's own log of a short benchmark with values no run writes (a negated frame time
# with its total made to agree, 1e30, nan, inf, a NUL inside a frame time or the scene name,
# a frame count beyond 32 bits, screen sizes and depths no mode has, settings out of their
# range, a total that is not the stages' and frames', a total and its stages scaled down to
# score higher, sub-stages beyond their stage, presentations no run takes, a line missing or
# twice, a scene name that leads out of the run folder, lines ended by a carriage return
# alone, a fastest or slowest frame that is not the timeline's), read by the browser with
# "-opt1", headless: each is refused with the internal error, its reason quoting the value
# and the file it is in, the browser ends with status 1, and no file of the run folder
# changes (the log the test puts there aside).
set -u
RUN="${1:?usage: browser_refuses_edited_logs.sh <run folder>}"
. "$(dirname "$0")/lib.sh"
lf_headless_copy "$RUN" 00040
rm -f data/log.blf
LUMENFALL_CLOCK=step:100000 ./Lumenfall.dat >"$T/engine.out" 2>&1 || lf_fail "engine exited $?"
[ -f data/log.blf ] || lf_fail "the engine wrote no log"
cp data/log.blf "$T/whole.blf"
frames=$(sed -n 's/^FramesRendered=\([0-9]*\)\r$/\1/p' "$T/whole.blf")
[ -n "$frames" ] && [ "$frames" -ge 10 ] || lf_fail "FramesRendered=$frames"

browse() {  # log file, box log, the exit status expected (0 when not given)
  cp "$1" data/log.blf
  local rc=0
  LUMENFALL_CLOCK=step:1000 LUMENFALL_BOX_LOG="$2" ./Tallyscope.exe -opt1 >"$T/browser.out" 2>&1 || rc=$?
  [ "$rc" = "${3:-0}" ] || lf_fail "the browser ended with $rc, not ${3:-0}, on $1: $(tail -3 "$T/browser.out")"
}
# Every file of the run folder but the log the test writes there.

# The whole log is added; from then on nothing may change.
browse "$T/whole.blf" "$T/boxes-whole.log"
[ "$(od -An -tu4 -j20 -N4 data/Database.ldb | tr -d ' ')" -ge 1 ] || lf_fail "the whole log was not added"
lf_folder_sums >"$T/before.sums"

# The log with line n (1-based) replaced by the bytes of a printf format, CR LF added.
with_line() {  # n, printf format, out
  { head -n $(($1 - 1)) "$T/whole.blf"; printf -- "$2"'\r\n'; tail -n +$(($1 + 1)) "$T/whole.blf"; } >"$3"
}
line_of() { grep -n -a "^$1" "$T/whole.blf" | head -n1 | cut -d: -f1; }
tl=$(line_of '\[Timeline\]')
first=$((tl + 1))
v=$(sed -n "${first}p" "$T/whole.blf" | tr -d '\r')
case "$v" in [0-9]*.[0-9][0-9]) ;; *) lf_fail "first frame time '$v'" ;; esac
# The sum of the frame times with the first one replaced by x.
sum_with() { sed -n "$((first + 1)),$((first + frames - 1))p" "$T/whole.blf" | tr -d '\r' |
  awk -v x="$1" '{ s += $1 } END { printf "%.0f", s + x }'; }
total=$(line_of 'AllFrameTime=')

with_line "$first" "-$v" "$T/negated.blf"
# Both edits: the frame negated and the total its new sum.
{ head -n $((total - 1)) "$T/negated.blf"; printf 'AllFrameTime=%s\r\n' "$(sum_with "-$v")";
  tail -n +$((total + 1)) "$T/negated.blf"; } >"$T/negated-sum.blf"
cases=("negated-sum.blf|Internal error: CYourSystem::ReadData #05 !\\nFrame time 1 \"-$v\" of the log is not a time a frame can take: more than 0 and at most 3600000 ms (an hour).")
with_line "$first" "1e30" "$T/huge.blf"
cases+=("huge.blf|Internal error: CYourSystem::ReadData #05 !\\nFrame time 1 \"1e30\" of the log is not a time a frame can take: more than 0 and at most 3600000 ms (an hour).")
{ head -n $((total - 1)) "$T/huge.blf"; printf 'AllFrameTime=%s\r\n' "$(sum_with 1e30)";
  tail -n +$((total + 1)) "$T/huge.blf"; } >"$T/huge-sum.blf"
cases+=("huge-sum.blf|Internal error: CYourSystem::AnalyseResults !\\nAllFrameTime \"$(sum_with 1e30)\" of the log is not a time a run can take: more than 0 and at most 36000000000 ms (10000 frames of an hour).")
with_line "$first" "nan" "$T/nan.blf"
cases+=("nan.blf|Internal error: CYourSystem::ReadData #05 !\\nFrame time 1 \"nan\" of the log is not a time a frame can take: more than 0 and at most 3600000 ms (an hour).")
with_line $((first + 2)) "inf" "$T/inf.blf"
cases+=("inf.blf|Internal error: CYourSystem::ReadData #05 !\\nFrame time 3 \"inf\" of the log is not a time a frame can take: more than 0 and at most 3600000 ms (an hour).")
with_line "$first" '28\x00.68' "$T/nul-frame.blf"
cases+=("nul-frame.blf|Internal error: CYourSystem::ReadData #05 !\\nFrame time 1 \"28\\0.68\" of the log holds a control character: a run writes none.")
with_line "$(line_of 'ActSceneName=')" 'ActSceneName=de\x00mo' "$T/nul-name.blf"
cases+=("nul-name.blf|Internal error: CYourSystem::ReadSettings !\\nActSceneName \"de\\0mo\" of the log holds a control character: a run writes none.")
with_line "$(line_of 'FramesRendered=')" 'FramesRendered=2147483648' "$T/count.blf"
cases+=("count.blf|Internal error: CYourSystem::AnalyseResults !\\nFramesRendered=2147483648: a log holds at most 10000 frame times.")

# Settings no run writes: every one quoted as written, with what a run writes there.
widths="320, 512, 640, 800, 1024, 1280 or 1600."
settings="Internal error: CYourSystem::ReadSettings !\\n"
with_line "$(line_of 'Screen_X_Size=')" 'Screen_X_Size=6400' "$T/x6400.blf"
cases+=("x6400.blf|${settings}Screen_X_Size \"6400\" of the log is not a value a run writes: $widths")
with_line "$(line_of 'Screen_X_Size=')" 'Screen_X_Size=2147483647' "$T/xmax.blf"
cases+=("xmax.blf|${settings}Screen_X_Size \"2147483647\" of the log is not a value a run writes: $widths")
with_line "$(line_of 'Screen_X_Size=')" 'Screen_X_Size=-320' "$T/xneg.blf"
cases+=("xneg.blf|${settings}Screen_X_Size \"-320\" of the log is not a value a run writes: $widths")
{ head -n $(($(line_of 'Screen_X_Size=') - 1)) "$T/whole.blf"; printf 'Screen_X_Size=-320\r\nScreen_Y_Size=-360\r\n'
  tail -n +$(($(line_of 'Screen_Y_Size=') + 1)) "$T/whole.blf"; } >"$T/xyneg.blf"
cases+=("xyneg.blf|${settings}Screen_X_Size \"-320\" of the log is not a value a run writes: $widths")
width=$(sed -n 's/^Screen_X_Size=\([0-9]*\)\r$/\1/p' "$T/whole.blf")
[ "$width" = 640 ] || lf_fail "the run's width is $width, not the 640 of its settings"
with_line "$(line_of 'Screen_Y_Size=')" 'Screen_Y_Size=300' "$T/y300.blf"
cases+=("y300.blf|Internal error: CYourSystem::ReadData #06 !\\nScreen_Y_Size \"300\" of the log is not a height the engine renders at the width 640: 480, or 360 letterboxed.")
with_line "$(line_of 'Screen_Bitdepth=')" 'Screen_Bitdepth=16' "$T/depth.blf"
cases+=("depth.blf|${settings}Screen_Bitdepth \"16\" of the log is not a value a run writes: 32.")
# On or off: 0 or 1, and what engines before wrote, the digit of config.cfg as read.
for kv in Shadows=208 Reflections=-177 Radiosity=300; do
  with_line "$(line_of "${kv%%=*}=")" "$kv" "$T/$kv.blf"
  cases+=("$kv.blf|${settings}${kv%%=*} \"${kv#*=}\" of the log is not a value a run writes: 0 or 1 (before: -176 to 207, on but for 0).")
done
for kv in VolumeLights=16 AntiAlias=6; do
  with_line "$(line_of "${kv%%=*}=")" "$kv" "$T/$kv.blf"
  cases+=("$kv.blf|${settings}${kv%%=*} \"${kv#*=}\" of the log is not a value a run writes: 0 or 1.")
done
with_line "$(line_of 'DepthOfField=')" 'DepthOfField=208' "$T/dof.blf"
cases+=("dof.blf|${settings}DepthOfField \"208\" of the log is not a value a run writes: 0 to 9 (before: -176 to 207).")

# Totals no run writes: just above half of the frames (twice the score), twice the frames.
with_total() { { head -n $((total - 1)) "$T/whole.blf"; printf 'AllFrameTime=%s\r\n' "$1"
  tail -n +$((total + 1)) "$T/whole.blf"; } >"$2"; }
sum2=$(sed -n "${first},$((first + frames - 1))p" "$T/whole.blf" | tr -d '\r' | awk '{ s += $1 } END { printf "%.2f", s }')
stages=$(sed -n '/^\[detailed Results\]/,/^\[Timeline\]/p' "$T/whole.blf" | tr -d '\r' |
  awk -F= '/^[A-Za-z]/ && NF == 2 { s += $2 } END { printf "%.0f", s }')
real=$(sed -n 's/^AllFrameTime=\([0-9]*\)\r$/\1/p' "$T/whole.blf")
awk -v r="$real" -v s="$sum2" -v g="$stages" 'BEGIN { exit !(r <= s && r >= g && g > s / 2) }' ||
  lf_fail "the run's own total $real is not between its stages $stages and its frames $sum2"
half=$(awk -v s="$sum2" 'BEGIN { printf "%d", s / 2 + 1 }')
with_total "$half" "$T/half.blf"
cases+=("half.blf|Internal error: CYourSystem::ReadData #04 !\\nThe frame times of the log add up to $sum2 ms, its AllFrameTime=$half does not agree.")
# The total and every main stage scaled to 0.9 of the run's: it adds up, lies well above
# half of the frames (the stepped clock's stages are 0.98 of them), and scores 1.1 times
# the run.
awk -v tl="$tl" 'BEGIN { FS = "="; ORS = "\r\n" } { sub(/\r$/, "") }
  /^\[/ { sec = $0 } NR < tl && (sec == "[detailed Results]" && /^[A-Za-z]/ || /^AllFrameTime=/) {
    printf "%s=%d\r\n", $1, int($2 * 0.9); next } { print }' "$T/whole.blf" >"$T/scaled.blf"
scaled=$(sed -n 's/^AllFrameTime=\([0-9]*\)\r$/\1/p' "$T/scaled.blf")
[ "$scaled" = "$(awk -v r="$real" 'BEGIN { printf "%d", r * 0.9 }')" ] || lf_fail "the total was not scaled: $scaled"
awk -v t="$scaled" -v s="$sum2" 'BEGIN { exit !(t > s / 2) }' || lf_fail "the scaled total $scaled is not above half of $sum2"
cases+=("scaled.blf|Internal error: CYourSystem::ReadData #04 !\\nThe frame times of the log add up to $sum2 ms, its AllFrameTime=$scaled does not agree.")
# A sub-stage beyond its stage, presentations beyond an hour a frame.
pass1=$(sed -n 's/^RenderingPass1=\([0-9]*\)\r$/\1/p' "$T/whole.blf")
with_line "$(line_of '   RayRenderPass1=')" "   RayRenderPass1=$((pass1 + 1000))" "$T/sub.blf"
subs=$({ sed -n '/^RenderingPass1=/,/^RenderingPass2=/p' "$T/whole.blf" | grep -a '^   ' | grep -av RayRenderPass1 |
  cut -d= -f2 | tr -d '\r'; echo $((pass1 + 1000)); } | awk '{ s += $1 } END { printf "%d", s }')
cases+=("sub.blf|Internal error: CYourSystem::ReadData #04 !\\nThe sub-stages of RenderingPass1 in the log add up to $subs ms, more than the $pass1 ms of the stage itself.")
with_line "$(line_of 'AllVGATime=')" "AllVGATime=$((frames * 3600000 + 1))" "$T/vga.blf"
cases+=("vga.blf|Internal error: CYourSystem::ReadData #04 !\\nAllVGATime \"$((frames * 3600000 + 1))\" of the log is not a time a run can take: at most 3600000 ms (an hour) for each of its $frames frames.")

# Every line the engine writes, there once: without its Shadows line, a stage or sub-stage
# line, its end; a second Shadows line.
without() { grep -a -v "^$1"$'\r$' "$T/whole.blf" >"$2"; }
size="Internal error: CYourSystem::ReadData #06 !\\n"
without 'Shadows=1' "$T/no-shadows.blf"
cases+=("no-shadows.blf|${size}The log has no Shadows line: a run writes 0 or 1 (before: -176 to 207, on but for 0).")
without 'ClearBuffer=[0-9]*' "$T/no-stage.blf"
cases+=("no-stage.blf|${size}The log has no ClearBuffer line: a run writes the stage's time in ms.")
without '   VolCalcLights=[0-9]*' "$T/no-sub.blf"
cases+=("no-sub.blf|${size}The log has no VolCalcLights line: a run writes the sub-stage's time in ms.")
without '\[End of LogFile\]' "$T/no-end.blf"
cases+=("no-end.blf|${size}The log has no [End of LogFile] line: a run writes it last.")
{ head -n "$(line_of 'Shadows=')" "$T/whole.blf"; tail -n +"$(line_of 'Shadows=')" "$T/whole.blf"; } >"$T/two-shadows.blf"
cases+=("two-shadows.blf|${settings}The log has a second Shadows line: a run writes one.")

# A scene name that leads out of the run folder: refused, and nothing read for it.
with_line "$(line_of 'ActSceneName=')" 'ActSceneName=../../etc' "$T/outside.blf"
cases+=("outside.blf|${settings}ActSceneName \"../../etc\" of the log is not the name of a scene folder: a run writes one without \"/\" or \"\\\", and not \".\" or \"..\".")
# Lines ended by a carriage return alone: one line, said as it is.
sed 's/\r$//' "$T/whole.blf" | tr '\n' '\r' >"$T/cr.blf"
cases+=("cr.blf|Internal error: CYourSystem::ReadData #05 !\\nLine 1 of the log holds a carriage return without a line feed after it: a run ends every line with both.")
twice=$(awk -v s="$sum2" 'BEGIN { printf "%d", s * 2 }')
with_total "$twice" "$T/twice.blf"
cases+=("twice.blf|Internal error: CYourSystem::ReadData #04 !\\nThe frame times of the log add up to $sum2 ms, its AllFrameTime=$twice does not agree.")

# The fastest and slowest frame: the timeline's whole milliseconds, and nothing else.
fast=$(sed -n "${first},$((first + frames - 1))p" "$T/whole.blf" | tr -d '\r' | cut -d. -f1 | sort -n | head -n1)
slow=$(sed -n "${first},$((first + frames - 1))p" "$T/whole.blf" | tr -d '\r' | cut -d. -f1 | sort -n | tail -n1)
grep -q -a "^MinFrameTime=$fast"$'\r$' "$T/whole.blf" || lf_fail "the run's MinFrameTime is not $fast"
grep -q -a "^MaxFrameTime=$slow"$'\r$' "$T/whole.blf" || lf_fail "the run's MaxFrameTime is not $slow"
with_line "$(line_of 'MinFrameTime=')" "MinFrameTime=$((fast + 1))" "$T/min.blf"
cases+=("min.blf|Internal error: CYourSystem::ReadData #07 !\\nMinFrameTime \"$((fast + 1))\" of the log is not the fastest frame time of its timeline: $fast ms.")
with_line "$(line_of 'MaxFrameTime=')" "MaxFrameTime=$((slow + 1))" "$T/max.blf"
cases+=("max.blf|Internal error: CYourSystem::ReadData #07 !\\nMaxFrameTime \"$((slow + 1))\" of the log is not the slowest frame time of its timeline: $slow ms.")

[ "$(grep -c -a -P '^28\x00\.68\r$' "$T/nul-frame.blf")" = 1 ] || lf_fail "no NUL written into the frame time"
[ "$(grep -c -a -P '^ActSceneName=de\x00mo\r$' "$T/nul-name.blf")" = 1 ] || lf_fail "no NUL written into the name"

for c in "${cases[@]}"; do
  file=${c%%|*}
  text=${c#*|}
  cmp -s "$T/whole.blf" "$T/$file" && lf_fail "$file: not edited"
  browse "$T/$file" "$T/boxes-$file.log" 1
  grep -qxF "Tallyscope	$text\\nThe log: $W/data/log.blf	1" "$T/boxes-$file.log" ||
    lf_fail "$file: no refusal '$text': $(cat "$T/boxes-$file.log")"
  [ "$(wc -l <"$T/boxes-$file.log")" = 1 ] || lf_fail "$file: more than the refusal: $(cat "$T/boxes-$file.log")"
  lf_folder_sums | cmp -s - "$T/before.sums" ||
    lf_fail "$file: the run folder changed: $(lf_folder_sums | diff - "$T/before.sums" | head -5)"
done
echo "browser refuses edited logs: ok"
