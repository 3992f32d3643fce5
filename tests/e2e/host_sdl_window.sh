#!/usr/bin/env bash
# A real window through the sdl backend in Xvfb: the presented page is on the screen, a key
# press arrives as a key message, Esc ends the program with 0.
# $1: the run folder; the probe is built beside it.
set -uo pipefail
. "$(dirname "$0")/lib.sh"

probe="$1/../host_probe"
[ -x "$probe" ] || lf_fail "no probe at $probe"
lf_need_xvfb
lf_start_xvfb 640x480x24

out=$(lf_tmpdir)/probe.out
# In a sanitizer build the X server's GL driver, loaded and unloaded inside SDL, leaves blocks
# the leak checker cannot trace to a library; the host code's own leaks are checked by the
# unit tests on SDL's dummy driver.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  LUMENFALL_HOST=sdl SDL_AUDIODRIVER=dummy "$probe" >"$out" 2>"$out.err" &
pid=$!
lf_on_exit "kill $pid"

wid=$(lf_wait_window "host probe" 20) || { cat "$out" "$out.err" >&2; lf_fail "no window titled 'host probe'"; }
grep -qx "backend sdl" "$out" || lf_fail "the probe did not run on the sdl backend: $(cat "$out")"
lf_window_geometry "$wid"
[ "$LF_WW" = 320 ] && [ "$LF_WH" = 240 ] || lf_fail "window is ${LF_WW}x${LF_WH}, not 320x240"

# The quarters, seen at their middles on the screen; frames keep coming, so wait for the first.
shot=$(lf_tmpdir)/shot.png
expect=("80 60 FF0000" "240 60 00FF00" "80 180 0000FF" "240 180 FFFF00")
seen=""
for ((try = 0; try < 50; try++)); do
  lf_screenshot "$shot"
  seen=""
  for e in "${expect[@]}"; do
    read -r x y colour <<<"$e"
    seen+="$(lf_pixel "$shot" $((LF_WX + x)) $((LF_WY + y))) "
  done
  [ "$seen" = "FF0000 00FF00 0000FF FFFF00 " ] && break
  sleep 0.1
done
[ "$seen" = "FF0000 00FF00 0000FF FFFF00 " ] || lf_fail "screen shows '$seen' at the quarters"

lf_key "$wid" a
lf_wait_for "$out" "key 65" 10 || lf_fail "the key press did not arrive: $(cat "$out")"

lf_click "$wid" 100 50
lf_wait_for "$out" "click 100 50" 10 || lf_fail "the click did not arrive: $(cat "$out")"

lf_key "$wid" Escape
lf_wait_exit "$pid" 10
rc=$?
[ "$rc" = 0 ] || lf_fail "the probe ended with $rc: $(cat "$out" "$out.err")"
grep -qx "key 27" "$out" || lf_fail "Esc was not reported"
echo "ok: window, picture, key, click and exit"
