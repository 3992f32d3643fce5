#!/usr/bin/env bash
# The editor in a real window under Xvfb: keys typed into the SDL window (numpad, letters,
# punctuation, Page Up, F1, Space, Esc) reach the editor as the virtual-key codes the
# headless run is given for them, so both runs leave the same side files, and those differ
# from the ones the runs started with. Skipped where the X server or the tools are missing.
#   usage: editor_window.sh <run folder>
set -uo pipefail
RUN="${1:?usage: editor_window.sh <run folder>}"
. "$(dirname "$0")/lib.sh"
lf_need_xvfb
[ -x "$RUN/Lumenfall.dat" ] || lf_fail "no Lumenfall.dat in $RUN"

# The keys: xdotool name and virtual-key code.
KEYS=(
  "KP_6 0x66" "KP_Add 0x6B" "KP_3 0x63" "m 0x4D" "KP_9 0x69" "r 0x52" "Prior 0x21" "Prior 0x21" "Up 0x26"
  "F1 0x70" "p 0x50" "grave 0xC0" "grave 0xC0" "semicolon 0xBA" "semicolon 0xBA" "apostrophe 0xDE"
  "equal 0xBB" "equal 0xBB" "slash 0xBF" "minus 0xBD" "bracketleft 0xDB" "k 0x4B" "0 0x30" "h 0x48"
  "space 0x20"
)

SIDES="tex tet tx1 tx2 ty1 ty2 gen glo bum bup bxy pho phm dii dim shg pht dft bmn mir add ani rad rd1 rd2 rd3 ltex lglo lmir uvt"

# Two copies of the run folder: the editor on the demo scene, standing at frame 100, past
# the fade-in of the demo effects (which are switched off too: they would cover the overlay).
prepare() {
  sed -i 's/^editor=0/editor=1/; s/^window=0/window=1/; s/^scrmode=[0-9]/scrmode=0/; s/^demoeffects=1/demoeffects=0/' \
    "$1/config.cfg"
  sed -i 's/^framestep=[0-9]/framestep=0/; s/^startframe=[0-9]*/startframe=00100/' "$1/scn/demo/demo.cfg"
  grep -q '^editor=1' "$1/config.cfg" || lf_fail "no editor line in config.cfg"
}
W=$(lf_copy_run "$RUN")
H=$(lf_copy_run "$RUN")
prepare "$W"
prepare "$H"

# The headless run: the same keys after the loading screens, six presentations apart so
# that frames without a key lie between them (no key counts as held), then Esc.
script=""
frame=40
for k in "${KEYS[@]}"; do
  script+="$frame:${k#* },"
  frame=$((frame + 6))
done
script+="$((frame + 2)):ESC"
(cd "$H" && LUMENFALL_HOST=headless LUMENFALL_CLOCK=step:100000 LUMENFALL_KEYS="$script" ./Lumenfall.dat \
  >headless.log 2>&1) || lf_fail "headless editor run failed: $(cat "$H/headless.log")"
changed=0
for e in $SIDES; do
  cmp -s "$RUN/scn/demo/demo.$e" "$H/scn/demo/demo.$e" || changed=$((changed + 1))
done
[ "$changed" -gt 5 ] || lf_fail "the headless keys changed only $changed side files"

cd "$W" || lf_fail "cannot enter $W"
lf_start_xvfb 1024x768x24
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" LUMENFALL_HOST=sdl ./Lumenfall.dat >engine.log 2>&1 &
EPID=$!
lf_on_exit "kill $EPID"

win=$(lf_wait_window "Lumenfall Engine" 60) || lf_fail "no window \"Lumenfall Engine\": $(cat engine.log)"
# Past the warm-up: the frames on the screen are rendered ones (thousands of colours).
seen=""
for ((i = 0; i < 240; i++)); do
  kill -0 "$EPID" 2>/dev/null || lf_fail "engine ended before Esc: $(cat engine.log)"
  win=$(lf_wait_window "Lumenfall Engine" 10) || lf_fail "the engine window went away"
  lf_window_geometry "$win"
  lf_screenshot "$W/screen.png"
  convert "$W/screen.png" -crop "${LF_WW}x${LF_WH}+${LF_WX}+${LF_WY}" +repage "$W/frame.png" || lf_fail "no crop"
  colours=$(convert "$W/frame.png" -format '%k' info:-)
  [ "${colours:-0}" -ge 1000 ] && { seen=yes; break; }
  sleep 0.5
done
[ -n "$seen" ] || lf_fail "no rendered frame on the screen: $(cat engine.log)"
cp "$W/frame.png" "$W/editor.png"

# The mouse steers the camera in the editor: the pointer rests on the window's centre,
# where the engine puts it, and the keys go to the focused window one at a time.
xdotool windowfocus --sync "$win" >/dev/null 2>&1 || xdotool windowfocus "$win"
xdotool mousemove --window "$win" $((LF_WW / 2)) $((LF_WH / 2))
sleep 1
for k in "${KEYS[@]}"; do
  xdotool key --clearmodifiers "${k%% *}"
  sleep 0.4
done
sleep 0.5
xdotool key --clearmodifiers Escape
lf_wait_exit "$EPID" 30
rc=$?
[ "$rc" = 0 ] || lf_fail "engine ended with $rc after Esc: $(cat engine.log)"

# The values of a side file where two runs differ: place, then both as int and float.
differences() {
  cmp -l "$1" "$2" | awk '{print int(($1 - 1) / 4)}' | uniq | head -n 8 | while read -r i; do
    printf 'value %d: %s / %s\n' "$i" "$(od -An -j $((i * 4)) -N4 -tf4 "$1")" "$(od -An -j $((i * 4)) -N4 -tf4 "$2")"
  done
}
for e in $SIDES; do
  cmp -s "$H/scn/demo/demo.$e" "$W/scn/demo/demo.$e" ||
    lf_fail "side file .$e differs from the headless run's (headless / window): $(differences "$H/scn/demo/demo.$e" "$W/scn/demo/demo.$e")"
done
# A picture of the editor for whoever runs this by hand.
[ -z "${LF_EDITOR_SHOT:-}" ] || cp "$W/editor.png" "$LF_EDITOR_SHOT"
echo "editor window: ok ($changed side files changed by the keys)"
