#!/usr/bin/env bash
# The engine, headless, in every screen mode, with and without the letterbox, under each size
# factor, under the stepped clock and the real one: the browser takes every log it writes ("-opt1" adds the run: status 0, one entry
# more, no box), with the size the log gives, so that its rule of the sizes a run writes is
# the engine's own.
set -u
RUN="${1:?usage: browser_takes_every_mode.sh <run folder>}"
. "$(dirname "$0")/lib.sh"
lf_headless_copy "$RUN" 00003
rm -f data/log.blf data/Database.ldb
# One record of the launcher's file replaced by another of the same 32 bytes.
set_record() {
  grep -q "^$1" config.cfg || lf_fail "no $1 record in config.cfg"
  sed -i "s/^$1[^;]*;/$(printf '%-29s;' "$2")/" config.cfg
}
entries() { od -An -tu4 -j20 -N4 data/Database.ldb 2>/dev/null | tr -d ' '; }
widths=(320 512 640 800 1024 1280 1600)
heights=(240 384 480 600 768 1024 1200)
boxed=(180 288 360 448 576 768 900)
n=0
# Every mode with both letterbox settings under the stepped clock, then two under the real
# one, whose frames and stages take what they take.
for run in 0-0 0-1 1-0 1-1 2-0 2-1 3-0 3-1 4-0 4-1 5-0 5-1 6-0 6-1 2-1-real 0-0-real; do
  IFS=- read -r mode half real <<<"$run"
  clock=step:100000
  [ -n "$real" ] && clock=
  {
    factor=$(((mode + half) % 3))
    set_record "scrmode=" "scrmode=$mode"
    set_record "screenhalf=" "screenhalf=$half"
    set_record "sizefactor=" "sizefactor=$factor"
    rm -f data/log.blf
    what="mode $mode, letterbox $half, size factor $factor${real:+, real clock}"
    LUMENFALL_CLOCK=$clock ./Lumenfall.dat >"$T/engine.out" 2>&1 || lf_fail "$what: engine exited $?"
    [ -f data/log.blf ] || lf_fail "$what: the engine wrote no log"
    h=${heights[$mode]}
    [ "$half" = 1 ] && h=${boxed[$mode]}
    grep -q -a "^Screen_X_Size=${widths[$mode]}"$'\r$' data/log.blf &&
      grep -q -a "^Screen_Y_Size=$h"$'\r$' data/log.blf || lf_fail "$what: $(grep -a Screen_ data/log.blf | tr -d '\r')"
    cp data/log.blf "$T/log-$mode-$half.blf"
    rc=0
    rm -f "$T/boxes.log"
    LUMENFALL_CLOCK=step:1000 LUMENFALL_BOX_LOG="$T/boxes.log" ./Tallyscope.exe -opt1 >"$T/browser.out" 2>&1 || rc=$?
    [ "$rc" = 0 ] || lf_fail "$what: the browser ended with $rc: $(cat "$T/boxes.log" 2>/dev/null)"
    # The first run finds no database yet, and says so.
    [ "$n" = 0 ] && sed -i '/^Tallyscope	Couldn.t read: .*\/data\/Database.ldb !	1$/d' "$T/boxes.log"
    [ ! -s "$T/boxes.log" ] || lf_fail "$what: $(cat "$T/boxes.log")"
    n=$((n + 1))
    [ "$(entries)" = "$n" ] || lf_fail "$what: the run was not added ($(entries) entries)"
  }
done
echo "browser takes every mode: ok"
