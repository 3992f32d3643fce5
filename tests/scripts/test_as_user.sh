#!/usr/bin/env bash
# scripts/test-as-user on a small CTest project made here: a test that passes as any user, one
# that reads back a file of mode 0000 it made (only root may), and one labelled "window" that
# must not run. As root: the tests run as another user in place, or from a copy built as that
# user when the tree is in a folder only root may enter, and the run is skipped where no user
# can be switched to. As any other user: nothing runs again.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
script="$root/scripts/test-as-user"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

project() {   # project DIR: the sources and a configured build folder DIR/build
    mkdir -p "$1"
    cat > "$1/CMakeLists.txt" << 'EOF'
cmake_minimum_required(VERSION 3.16)
project(tiny NONE)
enable_testing()
add_test(NAME any_user COMMAND sh ${CMAKE_SOURCE_DIR}/any_user.sh)
add_test(NAME root_only COMMAND sh ${CMAKE_SOURCE_DIR}/root_only.sh)
add_test(NAME needs_window COMMAND sh ${CMAKE_SOURCE_DIR}/window.sh)
set_tests_properties(needs_window PROPERTIES LABELS window)
EOF
    echo 'id -u > "$TINY_MARKS/any_user.$$"' > "$1/any_user.sh"
    echo '[ -n "${TINY_NO_ROOT_ONLY:-}" ] && exit 0; f=$(mktemp); chmod 000 "$f"; cat "$f"; rc=$?; rm -f "$f"; exit $rc' \
        > "$1/root_only.sh"
    echo 'touch "$TINY_MARKS/window"; exit 1' > "$1/window.sh"
    cmake -S "$1" -B "$1/build" -G Ninja > /dev/null || fail "the small project does not configure"
}
marks_uids() { cat "$TINY_MARKS"/any_user.* 2> /dev/null | sort -u | tr '\n' ' '; }

if [ "$(id -u)" -ne 0 ]; then
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    project "$work/p"
    out=$(bash "$script" "$work/p/build" 2>&1) || fail "as uid $(id -u) it failed: $out"
    grep -q "already: no second run" <<< "$out" || fail "as uid $(id -u): $out"
    [ ! -e "$work/p/build/Testing" ] || fail "as uid $(id -u) it ran the tests again"
    [ "$failures" = 0 ] && echo "test-as-user (as uid $(id -u)): ok"
    exit $((failures > 0))
fi
if ! runuser -u nobody -- true 2> /dev/null && ! setpriv --reuid=65534 --regid=65534 --clear-groups true 2> /dev/null; then
    echo "(no other user can be switched to here)"
    exit 77
fi
work="$(mktemp -d)"   # mode 0700: only root may enter
export TINY_MARKS="$work/marks"
trap 'rm -rf "$work" "$open"' EXIT
mkdir -m 1777 "$TINY_MARKS"
open="$(mktemp -d)"
chmod 755 "$open"
chmod 755 "$work"     # for the marks only, for now

# In place: the tree is open to everybody. The root-only test fails and fails the run.
project "$open/p"
before=$(cd "$open/p/build" && find . -printf '%p %s %T@\n' | sort)
out=$(LF_TEST_USER=nobody bash "$script" "$open/p/build" 2>&1)
status=$?
[ "$status" = 1 ] || fail "in place: status $status, not 1, with a test that needs root: $out"
grep -q "root_only.*Failed" <<< "$out" || fail "in place: the root-only test is not named as failed: $out"
grep -q "any_user.*Passed" <<< "$out" || fail "in place: the test of any user did not pass: $out"
grep -q "the tests of $open/p/build as nobody" <<< "$out" || fail "in place: not said whose tests ran as whom: $out"
[ "$(marks_uids)" = "65534 " ] || fail "in place: the tests ran as uid $(marks_uids), not nobody's"
[ ! -e "$TINY_MARKS/window" ] || fail "in place: the window test ran"
[ "$(cd "$open/p/build" && find . -printf '%p %s %T@\n' | sort)" = "$before" ] ||
    fail "in place: the build folder changed"
rm -f "$TINY_MARKS"/*
out=$(TINY_NO_ROOT_ONLY=1 LF_TEST_USER=nobody bash "$script" "$open/p/build" 2>&1) ||
    fail "in place: status $? with every test passing: $out"
[ "$(marks_uids)" = "65534 " ] || fail "in place, passing: the tests ran as uid $(marks_uids)"

# A tree in a folder only root may enter: a copy is built as that user and tested.
rm -f "$TINY_MARKS"/*
mkdir -m 700 "$work/closed"
project "$work/closed/p"
out=$(TINY_NO_ROOT_ONLY=1 LF_TEST_USER=nobody bash "$script" "$work/closed/p/build" 2>&1) ||
    fail "closed: status $?: $out"
grep -q "building a copy of the sources as nobody" <<< "$out" || fail "closed: no copy was built: $out"
[ "$(marks_uids)" = "65534 " ] || fail "closed: the tests ran as uid $(marks_uids), not nobody's"
[ ! -e "$TINY_MARKS/window" ] || fail "closed: the window test ran"
[ ! -e "$work/closed/p/build/Testing" ] || fail "closed: the tests ran in root's build folder"

# No user can be switched to: skipped with a message, not failed, and nothing runs.
rm -f "$TINY_MARKS"/*
mkdir "$work/bin"
printf '#!/bin/sh\nexit 1\n' > "$work/bin/runuser"
cp "$work/bin/runuser" "$work/bin/setpriv"
chmod +x "$work/bin/"*
out=$(PATH="$work/bin:$PATH" LF_TEST_USER=nobody bash "$script" "$open/p/build" 2>&1) ||
    fail "no switch: status $?: $out"
grep -q "skipped: neither runuser nor setpriv" <<< "$out" || fail "no switch: no message: $out"
[ -z "$(marks_uids)" ] || fail "no switch: tests ran"

[ "$failures" = 0 ] && echo "test-as-user: ok"
exit $((failures > 0))
