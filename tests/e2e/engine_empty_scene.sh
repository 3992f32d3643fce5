#!/usr/bin/env bash
# The engine, headless, in a temporary copy of the run folder: a benchmark of a scene that
# builds no object writes no results log, says why in an "ERROR" box, and leaves the log of
# the run before it and the database byte for byte as they were.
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
LUMENFALL_BOX_LOG="$W/boxes.log" ./Lumenfall.dat >run2.out 2>&1 || lf_fail "the empty run exited $?"
grep -q $'^ERROR\tNo results log written:\\\\nthe scene "scn\\\\demo\\\\demo.lws" has no object to render.\t' boxes.log \
  || lf_fail "no ERROR box about the log: $(cat boxes.log 2>/dev/null)"
[ "$(grep -c '^ERROR' boxes.log)" = 1 ] || lf_fail "the box was shown more than once"
cmp -s before.blf data/log.blf || lf_fail "the log of the run before was changed"
cmp -s before.ldb data/Database.ldb || lf_fail "the database was changed"
echo "engine empty scene: ok"
