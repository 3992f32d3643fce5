# Helpers for the whole-program tests in a real X server. Source it:
#   . "$(dirname "$0")/lib.sh"
# Everything started or made here is removed when the test's shell exits. A helper that
# prints a value runs in a subshell when called as v=$(helper); its failure then ends only
# that subshell, so write v=$(helper) || exit 1 (or || lf_fail ...).
#   lf_need_xvfb                 ends the test as skipped (77) when Xvfb or a tool is missing
#   lf_skip MESSAGE              prints "skipped: MESSAGE" and ends the test as skipped
#   lf_start_xvfb [WxHxD]        starts Xvfb on a free display, sets DISPLAY and XAUTHORITY
#   lf_screenshot FILE.png       the root window as PNG
#   lf_pixel FILE.png X Y        prints the pixel as RRGGBB (upper case)
#   lf_wait_window TITLE [SECS]  prints the id of the window with exactly that title (status 1: none)
#   lf_window_geometry WID       sets LF_WX LF_WY LF_WW LF_WH (position on the screen and size)
#   lf_key WID KEY...            focuses the window (the pointer goes to its corner) and types
#                                the keys (xdotool names: a, Escape, ctrl+s, ...)
#   lf_click WID X Y [BUTTON]    clicks at a position of the window (button 1 left, 3 right)
#   lf_wait_for FILE TEXT [SECS] waits until the file holds a line with that text
#   lf_wait_exit PID [SECS]      waits for a background process; prints nothing, returns its status
#   lf_copy_run DIR              copies a run folder to a temporary folder, prints its path
#   lf_on_exit COMMAND           runs the command when the test ends (call it in the test's shell)
#   lf_tmpdir                    prints a new temporary folder
#   lf_fail MESSAGE              prints "FAIL: MESSAGE" and exits 1
#   lf_run_length NNNNN          sets the run length (five digits) in config.cfg and the demo
#                                scene's settings of the current folder
#   lf_headless_copy RUN NNNNN   a copy of the run folder entered as W, T a scratch folder, the
#                                headless backend and a fixed date, the run length NNNNN
#   lf_folder_sums [PATH...]     a hash line per file of the current folder but data/log.blf
#                                and the paths given
#   lf_stage_lines [NAME=MS...]  the 58 stage lines of a results log in the engine's order
#                                (sub-stages indented), CR LF each, the named ones at the
#                                values given, every other 0
#   lf_headless_programs PROG... $RUN made absolute and checked for PROGs; headless, stepped clock, fixed date
#   lf_four_frame_log [FIRST_MS] a results log of four frames of FIRST_MS (30), 50, 40, 40 ms at 640 x 480
#   lf_file_sums [PATH...]       a hash line per file but boxes.*, out.*, *.png, the database's lock, PATHs
#   lf_browser_in DIR [PREFIX...] the browser with -opt1 in DIR run as PREFIX, to DIR/boxes.browser, out.browser
#   lf_node_sums [PATH...]       a line per file or node but boxes.*, out.*, PATHs: hash, or kind and numbers
#   lf_node_of PATH              the kind, numbers and inode of what the path leads to ("gone" if nothing)
#   lf_node_kinds KIND...        prints the kinds given, and "device" as root
#   lf_make_node KIND NAME       NAME made anew as fifo, folder, zero (link to a zero device) or device

LF_EXIT_COMMANDS=()
LF_XVFB_PID=""

lf_on_exit() { LF_EXIT_COMMANDS+=("$*"); }

