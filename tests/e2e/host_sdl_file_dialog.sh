#!/usr/bin/env bash
# The sdl backend's file dialog in Xvfb, through zenity: a typed name is the answer of
# the open and the save variant, Escape cancels.
# $1: the run folder; the probe is built beside it.
set -uo pipefail
. "$(dirname "$0")/lib.sh"

probe="$1/../host_probe"
[ -x "$probe" ] || lf_fail "no probe at $probe"
command -v zenity >/dev/null || lf_skip "zenity is not installed"
lf_need_xvfb
lf_start_xvfb 1024x768x24

dir=$(lf_tmpdir)
mkdir -p "$dir/files"
echo text >"$dir/files/notes.txt"
# variant, keys typed into the dialog ("-" none), key that ends it, expected output line
cases=("open $dir/files/notes.txt Return path $dir/files/notes.txt"
       "save $dir/files/new.txt Return path $dir/files/new.txt"
       "open - Escape cancelled")
for c in "${cases[@]}"; do
  read -r variant typed key expected <<<"$c"
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    LUMENFALL_HOST=sdl SDL_AUDIODRIVER=dummy "$probe" "$variant" >"$dir/out" 2>"$dir/err" &
  pid=$!
  wid=$(lf_wait_window "probe dialog" 60) || { kill "$pid"; lf_fail "$variant: no dialog within 60 s: $(cat "$dir/err")"; }
  if [ "$typed" != "-" ]; then
    # The save dialog has its name field in focus; the open dialog takes a typed path
    # into its location field once Ctrl+L opens it.
    [ "$variant" = open ] && lf_key "$wid" ctrl+l
    [ "$variant" = save ] && lf_key "$wid" ctrl+a
    xdotool type --delay 20 "$typed"
    sleep 0.5
  fi
  lf_key "$wid" "$key"
  lf_wait_exit "$pid" 30 || lf_fail "$variant: the probe did not end after $key: $(cat "$dir/err")"
  got=$(grep -E '^(path|cancelled)' "$dir/out")
  [ "$got" = "$expected" ] || lf_fail "$variant: '$got', not '$expected' ($(cat "$dir/err"))"
done
echo "ok: ${#cases[@]} dialogs answered"
