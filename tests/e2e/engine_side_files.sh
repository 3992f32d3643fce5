#!/usr/bin/env bash
# The engine program, headless, in temporary copies of the run folder: a scene that loads
# only in part (a mesh missing or refused, a damaged or cut scene file, more lights than the
# table holds) leaves every side file of the scene byte for byte as it was and says what is
# wrong in one box; a whole scene whose run edits nothing leaves them as they were too, also
# where the engine takes a value differently for its own use; no run shortens a side file.
set -euo pipefail
run="${1:?run folder}"
. "$(dirname "$0")/lib.sh"
root=$(lf_tmpdir)
export LUMENFALL_HOST=headless LUMENFALL_CLOCK=step:100000 LUMENFALL_SYSTIME="2026-05-04 12:00:00"
fail() { echo "FAIL: $case: $*" >&2; exit 1; }

# A fresh copy with a run of three frames; prints nothing, leaves the copy in $work.
fresh() {
    case="$1"
    work="$root/$case"
    mkdir -p "$work"
    cp -r "$run"/. "$work"/
    (cd "$work" && lf_run_length 00003)
    sides=$(cd "$work" && ls scn/demo/demo.* | grep -v -e '\.lws$' -e '\.cfg$' -e '\.txb$' -e '\.txt$' -e '\.sdf$' \
        -e '\.sides$')
    [ "$(echo "$sides" | wc -l)" = 30 ] || fail "the demo has $(echo "$sides" | wc -l) side files, not 30"
}
# Keeps a copy of every side file, runs the engine, and compares them byte for byte.
run_and_compare() {
    (cd "$work" && mkdir -p "$root/$case.before" && cp $sides "$root/$case.before/")
    (cd "$work" && LUMENFALL_BOX_LOG="$root/$case.boxes" ./Lumenfall.dat 2> "$root/$case.err") ||
        fail "the engine exited $?"
    for f in $sides; do
        cmp -s "$work/$f" "$root/$case.before/$(basename "$f")" ||
            fail "$f changed: $(stat -c %s "$root/$case.before/$(basename "$f")") -> $(stat -c %s "$work/$f") bytes"
    done
    [ -f "$work/data/log.blf" ] || fail "the run went on to no results log"
}
# The one box of the run: an "INFO" box holding every given text.
box_says() {
    local n
    n=$(grep -c $'^INFO\t' "$root/$case.boxes" 2> /dev/null || true)
    [ "$n" = 1 ] || fail "$n INFO boxes: $(cat "$root/$case.boxes" 2> /dev/null)"
    for t in "$@"; do
        grep -qF -- "$t" "$root/$case.boxes" || fail "the box does not say \"$t\": $(cat "$root/$case.boxes")"
    done
    # Said once: in the box (which headless goes to standard error), not again beside it.
    [ "$(grep -cF -- "$1" "$root/$case.err")" = 1 ] || fail "standard error: $(cat "$root/$case.err")"
}

case_crystal_missing() {
    rm "$work/Objects/crystal.txt"
    run_and_compare
    box_says 'Scene "scn\demo\demo.lws" loaded only in part' 'mesh file "Objects\crystal.txt" does not open' \
        'side files are left as they are'
}

case_crystal_20000_vertices() {
    faces=$(sed -n 2p "$work/Objects/crystal.txt" | tr -d '\r')
    {
        sed -n "1,$((2 + faces))p" "$work/Objects/crystal.txt"
        printf '\r\nvertices\r\n20000\r\n'
        for ((i = 0; i < 20000; i++)); do printf '0.%d 0.5 0.25\r\n' $((i % 10)); done
    } > "$work/crystal.new"
    mv "$work/crystal.new" "$work/Objects/crystal.txt"
    run_and_compare
    box_says 'loaded only in part' 'mesh file "Objects\crystal.txt": vertex count 20000 not usable'
}

case_shuffled_scene() {
    # The scene's lines many times over in a fixed random order: still a ShowField line among them.
    for ((i = 0; i < 400; i++)); do cat "$work/scn/demo/demo.lws"; done |
        shuf --random-source=<(yes lumenfall) > "$work/shuffled"
    mv "$work/shuffled" "$work/scn/demo/demo.lws"
    grep -q '^ShowField' "$work/scn/demo/demo.lws" || fail "no ShowField line left"
    run_and_compare
    box_says 'Scene "scn\demo\demo.lws" loaded only in part' 'scene "scn\demo\demo.lws" is damaged: line'
}

