#!/usr/bin/env bash
# The module logs the programs remove when they start ("datei.log", "DATEI.LOG",
# "NORMHI.LOG" and "SVGAHI.LOG" by the engine, "SVGAHI.LOG" by the launcher), headless in
# copies of the run folder: a regular log of such a name goes, whatever the case of its name;
# one that is a pipe, a folder, a link to the zero device or (as root) a device node stays
# the same node, and no other file changes.
#   usage: module_logs_kept.sh <run folder>
set -u
RUN="${1:?usage: module_logs_kept.sh <run folder>}"
. "$(dirname "$0")/lib.sh"
RUN=$(cd "$RUN" && pwd) || lf_fail "no run folder"
[ -x "$RUN/Lumenfall.dat" ] && [ -x "$RUN/Lumenfall" ] || lf_fail "no programs in $RUN"
export LUMENFALL_HOST=headless LUMENFALL_CLOCK=step:100000 LUMENFALL_SYSTIME="2026-05-04 12:00:00"
unset DISPLAY WAYLAND_DISPLAY

# Every file and node of the folder but the test's own and the run's log, with its checksum
# (regular files) or its kind and numbers (anything else, not read).
sums() {
  find . ! -type d ! -name 'boxes.*' ! -name 'out.*' ! -path ./data/log.blf -print0 | LC_ALL=C sort -z |
    while IFS= read -r -d '' f; do
      if [ -f "$f" ] && [ ! -L "$f" ]; then printf '%s %s\n' "$(sha256sum < "$f" | cut -c1-64)" "$f"
      else printf '%s %s\n' "$(stat -L -c '%F %t:%T %i' "$f" 2>/dev/null || echo dangling) $(readlink "$f")" "$f"; fi
    done
}
node_of() { stat -L -c '%F %t:%T %i' "$1" 2>/dev/null || echo gone; }
kinds="fifo folder zero"
[ "$(id -u)" = 0 ] && kinds="$kinds device"
make_node() {  # $1 kind, $2 name
  case $1 in
    fifo) mkfifo "$2" ;;
    folder) mkdir "$2" ;;
    # As root (who could harm the system's own) a node of the zero device's numbers here.
    zero) if [ "$(id -u)" = 0 ]; then mknod "$2.node" c 1 5 && ln -s "$2.node" "$2"
          else ln -s /dev/zero "$2"; fi ;;
    device) mknod "$2" c 1 5 ;;
  esac || lf_fail "cannot make $1 at $2"
}
# The program to start in the current folder: the engine's run of three frames, or the
# launcher until its start-up is over (told by the box of its music, made a folder).
start() {
  rm -f boxes.run
  if [ "$1" = engine ]; then
    LUMENFALL_BOX_LOG="$PWD/boxes.run" timeout 60 ./Lumenfall.dat > out.run 2>&1 || lf_fail "$what: the engine exited $?"
    return
  fi
  rm -rf WAVES/MAIN.WAV && mkdir WAVES/MAIN.WAV
  LUMENFALL_BOX_LOG="$PWD/boxes.run" timeout 60 ./Lumenfall > out.run 2>&1 &
  local pid=$!
  lf_wait_for boxes.run "$(printf 'INFO\tLOAD_WAVE_ERROR: WAVES\\MAIN.WAV (Is a directory)\t1')" 20 ||
    lf_fail "$what: the launcher's start-up did not end: $(cat boxes.run out.run 2>/dev/null | head -5)"
  kill "$pid"
  wait "$pid" 2>/dev/null
}

# program | the names it removes
for row in "engine|datei.log DATEI.LOG NORMHI.LOG SVGAHI.LOG" "launcher|SVGAHI.LOG"; do
  IFS='|' read -r program names <<< "$row"
  # Regular logs go, named in any case.
  W=$(lf_copy_run "$RUN")
  cd "$W" || lf_fail "cannot enter $W"
  lf_run_length 00003
  what="regular logs for the $program"
  for n in $names; do
    [ "$n" = NORMHI.LOG ] && n=Normhi.log
    [ "$n" = SVGAHI.LOG ] && [ "$program" = engine ] && n=svgahi.Log
    echo "an earlier run's log" > "$n"
  done
  start "$program"
  left=$(ls | grep -i -e '^datei\.log$' -e '^normhi\.log$' -e '^svgahi\.log$' || true)
  [ -z "$left" ] || lf_fail "$what: left: $left"
  echo "ok: $what are removed"
  cd / && rm -rf "$W"

  for n in $names; do
    for kind in $kinds; do
      what="$n as $kind for the $program"
      W=$(lf_copy_run "$RUN")
      cd "$W" || lf_fail "cannot enter $W"
      lf_run_length 00003
      make_node "$kind" "$n"
      node=$(node_of "$n")
      # The launcher's start-up changes its music (the test's own folder of that name).
      [ "$program" = launcher ] && { rm -rf WAVES/MAIN.WAV && mkdir WAVES/MAIN.WAV; }
      before=$(sums)
      start "$program"
      [ "$(node_of "$n")" = "$node" ] || lf_fail "$what: the node was removed or replaced: $(node_of "$n"), was $node"
      [ "$(sums)" = "$before" ] || lf_fail "$what: files changed: $(diff <(echo "$before") <(sums))"
      echo "ok: $what stays"
      cd / && rm -rf "$W"
    done
  done
done
echo "module logs: ok"
