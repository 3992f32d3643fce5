#!/usr/bin/env bash
# Saves of files another user owns, and saves into a folder the user may not write, through
# the real browser and engine in copies of the run folder:
#  - a database of user 1234, group-writable, saved by a second user of its group (and by
#    root) keeps its owner, group and mode, and its owner can save it again afterwards; so
#    does a side file the editor saves; the results log a benchmark makes anew in the place of
#    the earlier one takes over its owner (as root) or its group (as the group's member), and
#    the owner's next benchmark replaces it;
#  - in a folder the user may not write, the browser's box names the database and the
#    system's reason, and every file stays byte for byte.
# The first part needs root to take on other users: without it, it is skipped with a message.
#   usage: saves_keep_owner.sh <run folder>
set -u
RUN="${1:?usage: saves_keep_owner.sh <run folder>}"
. "$(dirname "$0")/lib.sh"
lf_headless_programs Lumenfall.dat Tallyscope.exe
unset DISPLAY WAYLAND_DISPLAY

sums() { lf_file_sums; }
browser() {  # the browser with -opt1 in $W, as "$@" (a command prefix)
  rm -f "$W/boxes.browser"
  lf_browser_in "$W" "$@"
}
owner_of() { stat -c '%u:%g %a' "$1"; }
# The folders above the copy may be entered by every user.
open_path() {
  local d=$1
  while [ "$d" != "$LF_TMP_ROOT" ] && [ "$d" != / ]; do d=$(dirname "$d"); chmod o+x "$d"; done
}

# ---- files of another user ----
as_member=(setpriv --reuid=2345 --regid=2345 --groups=1234)
as_owner=(setpriv --reuid=1234 --regid=1234 --clear-groups)
if [ "$(id -u)" != 0 ]; then
  echo "(not root: no other user can be taken on, the files of another user are not tried)"
elif ! "${as_member[@]}" true 2>/dev/null; then
  echo "(setpriv cannot take on another user here: the files of another user are not tried)"
