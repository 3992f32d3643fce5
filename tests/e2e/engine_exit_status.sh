#!/usr/bin/env bash
# How a run of the real engine ends, as its exit status, in headless copies of the run folder
# with a good first run's log, every file of the folder compared before and after:
# - 0: a benchmark that wrote its log; a demo, editor or bspmode run, ended with Esc or at its
#   last frame, each keeping the last benchmark's log byte for byte;
# - 1: a benchmark that gave no result through no choice of the user's (the earlier log cannot
#   be removed, a scene without objects, no window, a display mode that cannot be set);
# - 2: a benchmark the user ended with Esc before its last frame: no log, none of an earlier run.
# Logs that cannot be written are engine_log_unwritable.sh's.
#   usage: engine_exit_status.sh <run folder>
set -u
RUN="${1:?usage: engine_exit_status.sh <run folder>}"
. "$(dirname "$0")/lib.sh"
RUN=$(cd "$RUN" && pwd) || lf_fail "no run folder"
[ -x "$RUN/Lumenfall.dat" ] || lf_fail "no Lumenfall.dat in $RUN"
export LUMENFALL_CLOCK=step:100000

sums() { lf_folder_sums 'boxes.*' '*.out' "$@"; }
# A record of config.cfg set to a value; one it lacks goes before its end record.
set_record() {
  if grep -q "^$1=" config.cfg; then
    sed -i "s/^$1=[0-9]*/$1=$2/" config.cfg
  else
    awk -v rec="$(printf '%-29s;' "$1=$2")" '/^end /{printf "%s\r\n", rec} {print}' config.cfg >config.new &&
      mv config.new config.cfg
  fi
  grep -q "^$1=$2 " config.cfg || lf_fail "$case_name: $1 is not set in config.cfg"
}

# The empty scene: lines of text that hold no object.
empty_scene() {
  for i in $(seq 1 50); do printf 'line %s\r\n' "$i"; done >scn/demo/demo.lws
}
# An earlier log that cannot be removed: immutable where the machine allows, else a link to a
# file of the system no one may remove (its reason as the system gives it).
fixed_log() {
  if chattr +i data/log.blf 2>/dev/null; then
    lf_on_exit "chattr -i '$W/data/log.blf'"
    fixed_text='"data/log.blf": Operation not permitted'
  else
    rm data/log.blf && ln -s /proc/version data/log.blf
    fixed_text="\"/proc/version\": $(python3 -c 'import os
try: os.unlink("/proc/version")
except OSError as e: print(os.strerror(e.errno))')"
  fi
}

# name | records (name=value ...) | set-up | environment (NAME=value ...) | status | log | a box's text
#   log: written (a new one), kept (the first run's, byte for byte), gone.
rows=(
  "benchmark|||LUMENFALL_KEYS=|0|written|"
  "benchmark Esc|||LUMENFALL_KEYS=2:ESC|2|gone|"
  "demo Esc|loop=1||LUMENFALL_KEYS=2:ESC|0|kept|"
  "editor Esc|editor=1||LUMENFALL_KEYS=2:ESC|0|kept|"
  "editor at its end|editor=1||LUMENFALL_KEYS=|0|kept|"
  "bspmode|bspmode=1||LUMENFALL_KEYS=|0|kept|"
  "bspmode demo|bspmode=1 loop=1||LUMENFALL_KEYS=|0|kept|"
  "bspmode editor|bspmode=1 editor=1||LUMENFALL_KEYS=|0|kept|"
  "scene without objects||empty_scene|LUMENFALL_KEYS=|1|gone|No results log written:\\nthe scene \"scn\\demo\\demo.lws\" has no object to render."
  "earlier log fixed||fixed_log|LUMENFALL_KEYS=|1|kept|The benchmark does not run:\\nthe results log of an earlier run cannot be removed, FIXED.\\nIt would be taken for the result of this run."
  "no window|||LUMENFALL_FAIL=window LUMENFALL_BOX_ANSWERS=OK|1|kept|Main Window Init Failed"
  "no display mode, OK|||LUMENFALL_FAIL=displaymode LUMENFALL_BOX_ANSWERS=OK|1|kept|Couldn't set Display Mode!"
  "no display mode, Cancel|||LUMENFALL_FAIL=displaymode LUMENFALL_BOX_ANSWERS=CANCEL|1|gone|Couldn't set Display Mode!"
  "demo without a display mode|loop=1||LUMENFALL_FAIL=displaymode LUMENFALL_BOX_ANSWERS=CANCEL,CANCEL|1|kept|Couldn't set Display Mode!"
)
for row in "${rows[@]}"; do
  IFS='|' read -r case_name records setup envs want_rc want_log want_box <<<"$row"
  [ -z "${LF_CASE:-}" ] || [ "$LF_CASE" = "$case_name" ] || continue
  lf_headless_copy "$RUN" 00003
  ./Lumenfall.dat >first.out 2>&1 || lf_fail "$case_name: the first run exited $?"
  [ -f data/log.blf ] || lf_fail "$case_name: the first run wrote no log"
  lf_run_length 00040
  for r in $records; do set_record "${r%%=*}" "${r#*=}"; done
  # Frames show as screenshots: a run refused before its first frame leaves none.
  set_record animationsave 1
  fixed_text=
  [ -z "$setup" ] || $setup
  want_box=${want_box/FIXED/$fixed_text}
  cat data/log.blf >"$T/old.blf"   # through the link a set-up may have put there
  before=$(sums 'shots/*')
  rc=0
  env $envs LUMENFALL_BOX_LOG="$W/boxes.engine" timeout 120 ./Lumenfall.dat >engine.out 2>&1 || rc=$?
  [ "$rc" = "$want_rc" ] || lf_fail "$case_name: exit status $rc, not $want_rc: $(cat boxes.engine engine.out 2>/dev/null)"
  case $want_log in
    written) [ -f data/log.blf ] && ! cmp -s data/log.blf "$T/old.blf" || lf_fail "$case_name: no new log" ;;
    # Read through: a file of the system tells no size for cmp to go by.
    kept) cat data/log.blf 2>/dev/null | cmp -s - "$T/old.blf" || lf_fail "$case_name: the last benchmark's log was changed or removed" ;;
    gone) [ ! -e data/log.blf ] || lf_fail "$case_name: a log is there, to be taken for this run" ;;
  esac
  if [ -n "$want_box" ]; then
    grep -qF -- "$want_box" boxes.engine 2>/dev/null ||
      lf_fail "$case_name: no box saying \"$want_box\": $(cat boxes.engine 2>/dev/null)"
  fi
  # A run that gives no result renders nothing: its box comes before the first frame.
  if [ "$want_rc" = 1 ]; then
    [ -z "$(ls shots 2>/dev/null)" ] || lf_fail "$case_name: $(ls shots | wc -l) frames ran before the run ended"
  else
    [ -n "$(ls shots 2>/dev/null)" ] || [ "${records#bspmode}" != "$records" ] || lf_fail "$case_name: no frame ran"
  fi
  [ "$(sums 'shots/*')" = "$before" ] || lf_fail "$case_name: files changed: $(diff <(echo "$before") <(sums 'shots/*'))"
  chattr -i data/log.blf 2>/dev/null
  echo "ok: $case_name: status $rc"
  cd / && rm -rf "$W"
done
echo "engine exit status: ok"
