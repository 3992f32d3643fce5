#!/usr/bin/env bash
# The result browser without a display, in copies of the run folder, where its save of the
# database fails: a file size limit, the database's name taken by a folder, a folder the
# user may not write, a full disk. It adds the run and leaves with "Exit and Save" (and
# with "Exit", "No"): its box names the file and the system's reason, no file changes, and
# with no user to mend the folder it ends with a status other than 0. Mended, the same run
# saves the added run and ends with 0. And Escape in the question of "Exit" after "Clear
# Database" presses nothing: the emptied list is not saved.
#   usage: browser_failed_save.sh <run folder>
set -u
RUN="${1:?usage: browser_failed_save.sh <run folder>}"
. "$(dirname "$0")/lib.sh"
RUN=$(cd "$RUN" && pwd) || lf_fail "no run folder"
[ -x "$RUN/Tallyscope.exe" ] || lf_fail "no Tallyscope.exe in $RUN"
unset DISPLAY WAYLAND_DISPLAY LUMENFALL_HOST LUMENFALL_BOX_ANSWERS LUMENFALL_BROWSER_COMMANDS
export LUMENFALL_CLOCK=step:1000

W=$(lf_copy_run "$RUN")
cd "$W" || lf_fail "cannot enter $W"
mkdir -p scn/demo
printf '[ScenePart]\r\nFirstFrame=0\r\nLastFrame=3\r\nName=Opening\r\n' > scn/demo/demo.sdf
# Four frames of 30, 50, 40 and 40 ms at 640 x 480, in the engine's results-log format.
lf_four_frame_log > data/log.blf
entries() { od -An -tu4 -j20 -N4 "$1" | tr -d ' '; }
# Every file of the folder but the test's own, with its checksum.
sums() { lf_file_sums data/filler; }
# browser RC_VAR [prefix...]: the browser with -opt1, boxes to boxes.browser.
browser() {
  local var=$1
  shift
  rm -f boxes.browser
  local status=0
  "$@" env LUMENFALL_BOX_LOG="$W/boxes.browser" LUMENFALL_BROWSER_PICTURE="$W/b.png" \
    ./Tallyscope.exe -opt1 > out.browser 2>&1 || status=$?
  printf -v "$var" '%s' "$status"
}
# Files of at most a kilobyte; past it a write fails ("File too large") and does not kill.
limited() { bash -c 'trap "" XFSZ; ulimit -f 1 && exec "$@"' limited "$@"; }

# The database holds the shipped runs and this one: each run after asks whether to add it
# again ("Yes"), and the browser adds it each time it saves.
n=$(entries data/Database.ldb)
browser rc
[ "$rc" = 0 ] && [ "$(entries data/Database.ldb)" = $((n + 1)) ] || lf_fail "the first run did not add the run: $(cat out.browser)"
n=$((n + 1))

as=()
rw_folder=""
if [ "$(id -u)" != 0 ]; then
  rw_folder=chmod
elif mount --bind data data 2>/dev/null; then
  if mount -o remount,bind,ro data 2>/dev/null; then rw_folder=bind; fi
  umount data
fi
full=""
if [ "$(id -u)" = 0 ] && mkdir -p "$W/probe.mnt" && mount -t tmpfs -o size=1m tmpfs "$W/probe.mnt" 2>/dev/null; then
  umount "$W/probe.mnt"
  full=yes
fi
rmdir "$W/probe.mnt" 2>/dev/null

# make/mend of each failure, and the reason its box gives.
make_failure() {
  case "$1" in
    limit) ;;
    folder) mv data/Database.ldb Database.aside && mkdir data/Database.ldb ;;
    readonly)
      if [ "$rw_folder" = chmod ]; then chmod 0555 data
      else mount --bind data data && mount -o remount,bind,ro data && lf_on_exit "umount '$W/data' 2>/dev/null"; fi ;;
    full)
      # The folder moves onto a small file system of its own once; the filler fills it.
      if ! mountpoint -q data; then
        mv data data.orig && mkdir data && mount -t tmpfs -o size=3m tmpfs "$W/data" || lf_fail "no small file system"
        lf_on_exit "umount '$W/data' 2>/dev/null"
        cp -a data.orig/. data/ && rm -rf data.orig
      fi
      dd if=/dev/zero of=data/filler bs=4k 2>/dev/null ;;
  esac
}
mend_failure() {
  case "$1" in
    limit) ;;
    folder) rmdir data/Database.ldb && mv Database.aside data/Database.ldb ;;
    readonly) if [ "$rw_folder" = chmod ]; then chmod 0755 data; else umount data; fi ;;
    full) rm -f data/filler ;;
  esac
}
reason_of() {
  case "$1" in
    limit) echo "File too large" ;;
    folder) echo "Is a directory" ;;
    readonly) [ "$rw_folder" = chmod ] && echo "Permission denied" || echo "Read-only file system" ;;
    full) echo "No space left on device" ;;
  esac
}

