#!/usr/bin/env bash
# How a run ends, through the real engine (and browser) in headless copies of the run folder,
# every file of the folder compared before and after:
# - a benchmark ended with Esc leaves no earlier run's log and ends with status 2, and the
#   browser with -opt1 then offers none as this run's; a demo or editor run ended with Esc
#   keeps the last benchmark's log;
# - an earlier log that cannot be removed stops the benchmark before it starts, with an
#   "ERROR" box naming the file and the reason and status 1, and nothing changes;
# - a screenshot that cannot be written is said once in a box (file and reason), the run goes
#   on to its log;
# - a side file that cannot be saved is said in a box (file and reason), the old one stands;
# - a mesh name with a blank is built (the scene loads whole); a name that is a path is
#   refused and the scene counts as loaded in part;
# - a config.cfg with a UTF-8 mark is read; one in UTF-16 is said to be in another encoding.
#   usage: engine_run_end.sh <run folder>
set -u
RUN="${1:?usage: engine_run_end.sh <run folder>}"
. "$(dirname "$0")/lib.sh"
RUN=$(cd "$RUN" && pwd) || lf_fail "no run folder"
export LUMENFALL_CLOCK=step:100000

# A fresh headless copy with a run of three frames and a good first run's log.
fresh() {
  case_name=$1
  lf_headless_copy "$RUN" 00003
  ./Lumenfall.dat >first.out 2>&1 || lf_fail "$case_name: the first run exited $?"
  [ -f data/log.blf ] || lf_fail "$case_name: the first run wrote no log"
  cp data/log.blf "$T/old.blf"
}
# The browser's lock beside the database is its own, made on its first start.
sums() { lf_folder_sums 'boxes.*' '*.out' data/Database.ldb.lock "$@"; }
# The engine, ending with the exit status given (0 unless told).
run_engine() {
  local rc=0
  LUMENFALL_BOX_LOG="$W/boxes.engine" ./Lumenfall.dat >engine.out 2>&1 || rc=$?
  [ "$rc" = "${1:-0}" ] || lf_fail "$case_name: the engine exited $rc, not ${1:-0}"
}
# The engine's boxes with a caption, and one that holds every text given.
boxes() { grep -c "^$1	" boxes.engine 2>/dev/null || true; }
box_says() {
  local caption=$1 t
  shift
  for t in "$@"; do
    grep "^$caption	" boxes.engine 2>/dev/null | grep -qF -- "$t" ||
      lf_fail "$case_name: no $caption box saying \"$t\": $(cat boxes.engine 2>/dev/null)"
  done
}
# The browser with -opt1 finds no log and adds nothing.
browser_finds_no_log() {
  local before
  before=$(sums)
  LUMENFALL_CLOCK=step:1000 LUMENFALL_BOX_LOG="$W/boxes.browser" LUMENFALL_BROWSER_PICTURE="$T/b.png" ./Tallyscope.exe -opt1 >browser.out 2>&1 ||
    lf_fail "$case_name: the browser ended with $?"
  grep -q "^Tallyscope	Couldn't read: .*log.blf !" boxes.browser ||
    lf_fail "$case_name: the browser did not say that there is no log: $(cat boxes.browser 2>/dev/null)"
  [ "$(sums)" = "$before" ] || lf_fail "$case_name: the browser changed a file (the database?)"
}
# LF_CASE=name runs that case alone (esc, demo-editor, fixed-log, shots, side-file,
# mesh-names, encodings).
want() { [ -z "${LF_CASE:-}" ] || [ "$LF_CASE" = "$1" ]; }
same_files() {
  [ "$(sums "$@")" = "$before" ] || lf_fail "$case_name: files changed: $(diff <(echo "$before") <(sums "$@"))"
}

# ---- a benchmark ended with Esc: no earlier log is left ----
if want esc; then
  fresh "esc"
  lf_run_length 00100
  before=$(sums)
  LUMENFALL_KEYS="2:ESC" run_engine 2
  [ ! -e data/log.blf ] || lf_fail "esc: the earlier run's log is still there, to be taken for this run"
  same_files
  browser_finds_no_log "esc"
fi

# ---- demo and editor runs ended with Esc keep the last benchmark's log ----
if want demo-editor; then
  for mode in loop editor; do
    fresh "$mode"
    lf_run_length 00100
    sed -i "s/^$mode=0/$mode=1/" config.cfg
    grep -q "^$mode=1" config.cfg || lf_fail "$mode: no $mode record to set"
    before=$(sums)
    LUMENFALL_KEYS="2:ESC" run_engine
    cmp -s data/log.blf "$T/old.blf" || lf_fail "$mode: the last benchmark's log was changed or removed"
    same_files
  done
fi

