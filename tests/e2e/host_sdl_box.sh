#!/usr/bin/env bash
# Message boxes of the sdl backend in Xvfb: Enter takes the first button, Escape the
# cancelling one, for each style.
# $1: the run folder; the probe is built beside it.
set -uo pipefail
. "$(dirname "$0")/lib.sh"

probe="$1/../host_probe"
[ -x "$probe" ] || lf_fail "no probe at $probe"
lf_need_xvfb
lf_start_xvfb 640x480x24

dir=$(lf_tmpdir)
# style (MB_ value), key, expected answer (ID value)
cases=("0 Return 1" "1 Return 1" "1 Escape 2" "3 Escape 2" "4 Return 6" "4 Escape 7" "5 Return 4")
for c in "${cases[@]}"; do
  read -r style key answer <<<"$c"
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
  lf_key "$wid" "$key"
  lf_wait_exit "$pid" 30 || lf_fail "style $style: the probe did not end after $key"
  got=$(grep '^answer' "$dir/out")
  [ "$got" = "answer $answer" ] || lf_fail "style $style, $key: '$got', not 'answer $answer'"
done
echo "ok: ${#cases[@]} boxes answered"
