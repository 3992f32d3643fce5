#!/usr/bin/env bash
# A results log that cannot be written, through the real engine and browser in copies of
# the run folder: the engine says so in an "ERROR" box naming the file and the system's
# reason, the previous run's log is gone rather than left to be taken for this run, the
# browser with -opt1 then says there is no log and adds nothing, and no other file of the
# folder changes. A full disk is a small file system of its own under "data" (when this
# machine lets the test mount one); a log that is a folder needs nothing.
#   usage: engine_log_unwritable.sh <run folder>
set -u
RUN="${1:?usage: engine_log_unwritable.sh <run folder>}"
. "$(dirname "$0")/lib.sh"
RUN=$(cd "$RUN" && pwd) || lf_fail "no run folder"
[ -x "$RUN/Lumenfall.dat" ] || lf_fail "no Lumenfall.dat in $RUN"
export LUMENFALL_HOST=headless LUMENFALL_CLOCK=step:100000 LUMENFALL_SYSTIME="2026-05-04 12:00:00"

# Every file of the folder but the log and the test's own, with its checksum.
files() { find . \( -type f -o -type l \) ! -path ./data/log.blf ! -name 'boxes.*' ! -name 'out.*' \
            ! -name '*.png' ! -path ./data/filler ! -path ./data/Database.ldb.lock -print0 | sort -z | xargs -0 md5sum; }
fresh() {
  W=$(lf_copy_run "$RUN")
  cd "$W" || lf_fail "cannot enter $W"
  lf_run_length 00003
}
# The engine's box about the log: "ERROR", the file and the reason.
log_box() {
  grep -qsF "ERROR	No results log written:\\n\"data/log.blf\": $1	" boxes.engine ||
    lf_fail "$2: no ERROR box naming data/log.blf and \"$1\": $(cat boxes.engine 2>/dev/null)"
}
# The browser with -opt1 finds no log, adds nothing and changes nothing.
browser_finds_no_log() {
  local before
  before=$(files)
  (unset LUMENFALL_HOST DISPLAY WAYLAND_DISPLAY
   LUMENFALL_CLOCK=step:1000 LUMENFALL_BOX_LOG="$W/boxes.browser" LUMENFALL_BROWSER_PICTURE="$W/b.png" \
     ./Tallyscope.exe -opt1 > out.browser 2>&1) || lf_fail "$1: the browser ended with $?"
  grep -q -e "^Tallyscope	Couldn't read: .*data/log.blf !" -e "^Tallyscope	Couldn't read: .*data/log.blf (Is a directory) !" boxes.browser ||
    lf_fail "$1: the browser did not say that there is no log: $(cat boxes.browser 2>/dev/null)"
  [ "$(files)" = "$before" ] || lf_fail "$1: the browser changed a file (the database?)"
}

# ---- the log is a folder ----
fresh
mkdir data/log.blf
before=$(files)
LUMENFALL_BOX_LOG="$W/boxes.engine" ./Lumenfall.dat > out.engine 2>&1 || lf_fail "folder: the engine exited $?"
log_box "Is a directory" "folder"
[ -d data/log.blf ] && [ -z "$(ls -A data/log.blf)" ] || lf_fail "folder: data/log.blf was changed"
[ "$(files)" = "$before" ] || lf_fail "folder: other files changed: $(diff <(echo "$before") <(files))"
[ -z "$(ls data | grep -i tmp)" ] || lf_fail "folder: a temporary is left: $(ls data)"
browser_finds_no_log "folder"

# ---- a full disk ----
fresh
./Lumenfall.dat > out.first 2>&1 || lf_fail "the first run exited $?"
[ -f data/log.blf ] || lf_fail "the first run wrote no log"
mv data data.orig && mkdir data
if mount -t tmpfs -o size=4m tmpfs "$W/data" 2>/dev/null; then
  lf_on_exit "umount '$W/data'"
  cp -a data.orig/. data/ && rm -rf data.orig || lf_fail "cannot fill the small file system"
  # The user's own copy of the previous log shares its blocks: removing the log frees none.
  ln data/log.blf data/kept.blf
  dd if=/dev/zero of=data/filler bs=4k 2>/dev/null
  cp data/log.blf old.blf
  before=$(files)
  LUMENFALL_BOX_LOG="$W/boxes.engine" ./Lumenfall.dat > out.engine 2>&1 || lf_fail "full: the engine exited $?"
  log_box "No space left on device" "full"
  [ ! -e data/log.blf ] || lf_fail "full: the previous run's log is still there"
  cmp -s data/kept.blf old.blf || lf_fail "full: the user's copy of the old log changed"
  [ "$(files)" = "$before" ] || lf_fail "full: other files changed: $(diff <(echo "$before") <(files))"
  [ -z "$(ls data | grep -i tmp)" ] || lf_fail "full: a temporary is left: $(ls data)"
  rm data/filler  # room for the browser's save
  browser_finds_no_log "full"
else
  rmdir data && mv data.orig data
  echo "(no small file system can be mounted here: the full disk is not tried; engine_run_end.sh tries the
  earlier log's removal without one)"
fi
echo "ok"
