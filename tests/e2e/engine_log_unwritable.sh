#!/usr/bin/env bash
# A results log that cannot be written, through the real engine and browser in copies of
# the run folder. Where that can be known before the run (a folder, a pipe, a socket or a
# device there, a link that loops or names a folder that is not there, "data" a file, a
# folder the user may not write) the benchmark does not run: one "ERROR" box names the file
# and the system's reason before the first frame, the exit status is 1 and nothing changes.
# A full disk, known only at the end, is a small file system of its own under "data" (when
# this machine lets the test mount one): the box names the file and the reason, the previous
# run's log is gone rather than left to be taken for this run, the exit status is 1. The
# browser with -opt1 then says there is no log and adds nothing.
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

# ---- a log that cannot be written: refused before the run starts ----
# Whatever stands at data/log.blf or on its way, the benchmark does not run: one "ERROR" box
# names the file and the system's reason before any frame (no screenshot is taken, no scene
# box comes), the exit status is 1, and nothing of the folder changes, not even the node.
# Run as another user where this runs as root, so that what the user may not write counts.
as=()
if [ "$(id -u)" = 0 ]; then
  if runuser -u nobody -- true 2>/dev/null; then as=(runuser -u nobody --)
  elif setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
fi
# The kind and node of every name (links not followed), beside the files' sums.
nodes() { find . ! -name 'boxes.*' ! -name 'out.*' ! -name '*.png' -printf '%y %i %m %p -> %l\n' | sort; }
made() {  # $1 the kind: makes it at data/log.blf (or on its way), prints the file the box names
  case $1 in
    folder) mkdir data/log.blf && echo data/log.blf ;;
    pipe) mkfifo data/log.blf && echo data/log.blf ;;
    socket) python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind("data/log.blf")' && echo data/log.blf ;;
    device) if [ "$(id -u)" = 0 ]; then mknod data/log.blf c 1 3 && echo data/log.blf
            else ln -s /dev/null data/log.blf && echo /dev/null; fi ;;
    "link to a missing folder") ln -s "$(dirname "$W")/gone/log.blf" data/log.blf && echo "$(dirname "$W")/gone/log.blf" ;;
    "link loop") ln -s log.blf data/log.blf && echo data/log.blf ;;
    "data a file") rm -rf data && printf 'not a folder' >data && echo data/log.blf ;;
    "read-only folder") rm -f data/log.blf && chmod 0555 data && echo data/log.blf ;;
  esac
}
# kind | the system's reason
kinds=(
  "folder|Is a directory"
  "pipe|Not a regular file"
  "socket|Not a regular file"
  "device|Not a regular file"
  "link to a missing folder|No such file or directory"
  "link loop|Too many levels of symbolic links"
  "data a file|Not a directory"
  "read-only folder|Permission denied"
)
for row in "${kinds[@]}"; do
  IFS='|' read -r kind reason <<<"$row"
  [ -z "${LF_CASE:-}" ] || [ "$LF_CASE" = "$kind" ] || continue
  fresh
  T=$(lf_tmpdir)
  sed -i 's/^animationsave=0/animationsave=1/' config.cfg
  rm -f data/log.blf
  name=$(made "$kind") || lf_fail "$kind: cannot make it"
  run=(env)
  if [ "$(id -u)" = 0 ]; then
    if [ ${#as[@]} = 0 ]; then
      [ "$kind" != "read-only folder" ] || { echo "(no other user here: $kind is not tried)"; continue; }
    else
      d=$W
      while [ "$d" != "$LF_TMP_ROOT" ] && [ "$d" != / ]; do d=$(dirname "$d"); chmod o+x "$d"; done
      chown -Rh 65534:65534 "$W"
      run=("${as[@]}" env)
    fi
  fi
  before=$(files; nodes)
  rc=0
  "${run[@]}" LUMENFALL_BOX_LOG="$W/boxes.engine" timeout 60 ./Lumenfall.dat > "$T/out.engine" 2>&1 || rc=$?
  [ "$rc" = 1 ] || lf_fail "$kind: the engine exited $rc, not 1: $(cat boxes.engine "$T/out.engine" 2>/dev/null)"
  text="ERROR	The benchmark does not run:\\nits results log cannot be written, \"$name\": $reason.	"
  [ "$(cat boxes.engine 2>/dev/null | grep -c .)" = 1 ] && grep -qxF -- "$text" <(cut -f1-2 boxes.engine | sed 's/$/\t/') ||
    lf_fail "$kind: not the one box \"$text\": $(cat boxes.engine 2>/dev/null)"
  [ ! -e shots ] || lf_fail "$kind: frames ran before the refusal: $(ls shots | wc -l) screenshots"
  [ "$(files; nodes)" = "$before" ] || lf_fail "$kind: the folder changed: $(diff <(echo "$before") <(files; nodes))"
  echo "ok: $kind: $(cut -f2 boxes.engine)"
  chmod -R u+w "$W" 2>/dev/null
done

# The folder: the browser too finds no log and adds nothing.
fresh
mkdir data/log.blf
LUMENFALL_BOX_LOG="$W/boxes.engine" ./Lumenfall.dat > out.engine 2>&1 && lf_fail "folder: the engine exited 0"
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
  rc=0
  LUMENFALL_BOX_LOG="$W/boxes.engine" ./Lumenfall.dat > out.engine 2>&1 || rc=$?
  [ "$rc" = 1 ] || lf_fail "full: the engine exited $rc, not 1"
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
