#!/usr/bin/env bash
# The engine's own log of a short benchmark, damaged as a cut or an edit would, read by the
# browser with "-opt1", headless: each is refused with the internal error and its reason in
# words, and the database stays byte for byte as it was. The log whole is still added.
set -u
RUN="${1:?usage: browser_refuses_logs.sh <run folder>}"
. "$(dirname "$0")/lib.sh"
W=$(lf_copy_run "$RUN")
cd "$W" || lf_fail "cannot enter $W"
unset DISPLAY WAYLAND_DISPLAY
export LUMENFALL_HOST=headless LUMENFALL_SYSTIME="2026-05-04 12:00:00"
lf_run_length 00100
mkdir -p data
rm -f data/log.blf data/Database.ldb
LUMENFALL_CLOCK=step:100000 ./Lumenfall.dat >engine.out 2>&1 || lf_fail "engine exited $?"
[ -f data/log.blf ] || lf_fail "the engine wrote no log"
cp data/log.blf whole.blf
frames=$(sed -n 's/^FramesRendered=\([0-9]*\)\r$/\1/p' whole.blf)
[ -n "$frames" ] && [ "$frames" -ge 10 ] || lf_fail "FramesRendered=$frames"
browse() {  # log file, box log, exit status (0 when not given): the browser adds the run when it can
  cp "$1" data/log.blf
  rm -f "$2"
  local rc=0
  LUMENFALL_CLOCK=step:1000 LUMENFALL_BOX_LOG="$2" ./Tallyscope.exe -opt1 >browser.out 2>&1 || rc=$?
  [ "$rc" = "${3:-0}" ] || lf_fail "the browser ended with $rc, not ${3:-0}, on $1: $(tail -3 browser.out)"
}
entries() { od -An -tu4 -j20 -N4 data/Database.ldb | tr -d ' '; }

# The whole log is added: one entry.
browse whole.blf boxes0.log
[ "$(entries)" = 1 ] || lf_fail "the whole log was not added"
cp data/Database.ldb before.ldb

size=$(stat -c %s whole.blf)
last=$(grep -b -a "^[0-9]*\.[0-9][0-9]"$'\r$' whole.blf | tail -n1 | cut -d: -f1)
[ -n "$last" ] || lf_fail "no timeline line"
# Every cut inside the last frame time, one in the middle of the timeline, and two edits.
n=0
for keep in $(seq $((last + 1)) $((last + 6))); do
  n=$((n + 1))
  head -c "$keep" whole.blf > cut$n.blf
  cases+=("cut$n.blf|Internal error: CYourSystem::ReadData #02 !\\nThe log ends inside frame time $frames of $frames: the file was cut.")
done
head -c $((size / 2)) whole.blf > half.blf
cases+=("half.blf|Internal error: CYourSystem::ReadData #02 !\\nThe log holds ")
sed 's/^AllFrameTime=\([0-9]*\)\r$/AllFrameTime=\19\r/' whole.blf > total.blf
cases+=("total.blf|Internal error: CYourSystem::ReadData #04 !\\nThe frame times of the log add up to ")
sed "s/^FramesRendered=$frames\r\$/FramesRendered=$((frames - 1))\r/" whole.blf > fewer.blf
cases+=("fewer.blf|Internal error: CYourSystem::ReadData #01 !\\nThe log holds more frame times than its FramesRendered=$((frames - 1)).")
cmp -s whole.blf total.blf && lf_fail "the total was not edited"
cmp -s whole.blf fewer.blf && lf_fail "the frame count was not edited"

for c in "${cases[@]}"; do
  file=${c%%|*}
  text=${c#*|}
  browse "$file" "boxes-$file.log" 1
  grep -qF "Tallyscope	$text" "boxes-$file.log" || lf_fail "$file: no refusal '$text': $(cat "boxes-$file.log")"
  cmp -s before.ldb data/Database.ldb || lf_fail "$file: the database was changed"
done
echo "browser refuses logs: ok"
