#!/usr/bin/env bash
# Message boxes of the sdl backend in Xvfb: Enter takes the first button; Escape takes
# Cancel where the box has it, OK in a box of OK alone, and in a box with neither (Yes/No,
# Abort/Retry/Ignore) presses nothing: the box stays for the next key.
# $1: the run folder; the probe is built beside it.
set -uo pipefail
. "$(dirname "$0")/lib.sh"

probe="$1/../host_probe"
[ -x "$probe" ] || lf_fail "no probe at $probe"
lf_need_xvfb
lf_start_xvfb 640x480x24

dir=$(lf_tmpdir)
# style (MB_ value), keys (the box must still be there after each but the last), expected answer
cases=("0 Return 1" "0 Escape 1" "1 Return 1" "1 Escape 2" "2 Escape,Return 3" "3 Escape 2" "4 Return 6"
       "4 Escape,Escape,Return 6" "5 Return 4" "5 Escape 2")
for c in "${cases[@]}"; do
  read -r style keys answer <<<"$c"
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    LUMENFALL_HOST=sdl SDL_AUDIODRIVER=dummy "$probe" box "$style" >"$dir/out" 2>"$dir/err" &
  pid=$!
  # The box's window mapped on the screen, or the probe's end: when SDL cannot show a box
  # the probe takes the first button at once and says why on stderr.
  wid=""
  for ((t = 0; t < 60; t++)); do
    wid=$(lf_wait_window "probe box" 1) && break
    kill -0 "$pid" 2>/dev/null ||
      lf_fail "style $style: the probe ended without showing its box: $(cat "$dir/out" "$dir/err")"
  done
  [ -n "$wid" ] || { kill "$pid"; lf_fail "style $style: no box within 60 s: $(cat "$dir/err")"; }
  IFS=, read -r -a seq <<<"$keys"
  for ((k = 0; k < ${#seq[@]} - 1; k++)); do
    lf_key "$wid" "${seq[k]}"
    sleep 1
    kill -0 "$pid" 2>/dev/null || lf_fail "style $style: ${seq[k]} ended the box: $(cat "$dir/out")"
    xwininfo -id "$wid" 2>/dev/null | grep -q IsViewable || lf_fail "style $style: ${seq[k]} closed the box"
  done
  lf_key "$wid" "${seq[-1]}"
  lf_wait_exit "$pid" 30 || lf_fail "style $style: the probe did not end after $keys"
  got=$(grep '^answer' "$dir/out")
  [ "$got" = "answer $answer" ] || lf_fail "style $style, $keys: '$got', not 'answer $answer'"
done
echo "ok: ${#cases[@]} boxes answered"
