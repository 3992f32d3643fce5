#!/usr/bin/env bash
# A database whose count is below the entries it holds (2 short, 0), or with an entry whose
# FramesRendered cannot be, read by the browser with "-opt1", headless: the damage is said in
# a box naming the file, the entries that read are used, the run is added, and the save keeps
# the damaged file as ".bak", byte for byte; the new file holds the entries read and the run.
# No other file of the run folder changes.
set -u
RUN="${1:?usage: browser_database_damage.sh <run folder>}"
. "$(dirname "$0")/lib.sh"
lf_headless_copy "$RUN" 00010
rm -f data/log.blf data/Database.ldb
LUMENFALL_CLOCK=step:100000 ./Lumenfall.dat >"$T/engine.out" 2>&1 || lf_fail "engine exited $?"
[ -f data/log.blf ] || lf_fail "the engine wrote no log"
entries() { od -An -tu4 -j20 -N4 "$1" | tr -d ' '; }
browse() {  # box log
  rm -f "$1"
  local rc=0
  LUMENFALL_CLOCK=step:1000 LUMENFALL_BOX_LOG="$1" ./Tallyscope.exe -opt1 >"$T/browser.out" 2>&1 || rc=$?
  [ "$rc" = 0 ] || lf_fail "the browser ended with $rc: $(cat "$1")"
}
# Four entries: the run added four times.
for i in 1 2 3 4; do browse "$T/boxes.log"; done
[ "$(entries data/Database.ldb)" = 4 ] || lf_fail "four runs made $(entries data/Database.ldb) entries"
cp data/Database.ldb "$T/four.ldb"
size=$(stat -c %s "$T/four.ldb")
entry=$(((size - 24) / 4))
[ $((24 + 4 * entry)) = "$size" ] || lf_fail "the four entries are not of one size"
db="$W/data/Database.ldb"

# The file with the 4 bytes at offset replaced by a little-endian number.
with_i32() {  # offset, value, out
  cp "$T/four.ldb" "$3"
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($2 & 255)) $((($2 >> 8) & 255)) $((($2 >> 16) & 255)) \
    $((($2 >> 24) & 255)))" | dd of="$3" bs=1 seek="$1" conv=notrunc status=none
}
with_i32 20 2 "$T/short.ldb"
with_i32 20 0 "$T/zero.ldb"
with_i32 $((24 + entry + 84)) 10001 "$T/frames.ldb"
cases=("short.ldb|4|its count of entries is 2, but it holds more: 2 more entries were read"
       "zero.ldb|4|its count of entries is 0, but it holds more: 4 more entries were read"
       "frames.ldb|1|entry 2 has FramesRendered=10001, at most 10000 can be")
for c in "${cases[@]}"; do
  IFS='|' read -r file read why <<<"$c"
  cmp -s "$T/four.ldb" "$T/$file" && lf_fail "$file: not edited"
  cp "$T/$file" data/Database.ldb
  rm -f data/Database.ldb.bak*
  # What the browser writes besides the database: its lock and the picture of its dialog.
  sums() { lf_folder_sums data/Database.ldb data/Database.ldb.bak data/Database.ldb.lock Tallyscope.png; }
  sums >"$T/before.sums"
  browse "$T/boxes-$file.log"
  want="Tallyscope	Couldn't read: $db ($why) !	1
Tallyscope	Database: the file that could not be read is kept as $db.bak !	1"
  # The run is the same as the entries: the question whether to add it anyway is answered yes.
  [ "$(grep -v 'Entry with equal data allready exists' "$T/boxes-$file.log")" = "$want" ] || lf_fail "$file: boxes $(cat "$T/boxes-$file.log")"
  cmp -s data/Database.ldb.bak "$T/$file" || lf_fail "$file: the .bak is not the damaged file"
  [ "$(entries data/Database.ldb)" = $((read + 1)) ] ||
    lf_fail "$file: $(entries data/Database.ldb) entries saved, not the $read read and the run"
  # The entries read are the file's own, as the whole file had them.
  cmp -s <(head -c $((24 + read * entry)) data/Database.ldb | tail -c +25) \
    <(head -c $((24 + read * entry)) "$T/four.ldb" | tail -c +25) || lf_fail "$file: the entries read changed"
  sums | cmp -s - "$T/before.sums" || lf_fail "$file: other files changed: $(sums | diff - "$T/before.sums" | head -5)"
  # The next start finds nothing wrong.
  browse "$T/again.log"
  sed -i '/Entry with equal data allready exists/d' "$T/again.log"
  [ ! -s "$T/again.log" ] || lf_fail "$file: the saved file is not whole: $(cat "$T/again.log")"
  [ "$(entries data/Database.ldb)" = $((read + 2)) ] || lf_fail "$file: the next save lost entries"
done
echo "browser database damage: ok"
