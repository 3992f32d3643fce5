#!/usr/bin/env bash
# The engine program, headless, in a temporary copy of the run folder: a short benchmark
# writes its log, Esc ends a run without one, animationsave writes the frames.
set -euo pipefail
run="${1:?run folder}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$run"/. "$work"/
cd "$work"
rm -f data/log.blf  # left by an earlier run of the folder
mkdir -p data
export LUMENFALL_HOST=headless LUMENFALL_CLOCK=step:100000 LUMENFALL_SYSTIME="2026-05-04 12:00:00"
fail() { echo "FAIL: $*" >&2; exit 1; }

# The launcher's settings and the scene's own with a short run.
[ "$(stat -c %s config.cfg)" = 2880 ] || fail "config.cfg is not 90 records"
shorten() {
    for f in config.cfg scn/demo/*.cfg; do
        [ -f "$f" ] && sed -i "s/lengthframe=[0-9]\{5\}/lengthframe=$1/" "$f"
    done
    return 0
}
shorten 00200
frames_of() { sed -n 's/^FramesRendered=\([0-9]*\)\r$/\1/p' data/log.blf; }
./Lumenfall.dat || fail "benchmark run exited $?"
[ -f data/log.blf ] || fail "no data/log.blf"
frames="$(frames_of)"
[ -n "$frames" ] && [ "$frames" -ge 40 ] && [ "$frames" -le 200 ] || fail "FramesRendered=$frames"
lines="$(wc -l < data/log.blf)"
[ "$lines" = $((85 + frames)) ] || fail "$lines lines"
crlf="$(grep -c $'\r$' data/log.blf)"
[ "$crlf" = "$lines" ] || fail "only $crlf of $lines lines end in CR LF"
[ "$(tail -c 2 data/log.blf | od -An -c | tr -d ' ')" = '\r\n' ] || fail "last line without CR LF"
grep -qx $'Date=2026-04-05\r' data/log.blf || fail "date line"
grep -qx $'Screen_Y_Size=360\r' data/log.blf || fail "letterboxed height"
expected="ClearBuffer InitVariables SetupLineValues SetupRayBox InitShaGridLineTable ProceduralSpacesCalc
SetupGlobalObjTables CalcTextureAdd SetAreaLightData SetAreaRadioLightData PreselectObjects SetupNormBoxes
SetupBspViewPyramidPositions GenActTexture GenxyzDummy SortShadowsTables GenObjectVisibility
PreselectVisibility BspSetupTable BspRemoveUnseen BspSearchHidden BspUpdateLRTopTable PreselectMirrorObjects
PreselectMirrorInitTables CheckCalcMirr SetupPlaneCutBoxes FlushMirrBspTable SetupObjMirrorTable
MirrorSelectTables PreselectLights LightSelectInit LightSelectShadows InitObjOkTable LightShadowInitTables
SetupShadowAllTable SetupShadowObjObjTable RenderingPass1 SetupExcludeTable RaySetupxyzNull RayRenderPass1
RenderingPass2 AntiAliasing DepthOfField ObjectGlow RayInitObjectGlow RayCalcObjectGlow VolumetricMirror
VolSetupSteamTables VolSetupLightParams VolSetupObjParams VolSetupObjDist VolCalcMirrorLights Volumetric
VolSetupObjParams2 VolSetupVerticalInit VolCalcLights LightSmoothing PaintVolumetric"
got="$(sed -n '24,81p' data/log.blf | tr -d '\r' | sed 's/=.*//; s/^   //' | tr '\n' ' ')"
[ "$(echo $got)" = "$(echo $expected)" ] || fail "stage lines: $got"
[ "$(sed -n '24,81p' data/log.blf | grep -c '^   ')" = 44 ] || fail "sub-stage indent"

# Two stepped runs are the same but for the date.
cp data/log.blf first.blf
LUMENFALL_SYSTIME="2030-01-01 00:00:00" ./Lumenfall.dat || fail "second run"
diff <(sed 1,2d first.blf) <(sed 1,2d data/log.blf) > /dev/null || fail "stepped runs differ"

# Esc after a few frames: no log.
rm -f data/log.blf
rc=0
LUMENFALL_KEYS="3:ESC" ./Lumenfall.dat || rc=$?
[ "$rc" = 2 ] || fail "Esc run exited $rc, not 2"
[ ! -f data/log.blf ] || fail "Esc run wrote a log"

# Every presented frame as a 24-bit picture.
shorten 00015
sed -i 's/animationsave=0/animationsave=1/' config.cfg
./Lumenfall.dat || fail "animationsave run"
[ "$(ls shots | wc -l)" = "$(frames_of)" ] || fail "$(ls shots | wc -l) screenshots of $(frames_of) frames"
[ "$(stat -c %s shots/pic00002.bmp)" = $((54 + 640 * 480 * 3)) ] || fail "screenshot size"
[ "$(head -c 2 shots/pic00000.bmp)" = BM ] || fail "screenshot magic"
if command -v identify > /dev/null; then
    info="$(identify shots/pic00000.bmp 2> /dev/null)" || fail "image tools cannot open the screenshot"
    case "$info" in *BMP*" 640x480 "*) ;; *) fail "screenshot read as: $info" ;; esac
fi

# A display mode that cannot be set: the error box, a clean end, no log.
rm -f data/log.blf
rc=0
LUMENFALL_FAIL=displaymode LUMENFALL_BOX_LOG="$work/boxes" ./Lumenfall.dat || rc=$?
[ "$rc" = 1 ] || fail "display failure exited $rc, not 1"
grep -q $'^ERROR\t.*End Program ??' "$work/boxes" || fail "no ERROR box"
[ ! -f data/log.blf ] || fail "log without a display"
echo "engine headless: ok"
