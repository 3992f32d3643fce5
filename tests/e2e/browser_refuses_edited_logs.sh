#!/usr/bin/env bash
# The engine's own log of a short benchmark with values no run writes (a negated frame time
# with its total made to agree, 1e30, nan, inf, a NUL inside a frame time or the scene name,
# a frame count beyond 32 bits), read by the browser with "-opt1", headless: each is refused
# with the internal error and its reason quoting the value, and no file of the run folder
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

browse() {  # log file, box log
  cp "$1" data/log.blf
  LUMENFALL_CLOCK=step:1000 LUMENFALL_BOX_LOG="$2" ./Tallyscope.exe -opt1 >"$T/browser.out" 2>&1 \
    || lf_fail "the browser failed ($?) on $1: $(tail -3 "$T/browser.out")"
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
[ "$(grep -c -a -P '^28\x00\.68\r$' "$T/nul-frame.blf")" = 1 ] || lf_fail "no NUL written into the frame time"
[ "$(grep -c -a -P '^ActSceneName=de\x00mo\r$' "$T/nul-name.blf")" = 1 ] || lf_fail "no NUL written into the name"

for c in "${cases[@]}"; do
  file=${c%%|*}
  text=${c#*|}
  cmp -s "$T/whole.blf" "$T/$file" && lf_fail "$file: not edited"
  browse "$T/$file" "$T/boxes-$file.log"
  grep -qxF "Tallyscope	$text	1" "$T/boxes-$file.log" ||
    lf_fail "$file: no refusal '$text': $(cat "$T/boxes-$file.log")"
  [ "$(wc -l <"$T/boxes-$file.log")" = 1 ] || lf_fail "$file: more than the refusal: $(cat "$T/boxes-$file.log")"
  lf_folder_sums | cmp -s - "$T/before.sums" ||
    lf_fail "$file: the run folder changed: $(lf_folder_sums | diff - "$T/before.sums" | head -5)"
done
echo "browser refuses edited logs: ok"