tried=0
for failure in limit folder readonly full; do
  if [ "$failure" = readonly ] && [ -z "$rw_folder" ]; then
    echo "(a read-only folder cannot be made here for root: not tried)"; continue
  fi
  if [ "$failure" = full ] && [ -z "$full" ]; then
    echo "(no small file system can be mounted here: the full disk is not tried)"; continue
  fi
  for way in "1048,1" "1048,2"; do   # add, then "Exit and Save" / "Exit" answered "No"
    what="$failure, commands $way"
    answers="YES"
    [ "$way" = "1048,2" ] && answers="YES,NO"
    # A database that is a folder cannot be read: its box, and then no entry equal to the run.
    [ "$failure" = folder ] && answers="OK${answers#YES}"
    make_failure "$failure"
    before=$(sums)
    prefix=(env LUMENFALL_BROWSER_COMMANDS="$way" LUMENFALL_BOX_ANSWERS="$answers")
    [ "$failure" = limit ] && prefix=(limited "${prefix[@]}")
    browser rc "${prefix[@]}"
    [ "$rc" != 0 ] || lf_fail "$what: the browser ended with 0 after its save failed: $(cat out.browser)"
    grep -qF "Tallyscope	Couldn't write: $W/data/Database.ldb ($(reason_of "$failure")) !" boxes.browser ||
      lf_fail "$what: no box names the database and \"$(reason_of "$failure")\": $(cat boxes.browser 2>/dev/null)"
    grep -qF "ended without saving the database after a save failed" out.browser ||
      lf_fail "$what: the browser does not say that it ended unsaved: $(cat out.browser)"
    [ "$(sums)" = "$before" ] || lf_fail "$what: files changed: $(diff <(echo "$before") <(sums))"
    [ -z "$(ls data | grep -e '\.tmp' -e '\.bak')" ] || lf_fail "$what: left: $(ls data)"
    mend_failure "$failure"
    # Mended: the same run saves the added run.
    answers="YES"
    [ "$way" = "1048,2" ] && answers="YES,NO"
    browser rc env LUMENFALL_BROWSER_COMMANDS="$way" LUMENFALL_BOX_ANSWERS="$answers"
    [ "$rc" = 0 ] || lf_fail "$what: mended, the browser ended with $rc: $(cat out.browser)"
    n=$((n + 1))
    [ "$(entries data/Database.ldb)" = "$n" ] || lf_fail "$what: mended, the database holds $(entries data/Database.ldb), not $n"
    tried=$((tried + 1))
  done
done

# Clear Database, "Yes", then "Exit" and Escape in its question: the box stays and takes the
# next answer, "Yes", which leaves without saving; the database stays as it was.
before=$(sums)
browser rc env LUMENFALL_BROWSER_COMMANDS="1055,2" LUMENFALL_BOX_ANSWERS="YES,ESCAPE,ESCAPE,YES"
[ "$rc" = 0 ] || lf_fail "clear: the browser ended with $rc: $(cat out.browser)"
grep -qF "Tallyscope	Database changed !\\nExit without saving ?	6" boxes.browser ||
  lf_fail "clear: the question of Exit was not answered Yes: $(cat boxes.browser)"
grep -qF "Exit without saving ? -> Escape x2: the box stays" out.browser ||
  lf_fail "clear: the Escapes were not taken by the question: $(cat out.browser)"
[ "$(sums)" = "$before" ] || lf_fail "clear: files changed: $(diff <(echo "$before") <(sums))"
[ -z "$(ls data | grep -e '\.tmp' -e '\.bak')" ] || lf_fail "clear: left: $(ls data)"
echo "ok: $tried failed saves"
