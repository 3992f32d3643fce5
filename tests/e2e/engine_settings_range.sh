#!/usr/bin/env bash
# The engine, headless, in a temporary copy of the run folder: settings outside their range,
# in "config.cfg" and in the scene's own file, are taken at the nearest valid value and said
# once, in one "INFO" box: the file, the record as written, the value used.
set -u
RUN="${1:?usage: engine_settings_range.sh <run folder>}"
. "$(dirname "$0")/lib.sh"
W=$(lf_copy_run "$RUN")
cd "$W" || lf_fail "cannot enter $W"
unset DISPLAY WAYLAND_DISPLAY
export LUMENFALL_HOST=headless LUMENFALL_CLOCK=step:100000 LUMENFALL_SYSTIME="2026-05-04 12:00:00"
mkdir -p data
cp config.cfg config.orig
# One record of the launcher's file replaced by another of the same 32 bytes.
set_record() {
  local file=$1 key=$2 record=$3
  grep -q "^$key" "$file" || lf_fail "no $key record in $file"
  sed -i "s/^$key[^;]*;/$(printf '%-29s;' "$record" | sed 's/[\/&]/\\&/g')/" "$file"
}
set_record config.cfg "scrmode=" "scrmode=99"
set_record config.cfg "framestep=" "framestep=0"
set_record config.cfg "framespeed=" "framespeed=00"
set_record config.cfg "gridsize=" "gridsize=3"
set_record config.cfg "lengthframe=" "lengthframe=00003"
printf '%-29s;\r\n' "zoomfaktor=999" "lengthframe=00004" "end" > scn/demo/demo.cfg
cp config.cfg config.before
cp scn/demo/demo.cfg demo.cfg.before

rm -f data/log.blf
LUMENFALL_BOX_LOG="$W/boxes.log" timeout 300 ./Lumenfall.dat >run.out 2>&1 || lf_fail "run exited $?: $(tail -3 run.out)"
[ -f data/log.blf ] || lf_fail "no log"
[ "$(grep -c '^INFO' boxes.log)" = 1 ] || lf_fail "not one INFO box: $(cat boxes.log)"
box=$(grep '^INFO' boxes.log)
for note in 'config.cfg: "scrmode=99" is outside 0 to 6: 6 is used' \
            'config.cfg: "framespeed=00" is outside 1 to 99: 1 is used' \
            'config.cfg: "gridsize=3" is not 1, 4, 8 or 16: 4 is used' \
            'scn\demo\demo.cfg: "zoomfaktor=999" is outside 50 to 400: 400 is used'; do
  case "$box" in *"$note"*) ;; *) lf_fail "the box does not say: $note ($box)" ;; esac
done
# The lengths of both files were good: no word of them.
case "$box" in *lengthframe*) lf_fail "a good value was noted: $box" ;; esac
# What is used is what the run did: the largest screen mode.
grep -qx $'Screen_X_Size=1600\r' data/log.blf || lf_fail "not 1600 wide: $(grep Screen_X data/log.blf)"
# The settings files are the user's: read, never written.
cmp -s config.before config.cfg || lf_fail "config.cfg was changed"
cmp -s demo.cfg.before scn/demo/demo.cfg || lf_fail "the scene's settings were changed"

# Settings inside their range: no box at all.
cp config.orig config.cfg
set_record config.cfg "lengthframe=" "lengthframe=00003"
rm -f scn/demo/demo.cfg boxes.log
LUMENFALL_BOX_LOG="$W/boxes.log" ./Lumenfall.dat >run2.out 2>&1 || lf_fail "second run exited $?"
[ ! -s boxes.log ] || lf_fail "a box for good settings: $(cat boxes.log)"
echo "engine settings range: ok"
