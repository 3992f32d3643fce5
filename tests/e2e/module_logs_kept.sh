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
lf_headless_programs Lumenfall.dat Lumenfall
unset DISPLAY WAYLAND_DISPLAY

# Every file and node of the folder but the test's own and the run's log, with its checksum
# (regular files) or its kind and numbers (anything else, not read).
sums() { lf_node_sums data/log.blf; }
kinds=$(lf_node_kinds fifo folder zero)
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
      lf_make_node "$kind" "$n"
      node=$(lf_node_of "$n")
      # The launcher's start-up changes its music (the test's own folder of that name).
      [ "$program" = launcher ] && { rm -rf WAVES/MAIN.WAV && mkdir WAVES/MAIN.WAV; }
      before=$(sums)
      start "$program"
      [ "$(lf_node_of "$n")" = "$node" ] || lf_fail "$what: the node was removed or replaced: $(lf_node_of "$n"), was $node"
      [ "$(sums)" = "$before" ] || lf_fail "$what: files changed: $(diff <(echo "$before") <(sums))"
      echo "ok: $what stays"
      cd / && rm -rf "$W"
    done
  done
done
echo "module logs: ok"