else
  W=$(lf_copy_run "$RUN")
  (cd "$W" && lf_run_length 00003 && ./Lumenfall.dat > out.engine 2>&1) || lf_fail "the run exited $?"
  open_path "$W"
  # The whole copy is user 1234's, and its group may write it.
  chown -R 1234:1234 "$W" && chmod -R g+w "$W" || lf_fail "chown"
  chmod 0664 "$W/data/Database.ldb"
  for who in member root owner; do
    case $who in
      member) as=("${as_member[@]}") ;;
      root) as=() ;;
      owner) as=("${as_owner[@]}") ;;
    esac
    before=$(sha256sum < "$W/data/Database.ldb")
    browser "${as[@]}" || lf_fail "saved by the $who: the browser exited $?: $(cat "$W/boxes.browser" 2>/dev/null)"
    grep -qs "Couldn't" "$W/boxes.browser" && lf_fail "saved by the $who: $(cat "$W/boxes.browser")"
    [ "$(sha256sum < "$W/data/Database.ldb")" != "$before" ] || lf_fail "saved by the $who: the database did not change"
    [ "$(owner_of "$W/data/Database.ldb")" = "1234:1234 664" ] ||
      lf_fail "saved by the $who: the database is $(owner_of "$W/data/Database.ldb"), was 1234:1234 664"
    [ -z "$(ls "$W/data" | grep -e '\.tmp' -e '\.bak')" ] || lf_fail "saved by the $who: left: $(ls "$W/data")"
    echo "ok: the database saved by the $who stays 1234:1234 664"
  done

  # The results log, made anew by each benchmark in the place of the earlier one: as root it
  # takes over the earlier one's owner, as a member of its group at least the group, so that
  # the owner's next benchmark can replace it.
  chmod 0664 "$W/data/log.blf"
  for who in root member owner; do
    case $who in
      member) as=("${as_member[@]}"); expect="2345:1234 664" ;;
      root) as=(); expect="1234:1234 664" ;;
      owner) as=("${as_owner[@]}"); expect="1234:1234 664" ;;
    esac
    rm -f "$W/boxes.engine"
    (cd "$W" && "${as[@]}" env LUMENFALL_BOX_LOG="$W/boxes.engine" ./Lumenfall.dat > out.engine 2>&1) ||
      lf_fail "a benchmark of the $who exited $?: $(cat "$W/boxes.engine" 2>/dev/null)"
    [ -f "$W/data/log.blf" ] || lf_fail "a benchmark of the $who wrote no log: $(cat "$W/boxes.engine" 2>/dev/null)"
    [ "$(owner_of "$W/data/log.blf")" = "$expect" ] ||
      lf_fail "the log of the $who's benchmark is $(owner_of "$W/data/log.blf"), not $expect"
    echo "ok: the log of the $who's benchmark is $expect"
  done

  # A side file saved by the editor: G picks the object at the centre, Page Down twice and
  # Page Up once step its texture, Space applies it.
  sed -i 's/^editor=0/editor=1/; s/^demoeffects=1/demoeffects=0/' "$W/config.cfg"
  sed -i 's/^framestep=[0-9]/framestep=0/; s/^startframe=[0-9]*/startframe=00100/' "$W/scn/demo/demo.cfg"
  chmod 0660 "$W/scn/demo/demo.tex"
  before=$(sha256sum < "$W/scn/demo/demo.tex")
  (cd "$W" && "${as_member[@]}" env LUMENFALL_BOX_LOG="$W/boxes.engine" LUMENFALL_KEYS="40:0x47,46:0x22,47:0x22,48:0x21,52:0x20,58:ESC" \
     ./Lumenfall.dat > out.engine 2>&1) || lf_fail "the editor exited $?: $(tail -3 "$W/out.engine")"
  [ "$(sha256sum < "$W/scn/demo/demo.tex")" != "$before" ] || lf_fail "the editor saved no side file: $(cat "$W/boxes.engine" 2>/dev/null; tail -5 "$W/out.engine")"
  [ "$(owner_of "$W/scn/demo/demo.tex")" = "1234:1234 660" ] ||
    lf_fail "the side file saved by the group's member is $(owner_of "$W/scn/demo/demo.tex"), was 1234:1234 660"
  echo "ok: the side file saved by the editor stays 1234:1234 660"
fi

# ---- a folder the user may not write ----
W=$(lf_copy_run "$RUN")
(cd "$W" && lf_run_length 00003 && ./Lumenfall.dat > out.engine 2>&1) || lf_fail "the run exited $?"
as=()
if [ "$(id -u)" = 0 ]; then
  if setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    open_path "$W"
    chown -R 65534:65534 "$W"
  fi
fi
if [ "$(id -u)" = 0 ] && [ ${#as[@]} = 0 ]; then
  echo "(setpriv cannot take on another user here: the unwritable folder is not tried)"
else
  # The database itself may be written; its folder may not.
  chmod 0666 "$W/data/Database.ldb"
  chmod 0555 "$W/data"
  lf_on_exit "chmod 0755 '$W/data'"
  before=$(cd "$W" && sums)
  # A browser that cannot save ends with a status other than 0.
  status=0
  browser "${as[@]}" || status=$?
  [ "$status" != 0 ] || lf_fail "the browser that could not save exited 0"
  grep -qF "Couldn't write: $W/data/Database.ldb (Permission denied) !" "$W/boxes.browser" ||
    lf_fail "no box names the database and the reason: $(cat "$W/boxes.browser" 2>/dev/null)"
  [ "$(cd "$W" && sums)" = "$before" ] || lf_fail "files changed: $(diff <(echo "$before") <(cd "$W" && sums))"
  echo "ok: $(grep -F "Couldn't write" "$W/boxes.browser" | tr '\t' ' ')"
fi
echo "ok"
