#!/usr/bin/env bash
# The frame comparison of scripts/frames-unchanged on hash lists made here: which frames of a
# setting changed, counted and named as ranges of frame numbers, and its status.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
script="$root/scripts/frames-unchanged"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# hashes FILE H0 H1 ...: one md5sum line per frame, frame k with hash Hk.
hashes() {
    local file="$1" k=0 h
    shift
    : > "$file"
    for h in "$@"; do
        printf '%s  ./frame%05d.ppm\n' "$h" "$k" >> "$file"
        k=$((k + 1))
    done
}

# expect NAME STATUS "LINE" OLD-HASHES -- NEW-HASHES
expect() {
    local name="$1" want_status="$2" want="$3"
    shift 3
    local old=() new=() side=old a
    for a in "$@"; do
        if [ "$a" = -- ]; then side=new; continue; fi
        if [ "$side" = old ]; then old+=("$a"); else new+=("$a"); fi
    done
    hashes "$work/old.md5" "${old[@]}"
    hashes "$work/new.md5" "${new[@]}"
    local got status
    got="$(bash "$script" --compare "$work/old.md5" "$work/new.md5" 2>&1)"
    status=$?
    if [ "$got" != "$want" ] || [ "$status" != "$want_status" ]; then
        echo "FAIL $name: got status $status, \"$got\"; want status $want_status, \"$want\""
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

expect "all equal" 0 "ok   compared: 4 frames identical ()" a b c d -- a b c d
expect "one frame" 1 "FAIL compared: 1 of 4 frames differ (frames: old 4, new 4): 2" a b c d -- a b X d
expect "runs and singles" 1 "FAIL compared: 5 of 8 frames differ (frames: old 8, new 8): 0-1 3 5-6" \
    a b c d e f g h -- X X c X e X X h
expect "the last frame" 1 "FAIL compared: 1 of 3 frames differ (frames: old 3, new 3): 2" a b c -- a b X
expect "every frame" 1 "FAIL compared: 3 of 3 frames differ (frames: old 3, new 3): 0-2" a b c -- X Y Z
expect "a frame more" 1 "FAIL compared: frame counts differ (old 2, new 3)" a b -- a b c

[ "$failures" = 0 ] || { echo "$failures case(s) failed"; exit 1; }
