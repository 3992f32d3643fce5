#!/usr/bin/env bash
# The engine, headless, in a temporary copy of the run folder: a benchmark of a scene that
# builds no object writes no results log and says why in an "ERROR" box at once, before any
# frame (no screenshot is taken) and ends with status 1; the log of the run before it is gone,
# so the browser with -opt1 offers no earlier run as this one, and the database stays byte
# for byte as it was.
set -u
RUN="${1:?usage: engine_empty_scene.sh <run folder>}"
. "$(dirname "$0")/lib.sh"
W=$(lf_copy_run "$RUN")
cd "$W" || lf_fail "cannot enter $W"
unset DISPLAY WAYLAND_DISPLAY
export LUMENFALL_HOST=headless LUMENFALL_CLOCK=step:100000 LUMENFALL_SYSTIME="2026-05-04 12:00:00"
lf_run_length 00040
mkdir -p data

# A good run first: its log, and a database the browser made from it.
rm -f data/log.blf
./Lumenfall.dat >run1.out 2>&1 || lf_fail "first run exited $?: $(cat run1.out)"
[ -f data/log.blf ] || lf_fail "the first run wrote no log"
entries() { [ -f data/Database.ldb ] && od -An -tu4 -j20 -N4 data/Database.ldb | tr -d ' ' || echo 0; }
had=$(entries)
LUMENFALL_CLOCK=step:1000 ./Tallyscope.exe -opt1 >browser.out 2>&1 || lf_fail "browser: $(cat browser.out)"
[ -f data/Database.ldb ] || lf_fail "the browser saved no database"
[ "$(entries)" = $((had + 1)) ] || lf_fail "the first run was not added"
cp data/log.blf before.blf
cp data/Database.ldb before.ldb

# Lines of text that hold no object: the loader builds nothing from them.
for i in $(seq 1 300); do printf '%s %s\r\n' "$(printf '%d' "$i" | sha1sum | cut -c1-20)" "$i"; done > scn/demo/demo.lws
sed -i 's/^animationsave=0/animationsave=1/' config.cfg
rm -rf shots
rc=0
LUMENFALL_BOX_LOG="$W/boxes.log" ./Lumenfall.dat >run2.out 2>&1 || rc=$?
[ "$rc" = 1 ] || lf_fail "the empty run exited $rc, not 1: a run without its result"
[ -z "$(ls shots 2>/dev/null)" ] || lf_fail "the empty run rendered frames before its box: $(ls shots | wc -l) screenshots"
grep -q $'^ERROR\tNo results log written:\\\\nthe scene "scn\\\\demo\\\\demo.lws" has no object to render.\t' boxes.log \
  || lf_fail "no ERROR box about the log: $(cat boxes.log 2>/dev/null)"
[ "$(grep -c '^ERROR' boxes.log)" = 1 ] || lf_fail "the box was shown more than once"
[ ! -e data/log.blf ] || lf_fail "the log of the run before is still there, to be taken for this run"
cmp -s before.ldb data/Database.ldb || lf_fail "the database was changed"
LUMENFALL_CLOCK=step:1000 LUMENFALL_BOX_LOG="$W/boxes.browser" ./Tallyscope.exe -opt1 >browser2.out 2>&1 ||
  lf_fail "browser: $(cat browser2.out)"
grep -q "^Tallyscope	Couldn't read: .*log.blf !" boxes.browser ||
  lf_fail "the browser did not say that there is no log: $(cat boxes.browser 2>/dev/null)"
cmp -s before.ldb data/Database.ldb || lf_fail "the browser changed the database"
echo "engine empty scene: ok"
