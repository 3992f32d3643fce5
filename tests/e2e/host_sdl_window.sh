#!/usr/bin/env bash
# Real windows through the sdl backend in Xvfb, desktop and fullscreen: the presented page
# is on the screen (scaled in fullscreen), keys arrive as key and character messages, clicks
# in client positions of the logical size, the cursor moves where the program puts it, and
# Esc ends the program with 0.
# $1: the run folder; the probe is built beside it.
set -uo pipefail
. "$(dirname "$0")/lib.sh"

probe="$1/../host_probe"
[ -x "$probe" ] || lf_fail "no probe at $probe"
lf_need_xvfb
lf_start_xvfb 640x480x24
dir=$(lf_tmpdir)

# run MODE SCALE: the probe in that mode; the window is expected at SCALE times 320 x 240.
run() {
  local mode=$1 scale=$2 out="$dir/$1.out" pid wid try seen e x y colour rc mx my
  # In a sanitizer build the X server's GL driver, loaded and unloaded inside SDL, leaves
  # blocks the leak checker cannot trace to a library; the host code's own leaks are
  # checked by the unit tests on SDL's dummy driver.
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    LUMENFALL_HOST=sdl SDL_AUDIODRIVER=dummy "$probe" $mode >"$out" 2>"$out.err" &
  pid=$!
  lf_on_exit "kill $pid"

  wid=$(lf_wait_window "host probe" 60) || { cat "$out" "$out.err" >&2; lf_fail "$mode: no window 'host probe'"; }
  grep -qx "backend sdl" "$out" || lf_fail "$mode: the probe did not run on the sdl backend: $(cat "$out")"
  lf_window_geometry "$wid"
  [ "$LF_WW" = $((320 * scale)) ] && [ "$LF_WH" = $((240 * scale)) ] ||
    lf_fail "$mode: window is ${LF_WW}x${LF_WH}, not $((320 * scale))x$((240 * scale))"

  # The quarters, seen at their middles; frames keep coming, so wait for the first.
  local expect=("80 60 FF0000" "240 60 00FF00" "80 180 0000FF" "240 180 FFFF00") want=""
  for e in "${expect[@]}"; do want+="${e##* } "; done
  for ((try = 0; try < 50; try++)); do
    lf_screenshot "$dir/shot.png"
    seen=""
    for e in "${expect[@]}"; do
      read -r x y colour <<<"$e"
      seen+="$(lf_pixel "$dir/shot.png" $((LF_WX + x * scale)) $((LF_WY + y * scale))) "
    done
    [ "$seen" = "$want" ] && break
    sleep 0.1
  done
  [ "$seen" = "$want" ] || lf_fail "$mode: screen shows '$seen' at the quarters, not '$want'"

  lf_key "$wid" a
  lf_wait_for "$out" "key 65" 10 || lf_fail "$mode: the key press did not arrive: $(cat "$out")"
  lf_wait_for "$out" "char 97" 10 || lf_fail "$mode: the character did not arrive: $(cat "$out")"

  lf_click "$wid" $((100 * scale)) $((50 * scale))
  lf_wait_for "$out" "click 100 50" 10 || lf_fail "$mode: the click did not arrive at 100, 50: $(cat "$out")"

  lf_key "$wid" m
  lf_wait_for "$out" "key 77" 10 || lf_fail "$mode: M did not arrive"
  for ((try = 0; try < 20; try++)); do
    eval "$(xdotool getmouselocation --shell | sed -n 's/^X=/mx=/p; s/^Y=/my=/p')"
    [ $((mx - LF_WX)) -ge $((200 * scale)) ] && [ $((mx - LF_WX)) -lt $((201 * scale)) ] &&
      [ $((my - LF_WY)) -ge $((100 * scale)) ] && [ $((my - LF_WY)) -lt $((101 * scale)) ] && break
    sleep 0.1
  done
  [ $((mx - LF_WX)) -ge $((200 * scale)) ] && [ $((mx - LF_WX)) -lt $((201 * scale)) ] &&
    [ $((my - LF_WY)) -ge $((100 * scale)) ] && [ $((my - LF_WY)) -lt $((101 * scale)) ] ||
    lf_fail "$mode: the cursor is at $mx, $my, not at client 200, 100"

  lf_key "$wid" Escape
  lf_wait_exit "$pid" 30
  rc=$?
  [ "$rc" = 0 ] || lf_fail "$mode: the probe ended with $rc: $(cat "$out" "$out.err")"
  grep -qx "key 27" "$out" || lf_fail "$mode: Esc was not reported"
}

run "" 1
run fullscreen 2   # 320 x 240 shown on the 640 x 480 screen
echo "ok: desktop and fullscreen window, picture, keys, click, cursor and exit"
