#!/usr/bin/env bash
# The engine's display output on X screens of depth 15, 16 and 24, in a window and full
# screen: the probe presents a page of known 32-bit colours through the engine's
# presentation, and the captured screen shows each of them at the screen's precision
# (5 bits a channel at 15, 5-6-5 at 16, 8 at 24). The probe reports the pixel format the
# library found: 15 on the 15-bit screen, 16 on the others.
# $1: the run folder; the probe is built beside it.
set -uo pipefail
. "$(dirname "$0")/lib.sh"

probe="$1/../display_probe"
[ -x "$probe" ] || lf_fail "no probe at $probe"
lf_need_xvfb
dir=$(lf_tmpdir)

# The probe's bands: top row, then bottom row, 40 pixels wide each.
top=(FF0000 00FF00 0000FF FFFFFF 8A4DB5 2AD265 05FA8A 000000)
bottom=(B52A4D 65058A D2B52A 4D8AFA FA6505 0505D2 FFFF00 8A8A8A)

# reduce RRGGBB R G B: the colour kept to R, G, B bits a channel, as "r g b".
reduce() {
  local c=$1
  echo "$((16#${c:0:2} >> (8 - $2))) $((16#${c:2:2} >> (8 - $3))) $((16#${c:4:2} >> (8 - $4)))"
}

# run DEPTH MODE SCALE BITS...: the probe in that mode on the screen of that depth.
run() {
  local depth=$1 mode=$2 scale=$3 rb=$4 gb=$5 bb=$6 out="$dir/$1$2.out" pid wid try i x y want seen ok
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    LUMENFALL_HOST=sdl SDL_AUDIODRIVER=dummy "$probe" $mode >"$out" 2>"$out.err" &
  pid=$!
  lf_on_exit "kill $pid"
  wid=$(lf_wait_window "display probe" 60) || { cat "$out" "$out.err" >&2; lf_fail "$depth $mode: no window"; }
  lf_window_geometry "$wid"
  [ "$LF_WW" = $((320 * scale)) ] && [ "$LF_WH" = $((240 * scale)) ] ||
    lf_fail "$depth $mode: window is ${LF_WW}x${LF_WH}, not $((320 * scale))x$((240 * scale))"
  local format=16
  [ "$depth" = 15 ] && format=15
  # Printed once the display is set up, which may be a moment after the window shows.
  lf_wait_for "$out" "pixelformat $format" 20 || lf_fail "$depth $mode: the library found $(cat "$out"), not pixel format $format"
  # Frames keep coming: wait for one that shows every band.
  for ((try = 0; try < 50; try++)); do
    # At depths 15 and 16 the capture has 16 bits a channel: read it at 8.
    lf_screenshot "$dir/shot16.png"
    convert "$dir/shot16.png" -depth 8 "$dir/shot.png" || lf_fail "cannot read the capture"
    ok=yes
    for ((i = 0; i < 16; i++)); do
      x=$((LF_WX + (20 + 40 * (i % 8)) * scale))
      if ((i < 8)); then y=$((LF_WY + 60 * scale)); want=${top[$i]}; else y=$((LF_WY + 180 * scale)); want=${bottom[$((i - 8))]}; fi
      seen=$(lf_pixel "$dir/shot.png" "$x" "$y")
      if [ "$(reduce "$seen" "$rb" "$gb" "$bb")" != "$(reduce "$want" "$rb" "$gb" "$bb")" ]; then
        ok="band $i at $x,$y shows $seen for $want"
        break
      fi
    done
    [ "$ok" = yes ] && break
    sleep 0.1
  done
  [ "$ok" = yes ] || lf_fail "$depth $mode: $ok ($rb-$gb-$bb bits)"
  lf_key "$wid" Escape
  lf_wait_exit "$pid" 30
  local rc=$?
  [ "$rc" = 0 ] || lf_fail "$depth $mode: the probe ended with $rc: $(cat "$out" "$out.err")"
}

for layout in "15 5 5 5" "16 5 6 5" "24 8 8 8"; do
  read -r depth rb gb bb <<<"$layout"
  lf_start_xvfb "640x480x$depth"
  run "$depth" window 1 "$rb" "$gb" "$bb"
  run "$depth" "" 2 "$rb" "$gb" "$bb"
  kill "$LF_XVFB_PID" 2>/dev/null
  wait "$LF_XVFB_PID" 2>/dev/null
done
echo "ok: depths 15, 16 and 24, window and full screen"