case_cut_scene() {
    size=$(stat -c %s "$work/scn/demo/demo.lws")
    head -c $((size * 2 / 3)) "$run/scn/demo/demo.lws" > "$work/scn/demo/demo.lws"
    run_and_compare
    box_says 'loaded only in part' 'scene "scn\demo\demo.lws" ends'
}

case_forty_more_lights() {
    # Forty more copies of the scene's first light block, before its ShowField line.
    awk '/^AddLight/ && !done { grab = 1 } grab { block = block $0 "\n" } grab && /^ShadowType/ { grab = 0; done = 1 }
         /^ShowField/ { for (i = 0; i < 40; i++) printf "%s", block } { print }' \
        "$run/scn/demo/demo.lws" > "$work/lights.lws"
    mv "$work/lights.lws" "$work/scn/demo/demo.lws"
    # A light block whose flare fade has the value 16 in it builds a flare sphere, not a light.
    lights=$(awk '/^AddLight/ { n++ } /^LensFlareFade/ { if (int($2 / 16) % 2) n-- } END { print n }' \
        "$work/scn/demo/demo.lws" | tr -d '\r')
    [ "$lights" -gt 40 ] || fail "$lights lights"
    run_and_compare
    box_says 'loaded only in part' "$lights lights against the 32 of the light table: $((lights - 32)) left out"
}

case_nothing_edited() {
    run_and_compare
    [ ! -s "$root/$case.boxes" ] || fail "a box for a scene that loads whole: $(cat "$root/$case.boxes")"
}

case_values_taken_differently() {
    # A texture number past the pictures' table and a texture window past what the renderer holds
    # (100000 texels): the run takes them at the bound, the files keep what they said. Bytes past
    # the scene's last object stay as well (a run never shortens a side file).
    printf '\x58\x02\x00\x00' | dd of="$work/scn/demo/demo.tex" bs=1 seek=12 conv=notrunc status=none
    printf '\x00\x50\xc3\x47' | dd of="$work/scn/demo/demo.tx2" bs=1 seek=0 conv=notrunc status=none
    printf 'ABCDEFGH' >> "$work/scn/demo/demo.pho"
    run_and_compare
    box_says 'Loading scene "scn\demo\demo.lws":' 'texture numbers outside 0 to 511' 'texture positions outside'
    if grep -qF 'loaded only in part' "$root/$case.boxes"; then fail "a whole scene said to be in part"; fi
}

case_objects_past_the_table() {
    # Four thousand more floor planes before the ShowField line: more objects than the table holds.
    awk '/^ShowField/ { for (i = 0; i < 4000; i++)
             printf "LoadObject obj\\unten.lwo\r\nShowObject 6 7\r\nObjectMotion (unnamed)\r\n  9\r\n  1\r\n" \
                    "  0 %d 0 0 0 0 10 1 10\r\n  0 0 0 0 0\r\nEndBehavior 1\r\nShadowOptions 7\r\n\r\n", -i }
         { print }' "$run/scn/demo/demo.lws" > "$work/objects.lws"
    mv "$work/objects.lws" "$work/scn/demo/demo.lws"
    run_and_compare
    box_says 'loaded only in part' 'objects against the 4000 of the object table'
    local said total left
    said=$(grep -o '[0-9]* objects against the 4000 of the object table: [0-9]* left out' "$root/$case.boxes")
    total=${said%% *}
    left=$(echo "$said" | sed 's/.*: \([0-9]*\) left out/\1/')
    [ "$total" -gt 4100 ] && [ "$left" = $((total - 4000)) ] || fail "said: $said"
}

case_pools_and_font() {
    # Pictures and the font that do not load are said in the same box; the run goes on.
    rm "$work/data/menu.dat"
    printf 'no font' > "$work/data/chars.tff"
    run_and_compare
    box_says 'Loading scene "scn\demo\demo.lws":' 'font "data\chars.tff" does not load: the built-in font is used' \
        'picture pool "data\menu.dat" does not open: its pictures are not shown'
}

# Each case in a copy of its own; every case runs, and each failing one is named.
failed=()
for c in crystal_missing crystal_20000_vertices shuffled_scene cut_scene forty_more_lights nothing_edited \
    values_taken_differently objects_past_the_table pools_and_font; do
    (fresh "$c" && "case_$c") || failed+=("$c")
done
[ ${#failed[@]} = 0 ] || { echo "FAIL: ${failed[*]}" >&2; exit 1; }
echo "engine side files: ok"
