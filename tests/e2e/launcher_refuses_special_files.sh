#!/usr/bin/env bash
# The launcher, headless, in copies of the run folder, with each file it reads at start-up
# (the music, the three pictures, the four scene lists, the first scene's description) made a
# pipe, a folder, a link to the zero device or (as root) a device node: start-up does not
# hang on it, a box names the file and the reason, the node is still the same node and no
# file of the folder changes. That start-up went on to its end is told by the music, made a
# folder in the other cases: its box is the last thing start-up shows.
#   usage: launcher_refuses_special_files.sh <run folder>
set -u
RUN="${1:?usage: launcher_refuses_special_files.sh <run folder>}"
. "$(dirname "$0")/lib.sh"
RUN=$(cd "$RUN" && pwd) || lf_fail "no run folder"
[ -x "$RUN/Lumenfall" ] || lf_fail "no launcher in $RUN"
export LUMENFALL_HOST=headless
unset DISPLAY WAYLAND_DISPLAY

# Every file and node of the folder but the test's own, with its checksum (regular files) or
# its kind and numbers (anything else, not read).
sums() { lf_node_sums; }
kinds=$(lf_node_kinds fifo folder zero)
reason_of() {  # $1 kind: the system's text for it (a link names what is at its end)
  [ "$1" = folder ] && echo "Is a directory" || echo "Not a regular file"
}

# name | the box that names it | whether the box gives the reason (a picture's box is the
# name alone, as for a picture that does not decode)
cases=(
  'WAVES/MAIN.WAV|LOAD_WAVE_ERROR: WAVES\MAIN.WAV|reason'
  'IMAGES/BACK.BMP|LOAD_BITMAP_ERROR: IMAGES\BACK.BMP|'
  'IMAGES/B1.BMP|LOAD_BITMAP_ERROR: IMAGES\B1.BMP|'
  'IMAGES/B2.BMP|LOAD_BITMAP_ERROR: IMAGES\B2.BMP|'
  'scn/scenes.ini|LOAD_LIST_ERROR: scn\scenes.ini|reason'
  'scn/datas.ini|LOAD_LIST_ERROR: scn\datas.ini|reason'
  'scn/scenet.ini|LOAD_LIST_ERROR: scn\scenet.ini|reason'
  'scn/configs.ini|LOAD_LIST_ERROR: scn\configs.ini|reason'
  'scn/demo/demo.txt|LOAD_DESCRIPTION_ERROR: scn\demo\demo.txt|reason'
)
marker='LOAD_WAVE_ERROR: WAVES\MAIN.WAV (Is a directory)'
for row in "${cases[@]}"; do
  IFS='|' read -r name says reason <<< "$row"
  [ -z "${LF_ONLY:-}" ] || [[ "$name" == *"$LF_ONLY"* ]] || continue
  for kind in $kinds; do
    what="$name as $kind"
    W=$(lf_copy_run "$RUN")
    cd "$W" || lf_fail "cannot enter $W"
    [ -e "$name" ] || lf_fail "$what: the run folder has no $name"
    lf_make_node "$kind" "$name"
    [ "$name" = WAVES/MAIN.WAV ] || lf_make_node folder WAVES/MAIN.WAV
    node=$(lf_node_of "$name")
    before=$(sums)
    # The launcher waits for buttons for ever: it is ended once start-up is over.
    expected=$says
    [ -n "$reason" ] && expected="$says ($(reason_of "$kind"))"
    last=$marker
    [ "$name" = WAVES/MAIN.WAV ] && last=$expected
    LUMENFALL_BOX_LOG="$W/boxes.run" timeout 60 ./Lumenfall > out.run 2>&1 &
    pid=$!
    lf_wait_for boxes.run "$(printf 'INFO\t%s\t1' "$last")" 20 ||
      lf_fail "$what: start-up did not end (hung?): $(cat boxes.run out.run 2>/dev/null | head -5)"
    kill -0 "$pid" 2>/dev/null || lf_fail "$what: the launcher ended: $(cat out.run)"
    kill "$pid"
    wait "$pid" 2>/dev/null
    grep -qxF -- "$(printf 'INFO\t%s\t1' "$expected")" boxes.run || lf_fail "$what: no box says \"$expected\": $(cat boxes.run)"
    [ "$(lf_node_of "$name")" = "$node" ] || lf_fail "$what: the node was replaced: $(lf_node_of "$name"), was $node"
    after=$(sums)
    [ "$after" = "$before" ] || lf_fail "$what: files changed: $(diff <(echo "$before") <(echo "$after"))"
    echo "ok: $what: $(grep -F -- "$says" boxes.run | head -1 | tr '\t' ' ')"
    cd / && rm -rf "$W"
  done
done
echo "launcher reads: ok"
