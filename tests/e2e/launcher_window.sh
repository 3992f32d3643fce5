#!/usr/bin/env bash
# The launcher in a real X server: its window comes up, "benchmark" starts the engine
# with no arguments in the launcher's folder, "results" then starts the browser with
# "-opt1", and "quit" ends the launcher. The engine and the browser are stand-in scripts
# that record how they were started and end at once: the launcher collects them while it
# waits, leaving no ended child behind. The launcher has no sound device here (ALSA with an
# empty configuration): it says so in one line and prints nothing else about sound.
#   usage: launcher_window.sh <run folder>
set -u
RUN="${1:?usage: launcher_window.sh <run folder>}"
SRC="${LF_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"

skip() { echo "skipped: $*"; exit 77; }   # 77: skipped for CTest
fail() { echo "FAIL: $*"; [ -f "$WORK/run/started.log" ] && cat "$WORK/run/started.log"; exit 1; }

command -v Xvfb >/dev/null 2>&1 || skip "Xvfb is not installed"
command -v xdotool >/dev/null 2>&1 || skip "xdotool is not installed"
if grep -q "not written yet" "$SRC/host/sdl/sdl.cpp" 2>/dev/null; then
  skip "the SDL backend of host/ is not there yet"
fi
[ -x "$RUN/Lumenfall" ] || fail "no launcher in $RUN"

WORK="$(mktemp -d /tmp/lf_e2e_launcher.XXXXXX)"
XVFB_PID=""
LAUNCHER_PID=""
cleanup() {
  [ -n "$LAUNCHER_PID" ] && kill "$LAUNCHER_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

cp -r "$RUN" "$WORK/run"
cd "$WORK/run" || fail "cannot enter the copy"
for prog in Lumenfall.dat Tallyscope.exe; do
  cat > "$prog" <<EOF
#!/bin/sh
echo "$prog|\$*|\$(pwd -P)" >> "$WORK/run/started.log"
EOF
  chmod +x "$prog"
done

# A free display: the server picks one and tells its number.
exec 3>"$WORK/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
exec 3>&-
for _ in $(seq 1 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
export DISPLAY=":$(head -n1 "$WORK/display")" SDL_VIDEODRIVER=x11

# The display libraries keep blocks the leak checker cannot trace; our own leaks are checked headless.
: >"$WORK/no-sound.conf"
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" LUMENFALL_HOST=sdl \
  SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH="$WORK/no-sound.conf" ./Lumenfall >"$WORK/launcher.log" 2>&1 &
LAUNCHER_PID=$!

# The window comes up small and is then placed at the size of its background.
WID=""
for _ in $(seq 1 200); do
  for w in $(xdotool search --onlyvisible --name '^Lumenfall Starter$' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)"
    if [ "${WIDTH:-0}" -ge 640 ] && [ "${HEIGHT:-0}" -ge 480 ]; then WID="$w"; break 2; fi
  done
  kill -0 "$LAUNCHER_PID" 2>/dev/null || fail "the launcher ended early: $(cat "$WORK/launcher.log")"
  sleep 0.1
done
[ -n "$WID" ] || fail "no window \"Lumenfall Starter\" of 640 x 480"

# Button centres: the column at x 50, benchmark at y 0, results at y 32, quit at y 441.
# The pointer first, so the window sees it enter before the button goes down.
click() {
  xdotool mousemove --window "$WID" "$1" "$2"
  sleep 0.3
  xdotool click 1
}
wait_line() {
  for _ in $(seq 1 100); do
    [ -f started.log ] && [ "$(wc -l < started.log)" -ge "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

click 66 16
wait_line 1 || fail "benchmark started nothing"
[ "$(sed -n 1p started.log)" = "Lumenfall.dat||$(pwd -P)" ] || fail "engine started as: $(sed -n 1p started.log)"
[ -f config.cfg ] || fail "no config.cfg before the engine start"
[ "$(stat -c %s config.cfg)" = 2880 ] || fail "config.cfg is not 90 records"
# The engine's stand-in ends at once: the launcher, idle in its message loop, collects it,
# so it has no child left at all (one never collected stays listed, defunct).
children() { ps --ppid "$LAUNCHER_PID" -o pid=,stat= 2>/dev/null; }
for _ in $(seq 1 100); do [ -z "$(children)" ] && break; sleep 0.1; done
[ -z "$(children)" ] || fail "the ended engine stays a child of the launcher: $(children)"

click 66 48
wait_line 2 || fail "results started nothing"
[ "$(sed -n 2p started.log)" = "Tallyscope.exe|-opt1|$(pwd -P)" ] || fail "browser started as: $(sed -n 2p started.log)"

click 66 457
for _ in $(seq 1 100); do kill -0 "$LAUNCHER_PID" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$LAUNCHER_PID" 2>/dev/null; then fail "quit did not end the launcher"; fi
wait "$LAUNCHER_PID"
rc=$?
LAUNCHER_PID=""
[ "$rc" = 0 ] || fail "the launcher ended with $rc: $(cat "$WORK/launcher.log")"
# Without a sound device: one line that says so, none of the sound library's own.
grep -q '^ALSA lib' "$WORK/launcher.log" && fail "the sound library's messages reach stderr: $(cat "$WORK/launcher.log")"
[ "$(grep -ci 'sound\|audio\|alsa' "$WORK/launcher.log")" -le 1 ] || fail "more than one line about sound: $(cat "$WORK/launcher.log")"
grep -q 'no sound device' "$WORK/launcher.log" || fail "the missing sound device is not told: $(cat "$WORK/launcher.log")"
echo "launcher window: ok"
