#!/usr/bin/env bash
# The engine in a real window under Xvfb: it opens its window, presents frames and ends
# on Esc sent by xdotool. Skipped where the tools or the window backend are missing.
set -uo pipefail
run="${1:?run folder}"
src="${LF_SOURCE_DIR:-}"
skip() { echo "skipped: $*"; exit 0; }
command -v Xvfb > /dev/null || skip "no Xvfb"
command -v xdotool > /dev/null || skip "no xdotool"
[ -n "$src" ] && [ -f "$src/host/sdl/sdl.cpp" ] || skip "no source folder"
grep -q "not written yet" "$src/host/sdl/sdl.cpp" && skip "the window backend is not written yet"

work="$(mktemp -d)"
xpid=""
epid=""
cleanup() {
    [ -n "$epid" ] && kill "$epid" 2> /dev/null
    [ -n "$xpid" ] && kill "$xpid" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cp -r "$run"/. "$work"/
cd "$work"
mkdir -p data

# A free display number.
disp=""
for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then disp=":$n"; break; fi
done
[ -n "$disp" ] || skip "no free display"
Xvfb "$disp" -screen 0 1024x768x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xpid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${disp#:}" ] && break; sleep 0.1; done
export DISPLAY="$disp"

# A long demo run in a window; only Esc ends it.
sed -i 's/window=0/window=1/; s/loop=0/loop=1/; s/scrmode=2/scrmode=0/' config.cfg
# Leaks are checked in the headless runs; the display libraries keep memory of their own
# until the process ends, which a sanitizer build would report as ours.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" LUMENFALL_HOST=sdl ./Lumenfall.dat > "$work/engine.log" 2>&1 &
epid=$!

# Its window appears once the start-up is through.
win=""
for _ in $(seq 100); do
    win="$(xdotool search --name 'Lumenfall' 2> /dev/null | head -1)"
    [ -n "$win" ] && break
    kill -0 "$epid" 2> /dev/null || fail "engine ended early: $(cat "$work/engine.log")"
    sleep 0.1
done
[ -n "$win" ] || fail "no engine window"
geometry="$(xdotool getwindowgeometry "$win" 2> /dev/null | sed -n 's/.*Geometry: //p')"
echo "engine window $win: $geometry"
# Past the five-second warm-up, frames are being presented; then Esc.
sleep 7
kill -0 "$epid" 2> /dev/null || fail "engine ended before Esc: $(cat "$work/engine.log")"
xdotool windowactivate --sync "$win" 2> /dev/null || xdotool windowfocus "$win" 2> /dev/null || true
xdotool key --window "$win" Escape
for _ in $(seq 100); do kill -0 "$epid" 2> /dev/null || break; sleep 0.1; done
if kill -0 "$epid" 2> /dev/null; then fail "engine still running after Esc"; fi
wait "$epid"
rc=$?
epid=""
[ "$rc" = 0 ] || fail "engine exited $rc: $(cat "$work/engine.log")"
[ ! -f data/log.blf ] || fail "Esc wrote a log"
echo "engine window: ok"