lf__cleanup() {
  local i
  for ((i = ${#LF_EXIT_COMMANDS[@]} - 1; i >= 0; i--)); do
    eval "${LF_EXIT_COMMANDS[$i]}" >/dev/null 2>&1 || true
  done
}
trap lf__cleanup EXIT

lf_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# One temporary root for the whole test, made here so that its removal is registered in the
# test's own shell (helpers called inside $(...) run in a subshell).
LF_TMP_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/lumenfall-e2e.XXXXXX")
lf_on_exit "rm -rf '$LF_TMP_ROOT'"

lf_tmpdir() { mktemp -d "$LF_TMP_ROOT/d.XXXXXX"; }

# CTest counts a test that ends with this code as skipped, not passed.
LF_SKIP=77
lf_skip() {
  echo "skipped: $*"
  exit $LF_SKIP
}

lf_need_xvfb() {
  local tool
  for tool in Xvfb xauth xdotool xwininfo import convert compare; do
    command -v "$tool" >/dev/null 2>&1 || lf_skip "$tool is not installed (scripts/install-deps installs it)"
  done
}

lf_start_xvfb() {
  local screen=${1:-1024x768x24} dir cookie n i
  dir=$(lf_tmpdir)
  cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  # The server takes every cookie of its file; clients look theirs up by display number.
  : >"$dir/auth"
  xauth -q -f "$dir/auth" add ":9999" MIT-MAGIC-COOKIE-1 "$cookie" || lf_fail "xauth cannot write $dir/auth"
  # The server picks a free display number itself and writes it to the fd. -noreset: by
  # default the server resets when its last client leaves (between two programs of a
  # test), and a program that connects during the reset fails to open the display.
  Xvfb -displayfd 7 -screen 0 "$screen" -nolisten tcp -noreset -auth "$dir/auth" 7>"$dir/display" 2>"$dir/xvfb.log" &
  LF_XVFB_PID=$!
  lf_on_exit "kill $LF_XVFB_PID; wait $LF_XVFB_PID"
  for ((i = 0; i < 100; i++)); do
    n=$(tr -d ' \n' <"$dir/display" 2>/dev/null)
    [ -n "$n" ] && break
    kill -0 "$LF_XVFB_PID" 2>/dev/null || { cat "$dir/xvfb.log" >&2; lf_fail "Xvfb did not start"; }
    sleep 0.1
  done
  [ -n "$n" ] || lf_fail "Xvfb gave no display number"
  xauth -q -f "$dir/auth" add ":$n" MIT-MAGIC-COOKIE-1 "$cookie"
  # SDL on X11 only: without a display it would fall back to another video driver, whose
  # windows are not on this screen and whose message boxes cannot be shown here.
  export DISPLAY=":$n" XAUTHORITY="$dir/auth" SDL_VIDEODRIVER=x11
  for ((i = 0; i < 100; i++)); do
    xdotool getmouselocation >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  lf_fail "Xvfb on $DISPLAY does not answer"
}

lf_screenshot() {
  import -window root "$1" || lf_fail "no screenshot of $DISPLAY"
}

lf_pixel() {
  convert "$1" -format "%[hex:p{$2,$3}]" info:- | cut -c1-6 | tr 'a-f' 'A-F'
}

lf_wait_window() {
  local title=$1 secs=${2:-20} i wid pattern
  # xwininfo, not "xdotool search": SDL's message boxes name their window in a text type
  # that xdotool does not read.
  pattern=$(printf '%s' "$title" | sed 's/[][\.*^$/]/\\&/g')
  for ((i = 0; i < secs * 10; i++)); do
    wid=$(xwininfo -root -tree 2>/dev/null | sed -n "s/^ *\(0x[0-9a-fA-F]*\) \"$pattern\": .*/\1/p" | head -n1)
    # A window can be made anew once while its renderer starts: take one that stays.
    if [ -n "$wid" ] && xwininfo -id "$wid" 2>/dev/null | grep -q "IsViewable" &&
       sleep 0.3 && xwininfo -id "$wid" 2>/dev/null | grep -q "IsViewable"; then
      echo $((wid))
      return 0
    fi
    sleep 0.1
  done
  return 1
}

lf_window_geometry() {
  local WINDOW X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1")"
  LF_WX=$X LF_WY=$Y LF_WW=$WIDTH LF_WH=$HEIGHT
}

lf_key() {
  local wid=$1
  shift
  [ -n "$wid" ] || lf_fail "lf_key: no window"
  # Without a window manager the keyboard goes to the window under the pointer or in focus.
  xdotool mousemove --window "$wid" 1 1 >/dev/null 2>&1 || true
  xdotool windowfocus --sync "$wid" >/dev/null 2>&1 || xdotool windowfocus "$wid"
  xdotool key --clearmodifiers --delay 50 "$@"
}

lf_click() {
  local wid=$1 x=$2 y=$3 button=${4:-1}
  [ -n "$wid" ] || lf_fail "lf_click: no window"
  xdotool mousemove --window "$wid" "$x" "$y" click "$button"
}

lf_wait_for() {
  local file=$1 text=$2 secs=${3:-20} i
  for ((i = 0; i < secs * 10; i++)); do
    grep -qxF -- "$text" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

lf_wait_exit() {
  local pid=$1 secs=${2:-20} i
  for ((i = 0; i < secs * 10; i++)); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      return $?
    fi
    sleep 0.1
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 124
}

lf_copy_run() {
  local src=$1 dst
  [ -d "$src" ] || lf_fail "no run folder $src"
  dst=$(lf_tmpdir)/run
  mkdir -p "$dst"
  cp -a "$src/." "$dst/" || lf_fail "cannot copy $src"
  echo "$dst"
}

lf_run_length() {
  local f
  for f in config.cfg scn/demo/*.cfg; do
    [ -f "$f" ] && sed -i "s/lengthframe=[0-9]\{5\}/lengthframe=$1/" "$f"
  done
  return 0
}

lf_headless_copy() {
  W=$(lf_copy_run "$1") || exit 1
  T=$(lf_tmpdir) || exit 1
  cd "$W" || lf_fail "cannot enter $W"
  unset DISPLAY WAYLAND_DISPLAY
  export LUMENFALL_HOST=headless LUMENFALL_SYSTIME="2026-05-04 12:00:00"
  lf_run_length "$2"
  mkdir -p data
}

lf_folder_sums() {
  local p skip=()
  for p in "$@"; do skip+=(! -path "./$p"); done
  find . -type f ! -path ./data/log.blf "${skip[@]}" -print0 | LC_ALL=C sort -z | xargs -0 sha256sum
}

lf_stage_lines() {
  local line name v kv
  for line in ClearBuffer " InitVariables" " SetupLineValues" " SetupRayBox" " InitShaGridLineTable" \
      " ProceduralSpacesCalc" " SetupGlobalObjTables" " CalcTextureAdd" " SetAreaLightData" \
      " SetAreaRadioLightData" PreselectObjects " SetupNormBoxes" " SetupBspViewPyramidPositions" \
      " GenActTexture" " GenxyzDummy" " SortShadowsTables" " GenObjectVisibility" PreselectVisibility \
      " BspSetupTable" " BspRemoveUnseen" " BspSearchHidden" " BspUpdateLRTopTable" PreselectMirrorObjects \
      " PreselectMirrorInitTables" " CheckCalcMirr" " SetupPlaneCutBoxes" " FlushMirrBspTable" \
      " SetupObjMirrorTable" " MirrorSelectTables" PreselectLights " LightSelectInit" " LightSelectShadows" \
      " InitObjOkTable" " LightShadowInitTables" " SetupShadowAllTable" " SetupShadowObjObjTable" \
      RenderingPass1 " SetupExcludeTable" " RaySetupxyzNull" " RayRenderPass1" RenderingPass2 AntiAliasing \
      DepthOfField ObjectGlow " RayInitObjectGlow" " RayCalcObjectGlow" VolumetricMirror \
      " VolSetupSteamTables" " VolSetupLightParams" " VolSetupObjParams" " VolSetupObjDist" \
      " VolCalcMirrorLights" Volumetric " VolSetupObjParams2" " VolSetupVerticalInit" " VolCalcLights" \
      LightSmoothing PaintVolumetric; do
    name=${line# }
    v=0
    for kv in "$@"; do [ "${kv%%=*}" = "$name" ] && v=${kv#*=}; done
    if [ "$line" = "$name" ]; then printf '%s=%s\r\n' "$name" "$v"; else printf '   %s=%s\r\n' "$name" "$v"; fi
  done
}

lf_headless_programs() {
  local p
  RUN=$(cd "$RUN" && pwd) || lf_fail "no run folder"
  for p in "$@"; do [ -x "$RUN/$p" ] || lf_fail "no programs in $RUN"; done
  export LUMENFALL_HOST=headless LUMENFALL_CLOCK=step:100000 LUMENFALL_SYSTIME="2026-05-04 12:00:00"
}

lf_four_frame_log() {
  local first=${1:-30}
  printf '[Beamtide LogFile]\r\nDate=2026-12-16\r\n\r\n[Settings]\r\nScreen_X_Size=640\r\nScreen_Y_Size=480\r\n'
  printf 'Screen_Bitdepth=32\r\nShadows=1\r\nReflections=1\r\nVolumeLights=0\r\nRadiosity=0\r\nAntiAlias=1\r\n'
  printf 'DepthOfField=0\r\nActSceneName=demo\r\n\r\n[Results]\r\nMinFrameTime=%s\r\nMaxFrameTime=50\r\n' "$first"
  printf 'AllFrameTime=%s\r\nAllVGATime=12\r\nFramesRendered=4\r\n\r\n[detailed Results]\r\n' $((130 + first))
  lf_stage_lines ClearBuffer=10 RenderingPass1=60 RenderingPass2=70
  printf '\r\n[Timeline]\r\n%s.00\r\n50.00\r\n40.00\r\n40.00\r\n\r\n' "$first"
  printf '[End of LogFile]\r\n'
}

lf_file_sums() {
  local p skip=()
  for p in "$@"; do skip+=(! -path "./$p"); done
  find . -type f ! -name 'boxes.*' ! -name 'out.*' ! -name '*.png' ! -path ./data/Database.ldb.lock "${skip[@]}" \
    -print0 | LC_ALL=C sort -z | xargs -0 sha256sum
}

lf_browser_in() {
  local dir=$1
  shift
  (unset LUMENFALL_HOST; cd "$dir" && "$@" env LUMENFALL_CLOCK=step:1000 LUMENFALL_BOX_LOG="$dir/boxes.browser" \
     ./Tallyscope.exe -opt1 > "$dir/out.browser" 2>&1)
}

lf_node_sums() {
  local p f skip=()
  for p in "$@"; do skip+=(! -path "./$p"); done
  find . ! -type d ! -name 'boxes.*' ! -name 'out.*' "${skip[@]}" -print0 | LC_ALL=C sort -z |
    while IFS= read -r -d '' f; do
      if [ -f "$f" ] && [ ! -L "$f" ]; then printf '%s %s\n' "$(sha256sum < "$f" | cut -c1-64)" "$f"
      else printf '%s %s\n' "$(stat -L -c '%F %t:%T %i' "$f" 2>/dev/null || echo dangling) $(readlink "$f")" "$f"; fi
    done
}

lf_node_of() { stat -L -c '%F %t:%T %i' "$1" 2>/dev/null || echo gone; }

lf_node_kinds() {
  if [ "$(id -u)" = 0 ]; then echo "$* device"; else echo "$*"; fi
}

lf_make_node() {
  rm -rf "$2"
  case $1 in
    fifo) mkfifo "$2" ;;
    folder) mkdir "$2" ;;
    # As root (who could harm the system's own) a node of the zero device's numbers here.
    zero) if [ "$(id -u)" = 0 ]; then mknod "$2.node" c 1 5 && ln -s "$(basename "$2").node" "$2"
          else ln -s /dev/zero "$2"; fi ;;
    device) mknod "$2" c 1 5 ;;
  esac || lf_fail "cannot make $1 at $2"
}
