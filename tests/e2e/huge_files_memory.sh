#!/usr/bin/env bash
# Huge input files under a 1 GB limit of address space, through the real programs in
# temporary copies of the run folder: the engine reads a settings file of 256 MB (one
# without a line end) record by record and runs; the result browser, given a results log or
# a database too big for its memory, says so in a box naming the file. Neither ends with
# the runtime's abort, and no file of the folder changes but the run's results log.
set -euo pipefail
run="${1:?run folder}"
# A sanitizer build reserves its shadow memory up front: no limit of address space fits it.
[ "${LF_SANITIZE:-0}" != 1 ] || { echo "skipped: address-space limits do not apply to a sanitizer build"; exit 77; }
. "$(dirname "$0")/lib.sh"
root=$(lf_tmpdir)
export LUMENFALL_HOST=headless LUMENFALL_CLOCK=step:100000 LUMENFALL_SYSTIME="2026-05-04 12:00:00"
unset DISPLAY WAYLAND_DISPLAY
LIMIT_KB=1048576
fail() { echo "FAIL: $case: $*" >&2; exit 1; }

fresh() {
    work="$root/$case"
    mkdir -p "$work"
    cp -r "$run"/. "$work"/
    (cd "$work" && lf_run_length 00003)
}
# A hash of every file but the results log, which a run writes, and the browsers' lock
# beside the database.
snapshot() {
    (cd "$work" && find . -type f ! -path ./data/log.blf ! -path ./data/Database.ldb.lock -print0 | sort -z |
        xargs -0 sha256sum) > "$1"
}
# Runs a program of the folder under the limit; its status in $rc, standard error in $case.err.
limited() {
    rc=0
    (cd "$work" && LUMENFALL_BOX_LOG="$root/$case.boxes" bash -c "ulimit -v $LIMIT_KB; exec ./$1" \
        > /dev/null 2> "$root/$case.err") || rc=$?
    if grep -q 'terminate called\|bad_alloc' "$root/$case.err"; then fail "the runtime's abort: $(tail -3 "$root/$case.err")"; fi
}
letters() { head -c "$1" /dev/zero | tr '\0' A; }

failed=()
for settings in config.cfg scn/demo/demo.cfg; do
    (
        case="engine.$(basename "$settings")"
        fresh
        letters 256M > "$work/$settings"
        snapshot "$root/$case.a"
        limited Lumenfall.dat
        [ "$rc" = 0 ] || fail "the engine exited $rc: $(tail -3 "$root/$case.err")"
        [ -s "$work/data/log.blf" ] || fail "no results log: $(cat "$root/$case.boxes" 2> /dev/null)"
        snapshot "$root/$case.b"
        cmp -s "$root/$case.a" "$root/$case.b" || fail "files changed: $(diff "$root/$case.a" "$root/$case.b")"
    ) || failed+=("engine $settings")
done

(
    # An effect script of 1 GB (one line of zero bytes after the shipped script's records,
    # which end with "end"; a sparse file): read a piece at a time, as far as its "end".
    case=engine.effects
    fresh
    truncate -s 1G "$work/effects.cfg"
    snapshot "$root/$case.a"
    limited Lumenfall.dat
    [ "$rc" = 0 ] || fail "the engine exited $rc: $(tail -3 "$root/$case.err")"
    [ -s "$work/data/log.blf" ] || fail "no results log: $(cat "$root/$case.boxes" 2> /dev/null)"
    snapshot "$root/$case.b"
    cmp -s "$root/$case.a" "$root/$case.b" || fail "files changed: $(diff "$root/$case.a" "$root/$case.b")"
) || failed+=("engine effects")

(
    case=browser.log
    fresh
    letters 512M > "$work/data/log.blf"
    snapshot "$root/$case.a"
    LUMENFALL_BROWSER_PICTURE="$root/$case.png" limited Tallyscope.exe
    [ "$rc" = 0 ] || fail "the browser exited $rc: $(tail -3 "$root/$case.err")"
    # Far more than any log holds: refused unread, with its name.
    grep -q "Couldn't read: .*data/log.blf (larger than [0-9]* bytes" "$root/$case.boxes" ||
        fail "no box names the log: $(cat "$root/$case.boxes" 2> /dev/null)"
    snapshot "$root/$case.b"
    cmp -s "$root/$case.a" "$root/$case.b" || fail "files changed: $(diff "$root/$case.a" "$root/$case.b")"
    [ "$(stat -c %s "$work/data/log.blf")" = $((512 << 20)) ] || fail "the log changed"
) || failed+=("browser log")

(
    # A database whose first text claims 1000 MB, all of them present (a sparse file of 1 GB).
    case=browser.database
    fresh
    printf '\xff\xff\xff\x00\x00\x80\x3e' > "$work/data/Database.ldb"
    truncate -s 1G "$work/data/Database.ldb"
    snapshot "$root/$case.a"
    LUMENFALL_BROWSER_PICTURE="$root/$case.png" limited Tallyscope.exe
    # Out of memory ends the program: it says so in its status too.
    [ "$rc" = 1 ] || fail "the browser exited $rc, not 1: $(tail -3 "$root/$case.err")"
    grep -q "Out of memory: .*data/Database.ldb !" "$root/$case.boxes" ||
        fail "no box names the database: $(cat "$root/$case.boxes" 2> /dev/null)"
    snapshot "$root/$case.b"
    cmp -s "$root/$case.a" "$root/$case.b" || fail "files changed: $(diff "$root/$case.a" "$root/$case.b")"
) || failed+=("browser database")

[ ${#failed[@]} = 0 ] || { echo "FAIL: ${failed[*]}" >&2; exit 1; }
echo "huge files under a memory limit: ok"