# ---- an earlier log that cannot be removed: the benchmark does not start ----
if want fixed-log; then
  fresh "fixed log"
  if chattr +i data/log.blf 2>/dev/null; then
    lf_on_exit "chattr -i '$W/data/log.blf'"
    reason="Operation not permitted"
    name="data/log.blf"
  else
    # No immutable files here: a link to a file no one may remove stands in for it.
    rm data/log.blf && ln -s /proc/version data/log.blf
    reason=$(python3 -c 'import os
  try: os.unlink("/proc/version")
  except OSError as e: print(os.strerror(e.errno))')
    name="/proc/version"
  fi
  before=$(sums)
  run_engine 1
  box_says ERROR "The benchmark does not run:" "\"$name\": $reason" "It would be taken for the result of this run."
  [ "$(boxes ERROR)" = 1 ] || lf_fail "fixed log: $(boxes ERROR) ERROR boxes: $(cat boxes.engine)"
  [ "$(boxes INFO)" = 0 ] || lf_fail "fixed log: the scene was loaded: $(cat boxes.engine)"
  same_files
  chattr -i data/log.blf 2>/dev/null
  [ -L data/log.blf ] || cmp -s data/log.blf "$T/old.blf" || lf_fail "fixed log: the log changed"
fi

# ---- screenshots that cannot be written: one box, the run goes on ----
if want shots; then
  fresh "shots"
  lf_run_length 00020
  sed -i 's/^animationsave=0/animationsave=1/' config.cfg
  printf 'not a folder' >shots
  before=$(sums)
  run_engine
  box_says ERROR 'Screenshot not saved:\n"shots/pic00000.bmp": Not a directory' "The run goes on without saving screenshots."
  [ "$(boxes ERROR)" = 1 ] || lf_fail "shots: $(boxes ERROR) ERROR boxes: $(cat boxes.engine)"
  [ -f data/log.blf ] && ! cmp -s data/log.blf "$T/old.blf" || lf_fail "shots: the run wrote no log of its own"
  same_files
  # A full disk: the first screenshot's name links to a device that takes no byte.
  fresh "shots full"
  lf_run_length 00020
  sed -i 's/^animationsave=0/animationsave=1/' config.cfg
  mkdir shots && ln -s /dev/full shots/pic00000.bmp
  before=$(sums)
  run_engine
  box_says ERROR 'Screenshot not saved:\n"shots/pic00000.bmp": ' "The run goes on without saving screenshots."
  [ "$(boxes ERROR)" = 1 ] || lf_fail "shots full: $(boxes ERROR) ERROR boxes: $(cat boxes.engine)"
  [ "$(ls shots)" = pic00000.bmp ] && [ -L shots/pic00000.bmp ] || lf_fail "shots full: shots holds $(ls -l shots)"
  [ -f data/log.blf ] || lf_fail "shots full: the run wrote no log"
  same_files
fi

# ---- a side file that cannot be saved: a box with the file and the reason ----
if want side-file; then
  fresh "side file"
  if chattr +i scn/demo 2>/dev/null; then
    chattr -i scn/demo
    rm scn/demo/demo.tex   # written whole at the end of the run
    chattr +i scn/demo
    lf_on_exit "chattr -i '$W/scn/demo'"
    before=$(sums)
    run_engine
    box_says ERROR 'Side files of scene "scn\demo\demo.lws" not saved' '"scn\demo\demo.tex": Operation not permitted'
    [ "$(boxes ERROR)" = 1 ] || lf_fail "side file: $(boxes ERROR) ERROR boxes: $(cat boxes.engine)"
    [ -f data/log.blf ] || lf_fail "side file: no log"
    same_files
    chattr -i scn/demo
  else
    echo "(no immutable folders here: the side file that cannot be written is not tried)"
  fi
  # A pipe of a side file's name is the user's: it is not replaced, and that is said too.
  fresh "side file pipe"
  rm scn/demo/demo.pho && mkfifo scn/demo/demo.pho
  before=$(sums)
  run_engine
  box_says ERROR 'Side files of scene "scn\demo\demo.lws" not saved' '"scn\demo\demo.pho": not a regular file'
  [ "$(boxes ERROR)" = 1 ] || lf_fail "side file pipe: $(boxes ERROR) ERROR boxes: $(cat boxes.engine)"
  [ -p scn/demo/demo.pho ] || lf_fail "side file pipe: the pipe was replaced"
  same_files
fi

# ---- mesh names: a blank is built, a path is refused and keeps the side files ----
if want mesh-names; then
  fresh "mesh blank"
  sed -i 's/poly_crystal\.lwo/poly_my crystal.lwo/' scn/demo/demo.lws
  mv Objects/crystal.txt "Objects/my crystal.txt"
  before=$(sums)
  run_engine
  ! grep -q "loaded only in part\|not a usable mesh name" boxes.engine 2>/dev/null ||
    lf_fail "mesh blank: the name was refused: $(cat boxes.engine)"
  [ -f data/log.blf ] || lf_fail "mesh blank: no log"
  same_files

  fresh "mesh path"
  sed -i 's/poly_crystal\.lwo/poly_sub\\crystal.lwo/' scn/demo/demo.lws
  mkdir Objects/sub && cp Objects/crystal.txt Objects/sub/
  before=$(sums)
  run_engine
  box_says INFO 'Scene "scn\demo\demo.lws" loaded only in part' 'not a usable mesh name' 'side files are left as they are'
  same_files
fi

# ---- config.cfg with a UTF-8 mark is read; in UTF-16 it is said ----
if want encodings; then
  fresh "utf-8 mark"
  # The mark before the first record, the screen mode's.
  { printf '\xef\xbb\xbf'; grep '^scrmode=' config.cfg; grep -v '^scrmode=' config.cfg; } >config.new
  mv config.new config.cfg
  before=$(sums)
  run_engine
  ! grep -q "scrmode\|config.cfg" boxes.engine 2>/dev/null || lf_fail "utf-8 mark: $(cat boxes.engine)"
  grep -q "^Screen_X_Size=640" data/log.blf || lf_fail "utf-8 mark: the screen mode of config.cfg was not used"
  same_files

  fresh "utf-16"
  iconv -f latin1 -t UTF-16 config.cfg >config.new && mv config.new config.cfg
  before=$(sums)
  run_engine
  box_says INFO "config.cfg is not in the expected encoding (it is UTF-16 text; 8-bit text is read)"
  same_files
fi
echo "engine run end: ok"
