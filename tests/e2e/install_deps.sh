#!/usr/bin/env bash
# What each make target installs: `make run` only what building and running need, `make test`
# also the tests' tools, the fuzzing compiler only with `make fuzz`. The package tools are
# stand-ins here that report nothing installed and record what would be installed.
set -euo pipefail
src="${LF_SOURCE_DIR:?}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir -p "$work/bin"
cat > "$work/bin/dpkg-query" << 'SH'
#!/bin/sh
exit 1
SH
cat > "$work/bin/apt-get" << SH
#!/bin/sh
echo "\$*" >> "$work/apt.log"
SH
cat > "$work/bin/sudo" << 'SH'
#!/bin/sh
exec "$@"
SH
chmod +x "$work/bin/"*
installed() {   # installed GROUP... -> the packages apt-get was asked for, one a line
    rm -f "$work/apt.log"
    PATH="$work/bin:$PATH" bash "$src/scripts/install-deps" "$@" > /dev/null
    grep -E '(^| )install ' "$work/apt.log" | tr ' ' '\n' | grep -v '^-' | grep -v '^install$' | sort -u
}
has() { grep -qx "$2" <<< "$1" || fail "$3: $2 is not installed"; }
hasnt() { ! grep -qx "$2" <<< "$1" || fail "$3: $2 is installed"; }

run="$(installed run)"
for p in cmake g++ libsdl2-dev libsdl2-ttf-dev libfluidsynth-dev libcdio-dev libimgui-dev; do has "$run" "$p" run; done
for p in libgtest-dev xvfb xdotool clang libfuzzer-14-dev; do hasnt "$run" "$p" run; done
[ "$(installed)" = "$run" ] || fail "no group is not the run group"

tst="$(installed test)"
for p in cmake libsdl2-dev libgtest-dev libgmock-dev xvfb xauth imagemagick xdotool; do has "$tst" "$p" test; done
for p in clang libfuzzer-14-dev; do hasnt "$tst" "$p" test; done

fuzz="$(installed fuzz)"
for p in cmake clang libfuzzer-14-dev; do has "$fuzz" "$p" fuzz; done
hasnt "$fuzz" xdotool fuzz

ci="$(installed test fuzz)"
for p in libgtest-dev xvfb clang libfuzzer-14-dev; do has "$ci" "$p" "test fuzz"; done
PATH="$work/bin:$PATH" bash "$src/scripts/install-deps" nonsense > /dev/null 2>&1 && fail "an unknown group is taken"

# The targets call their group: make -n lists the commands without running them.
cd "$src"
mrun="$(make -n run 2> /dev/null)"
mtest="$(make -n test 2> /dev/null)"
mfuzz="$(make -n fuzz 2> /dev/null)"
grep -q 'install-deps run$' <<< "$mrun" || fail "make run does not install the run group"
grep -q 'install-deps test' <<< "$mrun" && fail "make run installs the test group"
grep -q 'install-deps test$' <<< "$mtest" || fail "make test does not install the test group"
grep -q 'install-deps fuzz' <<< "$mtest" && fail "make test installs the fuzzing compiler"
grep -q 'install-deps fuzz$' <<< "$mfuzz" || fail "make fuzz does not install the fuzzing compiler"
grep -q 'install-deps test fuzz' "$src/.ci/run" || fail "CI does not install the test and fuzz groups"
echo "install groups as they should be"
