#!/usr/bin/env bash
# Saves that must not happen and saves cut short, through the real programs in copies of the
# run folder:
#  - run as a user who may not write it (another user where this runs as root), a read-only
#    database is not replaced by the browser's save: its box names the file and the
#    system's reason, and every file stays byte for byte; nor does a benchmark remove a
#    read-only log of an earlier run: it does not run, and its box says why;
#  - a browser killed with SIGKILL again and again while it saves leaves no temporary that
#    stays: after the next whole save none is left, also none planted as a killed save of a
#    process that is gone leaves one.
#   usage: saves_unwritable_and_killed.sh <run folder>
set -u
RUN="${1:?usage: saves_unwritable_and_killed.sh <run folder>}"
. "$(dirname "$0")/lib.sh"
lf_headless_programs Lumenfall.dat Tallyscope.exe
unset DISPLAY WAYLAND_DISPLAY

sums() { lf_file_sums; }
browser() {  # the browser with -opt1 in $W, as "$@" (a command prefix), its picture to b.png
  lf_browser_in "$W" "$@" env LUMENFALL_BROWSER_PICTURE="$W/b.png"
}

# ---- a read-only database, as a user who may not write it ----
W=$(lf_copy_run "$RUN")
(cd "$W" && lf_run_length 00003 && ./Lumenfall.dat > out.engine 2>&1) || lf_fail "the run exited $?"
as=()
if [ "$(id -u)" = 0 ]; then
  if runuser -u nobody -- true 2>/dev/null; then as=(runuser -u nobody --)
  elif setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  # The other user owns the folder (and may enter the folders above it).
  d=$W
  while [ "$d" != "$LF_TMP_ROOT" ] && [ "$d" != / ]; do d=$(dirname "$d"); chmod o+x "$d"; done
  chown -R 65534:65534 "$W"
fi
if [ "$(id -u)" = 0 ] && [ ${#as[@]} = 0 ]; then
  echo "(neither runuser nor setpriv works here: the read-only database is not tried)"
else
  for mode in 0444 0400; do
    chmod "$mode" "$W/data/Database.ldb"
    before=$(cd "$W" && sums)
    rm -f "$W/boxes.browser"
    # The save fails and no one can mend it: the browser ends with 1, not 0.
    rc=0
    browser "${as[@]}" || rc=$?
    [ "$rc" = 1 ] || lf_fail "$mode: the browser ended with $rc, not 1, after its save failed"
    grep -qF "Couldn't write: $W/data/Database.ldb (Permission denied) !" "$W/boxes.browser" ||
      lf_fail "$mode: no box names the database and the reason: $(cat "$W/boxes.browser" 2>/dev/null)"
    [ "$(cd "$W" && sums)" = "$before" ] || lf_fail "$mode: files changed: $(diff <(echo "$before") <(cd "$W" && sums))"
    [ "$(stat -c %a "$W/data/Database.ldb")" = "${mode#0}" ] || lf_fail "$mode: the database's mode changed"
    [ -z "$(ls "$W/data" | grep -e '\.tmp' -e '\.bak')" ] || lf_fail "$mode: left: $(ls "$W/data")"
  done
  # The engine's log: a benchmark does not remove a log the user may not write (the folder
  # would let it), nor run without being able to keep its result.
  chmod 0644 "$W/data/Database.ldb"
  for mode in 0444 0400; do
    chmod "$mode" "$W/data/log.blf"
    before=$(cd "$W" && sums)
    rm -f "$W/boxes.engine"
    rc=0
    (cd "$W" && "${as[@]}" env LUMENFALL_BOX_LOG="$W/boxes.engine" ./Lumenfall.dat > out.engine 2>&1) || rc=$?
    [ "$rc" = 1 ] || lf_fail "$mode: the engine exited $rc, not 1: a benchmark that did not run"
    grep -qF "the results log of an earlier run cannot be removed, \"data/log.blf\": Permission denied" \
      "$W/boxes.engine" || lf_fail "$mode: no box names the log and the reason: $(cat "$W/boxes.engine" 2>/dev/null)"
    [ "$(cd "$W" && sums)" = "$before" ] || lf_fail "$mode: files changed: $(diff <(echo "$before") <(cd "$W" && sums))"
    [ "$(stat -c %a "$W/data/log.blf")" = "${mode#0}" ] || lf_fail "$mode: the log's mode changed"
  done
fi

# ---- killed saves ----
W=$(lf_copy_run "$RUN")
(cd "$W" && lf_run_length 00003 && ./Lumenfall.dat > out.engine 2>&1) || lf_fail "the run exited $?"
# How long a whole run of the browser takes, to kill it at times spread over it.
start=$(date +%s%N)
browser || lf_fail "the browser exited $?"
span=$(( ($(date +%s%N) - start) / 1000 ))  # microseconds
[ "$span" -gt 0 ] || span=1
kills=0
for i in $(seq 1 60); do
  (unset LUMENFALL_HOST; cd "$W" && exec env LUMENFALL_CLOCK=step:1000 LUMENFALL_BOX_LOG="$W/boxes.kill" \
     LUMENFALL_BROWSER_PICTURE="$W/k.png" ./Tallyscope.exe -opt1 > "$W/out.kill" 2>&1) &
  pid=$!
  # Late in the run, where it saves, more often than early.
  at=$(( span / 2 + (RANDOM * 32768 + RANDOM) % (span / 2 + 1) ))
  sleep "$(printf '%d.%06d' $((at / 1000000)) $((at % 1000000)))"
  kill -9 "$pid" 2>/dev/null && kills=$((kills + 1))
  wait "$pid" 2>/dev/null
done
echo "($kills of 60 runs killed; temporaries right after: $(ls "$W/data" | grep -c '\.tmp' || true))"
# A killed save of a process that is gone, as a file system without unnamed files leaves it.
sh -c 'exit 0' & dead=$!
wait $dead
printf 'half a save' > "$W/data/Database.ldb.tmp$dead-1"
browser || lf_fail "the last browser exited $?"
left=$(ls "$W/data" | grep '\.tmp' || true)
[ -z "$left" ] || lf_fail "temporaries left after the next save: $left"
grep -qs "Couldn't read" "$W/boxes.browser" && lf_fail "the database no longer reads: $(cat "$W/boxes.browser")"
echo "ok"
