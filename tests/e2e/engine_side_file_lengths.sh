#!/usr/bin/env bash
# The engine program, headless, in temporary copies of the run folder, with the demo's
# ".tex" side file cut to 10 bytes, cut inside the edited object, of the exact length,
# longer than the objects need, and made 1 GB (sparse). A run that changes nothing leaves
# every file of the folder byte for byte; an editor run that changes one object's texture
# writes that object's records and nothing else, and a short file grows only as far as
# that object. The 1 GB file costs no more memory than a normal run, also under a 2 GB
# limit of address space.
set -euo pipefail
run="${1:?run folder}"
. "$(dirname "$0")/lib.sh"
root=$(lf_tmpdir)
export LUMENFALL_HOST=headless LUMENFALL_CLOCK=step:100000 LUMENFALL_SYSTIME="2026-05-04 12:00:00"
fail() { echo "FAIL: $case: $*" >&2; exit 1; }
tex=scn/demo/demo.tex
GB=$((1 << 30))

# The editor: G picks the object at the centre, Page Down twice and Page Up once step its texture
# away from where the file left it (at either end of the pool), Space applies it.
EDIT_KEYS="40:0x47,46:0x22,47:0x22,48:0x21,52:0x20,58:ESC"

fresh() {
    work="$root/$case"
    mkdir -p "$work"
    cp -r "$run"/. "$work"/
    (cd "$work" && lf_run_length 00003)
}
editor_on() {
    sed -i 's/^editor=0/editor=1/; s/^demoeffects=1/demoeffects=0/' "$work/config.cfg"
    sed -i 's/^framestep=[0-9]/framestep=0/; s/^startframe=[0-9]*/startframe=00100/' "$work/scn/demo/demo.cfg"
}
# Size and a hash of every file, the ".tex" file by its size, inode, time and far samples.
snapshot() {
    (cd "$work" && find . -type f ! -path ./data/log.blf ! -path "./$tex" -print0 | sort -z |
        xargs -0 sha256sum) > "$1"
    stat -c '%s %i %Y.%y' "$work/$tex" >> "$1"
    for off in 0 $(($(stat -c %s "$work/$tex") / 2)) $(($(stat -c %s "$work/$tex") - 16)); do
        [ "$off" -ge 0 ] && dd if="$work/$tex" bs=1 skip="$off" count=16 status=none | od -An -tx1 >> "$1"
    done
    return 0
}
engine() {
    (cd "$work" && LUMENFALL_BOX_LOG="$root/$case.boxes" /usr/bin/time -f '%M' -o "$root/$case.rss" "$@" \
        ./Lumenfall.dat 2> "$root/$case.err") || fail "the engine exited $?: $(tail -3 "$root/$case.err")"
    [ -f "$work/data/log.blf" ] || [ -n "${EDITING:-}" ] || fail "the run went on to no results log"
}
peak_kb() { tail -1 "$root/$1.rss"; }
# The demo's side files but ".tex", with the bytes of one object in each.
other_sides() {
    local e
    for e in tet:4 tx1:4 tx2:4 ty1:4 ty2:4 gen:4 glo:4 bum:4 bup:8 bxy:8 pho:4 phm:4 dii:4 dim:4 shg:4 pht:8 dft:8 \
        bmn:4 mir:4 add:4 ani:4 rad:4 rd1:4 rd2:4 rd3:4 uvt:32; do
        echo "scn/demo/demo.${e%%:*} ${e#*:}"
    done
}
# Before an editor run: a hash of every file but the results log and the side files, and a
# copy of the side files.
others_before() {
    (cd "$work" && find . -type f ! -path ./data/log.blf ! -path "./$tex" -print0 | sort -z | xargs -0 sha256sum |
        grep -v -E 'scn/demo/demo\.(tet|tx1|tx2|ty1|ty2|gen|glo|bum|bup|bxy|pho|phm|dii|dim|shg|pht|dft|bmn|mir|add|ani|rad|rd1|rd2|rd3|uvt|ltex|lglo|lmir)$') > "$1"
    mkdir -p "$1.sides"
    cp "$work"/scn/demo/demo.* "$1.sides/"
}
# After it: those files byte for byte; each side file of its length, changed only in the
# records of the objects the editor changed (a ".gen" record also holds the next three
# objects' values); the light objects' files as they were.
others_after() {
    local f rec o lo hi
    (cd "$work" && find . -type f ! -path ./data/log.blf ! -path "./$tex" -print0 | sort -z | xargs -0 sha256sum |
        grep -v -E 'scn/demo/demo\.(tet|tx1|tx2|ty1|ty2|gen|glo|bum|bup|bxy|pho|phm|dii|dim|shg|pht|dft|bmn|mir|add|ani|rad|rd1|rd2|rd3|uvt|ltex|lglo|lmir)$') |
        cmp -s "$1" - || fail "files beside the side files changed"
    for f in ltex lglo lmir; do
        cmp -s "$1.sides/demo.$f" "$work/scn/demo/demo.$f" || fail "demo.$f changed"
    done
    lo=$((first > 3 ? first - 3 : 0))
    hi=$last
    while read -r f rec; do
        [ "$(stat -c %s "$work/$f")" = "$(stat -c %s "$1.sides/$(basename "$f")")" ] || fail "$f changed its length"
        for o in $( (cmp -l "$1.sides/$(basename "$f")" "$work/$f" || true) | awk -v r="$rec" '{ print int(($1 - 1) / r) }' |
            sort -n -u); do
            if [ "${f##*.}" = gen ]; then
                [ "$o" -ge "$lo" ] && [ "$o" -le "$hi" ] || fail "$f: object $o changed"
            else
                echo "$changed" | grep -qx "$o" || fail "$f: object $o changed"
            fi
        done
    done < <(other_sides)
}

