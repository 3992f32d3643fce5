#!/usr/bin/env bash
# The engine, headless, in a temporary copy of the run folder, with input it cannot take:
# a settings file that exists but cannot be read (a folder; no permission where that holds)
# is said in the settings box and read past as a missing one; a mesh vertex that is no finite
# number refuses the mesh, named in the load box with its file and vertex. Each run goes on
# and writes its log, and leaves every other file of the run folder as it was.
set -u
RUN="${1:?usage: engine_unreadable_input.sh <run folder>}"
. "$(dirname "$0")/lib.sh"
lf_headless_copy "$RUN" 00010
export LUMENFALL_CLOCK=step:100000
run() {  # box log, frames the run is to log
  rm -f data/log.blf "$1"
  LUMENFALL_BOX_LOG="$1" ./Lumenfall.dat >"$T/engine.out" 2>&1 || lf_fail "the engine exited $?"
  grep -q $'^FramesRendered='"$2"$'\r$' data/log.blf 2>/dev/null ||
    lf_fail "the run logged no $2 frames: $(grep -a FramesRendered data/log.blf 2>/dev/null)"
}
run "$T/boxes-whole.log" 10
[ ! -s "$T/boxes-whole.log" ] || lf_fail "the whole folder gave a box: $(cat "$T/boxes-whole.log")"
for f in config.cfg scn/demo/demo.txb scn/demo/demo.cfg Objects/crystal.txt; do
  [ -f "$f" ] || lf_fail "no $f in the run folder"
  lf_folder_sums "$f" >"$T/before-$(basename "$f").sums"
done
same() {  # the file the test changed
  lf_folder_sums "$1" | cmp -s - "$T/before-$(basename "$1").sums" ||
    lf_fail "$1: the run folder changed: $(lf_folder_sums "$1" | diff - "$T/before-$(basename "$1").sums" | head -5)"
}
box_line() {  # box log, text: the log holds exactly that one box
  [ "$(grep -c '' "$1" 2>/dev/null)" = 1 ] && grep -qxF "$2" "$1" || lf_fail "not the box '$2': $(cat "$1" 2>/dev/null)"
}
folder='exists but cannot be read (Is a directory): it is taken as missing'

# config.cfg a folder: scn/demo/demo.txb is read instead (the scene's own file then sets its
# 10 frames as before).
mv config.cfg "$T/config.cfg"
mkdir config.cfg
run "$T/boxes-config.log" 10
box_line "$T/boxes-config.log" "INFO	Settings files that cannot be read:\\nconfig.cfg $folder	1"

# Both a folder: the defaults, and both said before the screen mode that has none.
mv scn/demo/demo.txb "$T/demo.txb"
mkdir scn/demo/demo.txb
run "$T/boxes-both.log" 10
box_line "$T/boxes-both.log" "INFO	Settings files that cannot be read:\\nconfig.cfg $folder\\nscn\\demo\\demo.txb $folder\\n\\nSettings outside their range:\\nneither config.cfg nor scn\\demo\\demo.txb opens: \"scrmode\" 0 is used	1"
rmdir config.cfg scn/demo/demo.txb
mv "$T/config.cfg" config.cfg
mv "$T/demo.txb" scn/demo/demo.txb
same config.cfg

# The scene's own settings a folder: its frame step of 1 is not read, config.cfg's 5 stands,
# and the 10 frames of the run length are 2.
mv scn/demo/demo.cfg "$T/demo.cfg"
mkdir scn/demo/demo.cfg
run "$T/boxes-scene.log" 2
box_line "$T/boxes-scene.log" "INFO	Settings files that cannot be read:\\nscn\\demo\\demo.cfg $folder	1"
rmdir scn/demo/demo.cfg
mv "$T/demo.cfg" scn/demo/demo.cfg
same scn/demo/demo.cfg

# No read permission, where it holds (not for the superuser).
chmod 000 config.cfg
if ! cat config.cfg >/dev/null 2>&1; then
  run "$T/boxes-perm.log" 10
  box_line "$T/boxes-perm.log" "INFO	Settings files that cannot be read:\\nconfig.cfg exists but cannot be read (Permission denied): it is taken as missing	1"
fi
chmod 644 config.cfg
same config.cfg

# A mesh vertex that is no finite number: the mesh is refused, the rest of the scene runs.
cp Objects/crystal.txt "$T/crystal.txt"
count=$(sed -n '23p' "$T/crystal.txt" | tr -d '\r')
[ "$count" -ge 4 ] || lf_fail "crystal.txt holds $count vertices"
big=$(printf '1%.0s' $(seq 1 400))
for x in "$big" nan -inf 1.#INF00; do
  # Vertex 3 is line 27: the header, the face count, 18 faces, two lines, the vertex count.
  awk -v x="$x" 'NR == 27 { sub(/^[^ ]+/, x) } { print }' "$T/crystal.txt" >Objects/crystal.txt
  cmp -s Objects/crystal.txt "$T/crystal.txt" && lf_fail "$x: crystal.txt not changed"
  cp Objects/crystal.txt "$T/crystal.edited"
  run "$T/boxes-mesh.log" 10
  # The objects parented to the mesh are said after it.
  [ "$(grep -c '' "$T/boxes-mesh.log")" = 1 ] || lf_fail "$x: not one box: $(cat "$T/boxes-mesh.log")"
  case "$(cat "$T/boxes-mesh.log")" in
    "INFO	Scene \"scn\\demo\\demo.lws\" loaded only in part:\\nmesh file \"Objects\\crystal.txt\": vertex 3 (line 27) has a coordinate that is not a finite number: not built\\n"*"\\nIts side files are left as they are.	1") ;;
    *) lf_fail "$x: not the mesh's refusal: $(cat "$T/boxes-mesh.log")" ;;
  esac
  cmp -s Objects/crystal.txt "$T/crystal.edited" || lf_fail "$x: the mesh file was changed"
  same Objects/crystal.txt
done
echo "engine unreadable input: ok"
