#!/usr/bin/env bash
# Every record of "config.cfg" whose value the results log carries, at 0, 1, 2 and 9 (and a
# blank, which the engine reads as a number too): the engine runs with it, headless, and the
# browser ("-opt1") takes its log, status 0 and no box, and stores the value the run used:
# shadows, reflections and radiosity on for any value but 0, the blur passes of the depth of
# field, area lights of more than one sample, anti-aliasing only in mode 6. A log an older
# engine wrote with the digit as read ("Shadows=2") is taken as on too. No other file of the
# run folder changes.
set -u
RUN="${1:?usage: browser_takes_every_setting.sh <run folder>}"
. "$(dirname "$0")/lib.sh"
lf_headless_copy "$RUN" 00003
cp config.cfg "$T/config.orig"
# One record of the launcher's file replaced by another of the same 32 bytes.
set_record() {
  grep -q "^$1" config.cfg || lf_fail "no $1 record in config.cfg"
  sed -i "s/^$1[^;]*;/$(printf '%-29s;' "$2")/" config.cfg
}
# The stored settings of the database's one entry, in its order: AntiAlias Screen_Bitdepth
# DepthOfField Reflections Shadows VolumeLights Screen_X_Size Screen_Y_Size Radiosity.
stored() { od -An -td4 -j1236 -N36 data/Database.ldb | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }
entries() { od -An -tu4 -j20 -N4 data/Database.ldb 2>/dev/null | tr -d ' '; }

browse() {  # what: the browser takes the log, adds it as the one entry of a new database
  rm -f data/Database.ldb "$T/boxes.log"
  local rc=0
  LUMENFALL_CLOCK=step:1000 LUMENFALL_BOX_LOG="$T/boxes.log" ./Tallyscope.exe -opt1 >"$T/browser.out" 2>&1 || rc=$?
  [ "$rc" = 0 ] || lf_fail "$1: the browser ended with $rc: $(cat "$T/boxes.log" 2>/dev/null)"
  # The database is made anew, and its absence said.
  sed -i '/^Tallyscope	Couldn.t read: .*\/data\/Database.ldb !	1$/d' "$T/boxes.log"
  [ ! -s "$T/boxes.log" ] || lf_fail "$1: $(cat "$T/boxes.log")"
  [ "$(entries)" = 1 ] || lf_fail "$1: the run was not added ($(entries) entries)"
}

# The files the programs mean to write: the database with its lock, the browser's picture,
# the settings the test writes.
mine=(data/Database.ldb data/Database.ldb.lock Tallyscope.png config.cfg)
lf_folder_sums "${mine[@]}" >"$T/before.sums"
# key, value as written (_ a blank), the stored settings expected: AntiAlias DepthOfField
# Reflections Shadows VolumeLights Radiosity. The launcher's defaults: shadows and
# reflections on, the rest off.
cases=(
  "shadows=|0|0 0 1 0 0 0" "shadows=|1|0 0 1 1 0 0" "shadows=|2|0 0 1 1 0 0" "shadows=|9|0 0 1 1 0 0"
  "shadows=|_|0 0 1 1 0 0"
  "reflection=|0|0 0 0 1 0 0" "reflection=|1|0 0 1 1 0 0" "reflection=|2|0 0 1 1 0 0" "reflection=|9|0 0 1 1 0 0"
  "reflection=|_|0 0 1 1 0 0"
  "radiosity=|0|0 0 1 1 0 0" "radiosity=|1|0 0 1 1 0 1" "radiosity=|2|0 0 1 1 0 1" "radiosity=|9|0 0 1 1 0 1"
  "radiosity=|_|0 0 1 1 0 1"
  "alias=|0|0 0 1 1 0 0" "alias=|1|0 0 1 1 0 0" "alias=|2|0 0 1 1 0 0" "alias=|9|0 0 1 1 0 0"
  "alias=|6|1 0 1 1 0 0"
  "depthoffield=|0|0 0 1 1 0 0" "depthoffield=|1|0 1 1 1 0 0" "depthoffield=|2|0 2 1 1 0 0"
  "depthoffield=|9|0 9 1 1 0 0" "depthoffield=|_|0 0 1 1 0 0"
  "arealightmaxnodes=|0000|0 0 1 1 0 0" "arealightmaxnodes=|0001|0 0 1 1 0 0"
  "arealightmaxnodes=|0002|0 0 1 1 1 0" "arealightmaxnodes=|0009|0 0 1 1 1 0"
)
for c in "${cases[@]}"; do
  IFS='|' read -r key value want <<<"$c"
  what="$key$value"
  cp "$T/config.orig" config.cfg
  set_record "$key" "$key${value//_/ }"
  rm -f data/log.blf
  LUMENFALL_CLOCK=step:100000 ./Lumenfall.dat >"$T/engine.out" 2>&1 || lf_fail "$what: engine exited $?"
  [ -f data/log.blf ] || lf_fail "$what: the engine wrote no log"
  # The log says what the run used, and the browser stores that.
  logged=$(for k in AntiAlias DepthOfField Reflections Shadows VolumeLights Radiosity; do
    sed -n "s/^$k=\([-0-9]*\)\r\$/\1/p" data/log.blf | head -n1; done | tr '\n' ' ' | sed 's/ $//')
  [ "$logged" = "$want" ] || lf_fail "$what: the log says $logged, not $want"
  browse "$what"
  read -r aa depth dof refl sha vol x y rad <<<"$(stored)"
  got="$aa $dof $refl $sha $vol $rad"
  [ "$got" = "$want" ] || lf_fail "$what: stored $got, not $want; the log: $(grep -a -E '^(Shadows|Reflections|Radiosity|AntiAlias|DepthOfField|VolumeLights)=' data/log.blf | tr -d '\r' | tr '\n' ' ')"
  [ "$depth $x $y" = "32 640 360" ] || lf_fail "$what: stored size $x x $y x $depth"
done

# A log as an older engine wrote it, the digit of config.cfg as read: on, as the run had it.
cp "$T/config.orig" config.cfg
rm -f data/log.blf
LUMENFALL_CLOCK=step:100000 ./Lumenfall.dat >"$T/engine.out" 2>&1 || lf_fail "engine exited $?"
sed -i 's/^Shadows=1\r$/Shadows=2\r/; s/^Radiosity=0\r$/Radiosity=-16\r/; s/^DepthOfField=0\r$/DepthOfField=-16\r/' data/log.blf
grep -q -a $'^Shadows=2\r$' data/log.blf && grep -q -a $'^Radiosity=-16\r$' data/log.blf ||
  lf_fail "the log was not edited"
browse "an older engine's log"
read -r aa depth dof refl sha vol x y rad <<<"$(stored)"
[ "$aa $dof $refl $sha $vol $rad" = "0 0 1 1 0 1" ] || lf_fail "an older engine's log: stored $aa $dof $refl $sha $vol $rad"

cp "$T/config.orig" config.cfg
lf_folder_sums "${mine[@]}" | cmp -s - "$T/before.sums" ||
  lf_fail "the run folder changed: $(lf_folder_sums "${mine[@]}" | diff - "$T/before.sums" | head -5)"
echo "browser takes every setting: ok"