# The objects whose ".tex" records an editor run changes, from a run on the whole files,
# and the demo's length in bytes.
case=reference
fresh
editor_on
cp "$work/$tex" "$root/tex.before"
EDITING=1 LUMENFALL_KEYS="$EDIT_KEYS" engine env
changed=$( (cmp -l "$root/tex.before" "$work/$tex" || true) | awk '{ print int(($1 - 1) / 4) }' | sort -n -u)
[ -n "$changed" ] || fail "the editor changed no texture"
first=$(echo "$changed" | head -1)
last=$(echo "$changed" | tail -1)
full=$(stat -c %s "$root/tex.before")
[ "$first" -ge 3 ] || fail "the edited object $first lies inside the first 10 bytes"

# A run of the whole folder with nothing changed, for the memory it takes.
case=normal
fresh
engine env
normal=$(peak_kb normal)

# name: the file's length.
lengths="cut_10:10 cut_mid:$((first * 4 + 2)) exact:$full longer:$((full + 8)) sparse_1g:$GB"
failed=()
for entry in $lengths; do
    name=${entry%%:*}
    size=${entry#*:}
    (
        # Nothing changed: every file byte for byte.
        case="$name.unchanged"
        fresh
        if [ "$size" -le "$full" ]; then
            truncate -s "$size" "$work/$tex"
        elif [ "$size" = $((full + 8)) ]; then
            printf 'ABCDEFGH' >> "$work/$tex"
        else
            truncate -s "$size" "$work/$tex"
            printf 'far end!' | dd of="$work/$tex" bs=1 seek=$((size / 2)) conv=notrunc status=none
        fi
        touch -d '2020-01-01 00:00:00' "$work/$tex"
        snapshot "$root/$case.a"
        if [ "$size" = "$GB" ]; then
            # The normal peak plus 10 MB, and under a 2 GB limit of address space.
            engine env
            [ "$(peak_kb "$case")" -le $((normal + 10240)) ] ||
                fail "peak $(peak_kb "$case") kB against $normal kB of a normal run"
            snapshot "$root/$case.b"
            cmp -s "$root/$case.a" "$root/$case.b" || fail "files changed: $(diff "$root/$case.a" "$root/$case.b")"
            # A sanitizer build reserves its shadow memory up front: no address-space limit fits it.
            [ "${LF_SANITIZE:-0}" = 1 ] || engine bash -c 'ulimit -v 2097152; exec "$0" "$@"' env
        else
            engine env
        fi
        snapshot "$root/$case.b"
        cmp -s "$root/$case.a" "$root/$case.b" || fail "files changed: $(diff "$root/$case.a" "$root/$case.b")"

        # The editor changes one object's texture: only its records change, a short file grows
        # to hold it and no further, and the rest of the file stays.
        case="$name.edited"
        fresh
        editor_on
        (cd "$root/$name.unchanged" && cp --sparse=always "$tex" "$work/$tex")
        others_before "$root/$case.a"
        EDITING=1 LUMENFALL_KEYS="$EDIT_KEYS" engine env
        others_after "$root/$case.a"
        want=$size
        [ "$size" -ge $(((last + 1) * 4)) ] || want=$(((last + 1) * 4))
        [ "$(stat -c %s "$work/$tex")" = "$want" ] ||
            fail "$(stat -c %s "$work/$tex") bytes, not $want"
        # Bytes outside the edited objects' records (and a value the old end cut in two) stay.
        keep=$((size < full ? size / 4 * 4 : full))
        diffs=$( (cmp -l -n "$keep" "$root/$name.unchanged/$tex" "$work/$tex" 2> /dev/null || true) |
            awk '{ print int(($1 - 1) / 4) }' | sort -n -u)
        for o in $diffs; do
            echo "$changed" | grep -qx "$o" || fail "object $o changed too"
        done
        [ -n "$diffs" ] || [ "$size" -lt $((first * 4 + 4)) ] || fail "the edit was not written"
        if [ "$size" -gt "$full" ]; then
            cmp -s -i "$full" -n $((size - full < 4096 ? size - full : 4096)) "$root/$name.unchanged/$tex" "$work/$tex" ||
                fail "the bytes past the objects changed"
            [ "$size" != "$GB" ] || [ "$(dd if="$work/$tex" bs=1 skip=$((size / 2)) count=8 status=none)" = 'far end!' ] ||
                fail "the far end of the file changed"
        fi
    ) || failed+=("$name")
done
[ ${#failed[@]} = 0 ] || { echo "FAIL: ${failed[*]}" >&2; exit 1; }
echo "engine side file lengths: ok"
