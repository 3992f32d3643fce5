#!/usr/bin/env bash
# The layering check on small trees made here: each case writes a few sources with the
# includes it names, runs scripts/check-layers on them and compares its findings and status.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
check="$root/scripts/check-layers"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# tree DIR "file:include,include" ... : every file with the quoted includes named.
tree() {
    local dir="$1"; shift
    local entry file incs inc
    for entry in "$@"; do
        file="${entry%%:*}"; incs="${entry#*:}"
        mkdir -p "$dir/$(dirname "$file")"
        : > "$dir/$file"
        IFS=',' read -ra list <<< "$incs"
        for inc in "${list[@]}"; do
            [ -n "$inc" ] && printf '#include "%s"\n' "$inc" >> "$dir/$file"
        done
        printf 'int x_%s;\n' "$(echo "$file" | tr -c 'a-zA-Z0-9\n' '_')" >> "$dir/$file"
    done
}

# expect NAME STATUS "finding|finding" -- FILE:INCLUDES...
expect() {
    local name="$1" want_status="$2" want="$3"; shift 4
    local dir="$work/$name"
    tree "$dir" "$@"
    local out status
    out="$(bash "$check" "$dir" 2>&1)"; status=$?
    local got
    got="$(printf '%s\n' "$out" | grep -v '^check-layers:' | sort)"
    local wanted
    wanted="$(printf '%s' "$want" | tr '|' '\n' | sed '/^$/d' | sort)"
    if [ "$status" != "$want_status" ] || [ "$got" != "$wanted" ]; then
        echo "FAIL $name: status $status (want $want_status)"
        echo "  got:    $(printf '%s' "$got" | tr '\n' '|')"
        echo "  wanted: $(printf '%s' "$wanted" | tr '|' '|')"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

expect clean 0 "" -- \
    "host/host.h:" "host/host.cpp:host.h" \
    "engine/platform/Datei.h:host/host.h" "engine/platform/Datei.cpp:platform/Datei.h" \
    "engine/scene/Tables.cpp:platform/Datei.h,scene/Tables.h" "engine/scene/Tables.h:" \
    "engine/render/Trace.cpp:scene/Tables.h,render/Trace.h" "engine/render/Trace.h:" \
    "engine/app/Frame.cpp:render/Trace.h,scene/Tables.h,platform/Datei.h,host/host.h"

expect sources-include-each-other 1 "pair: engine/app/Loop <-> engine/app/Start" -- \
    "engine/app/Loop.h:" "engine/app/Loop.cpp:app/Loop.h,app/Start.h" \
    "engine/app/Start.h:" "engine/app/Start.cpp:app/Start.h,app/Loop.h"

expect headers-include-each-other 1 "pair: engine/render/a <-> engine/render/b" -- \
    "engine/render/a.h:render/b.h" "engine/render/b.h:render/a.h"

expect third-header-breaks-the-pair 0 "" -- \
    "engine/app/State.h:" "engine/app/Loop.h:" "engine/app/Loop.cpp:app/Loop.h,app/State.h,app/Start.h" \
    "engine/app/Start.h:" "engine/app/Start.cpp:app/Start.h,app/State.h"

expect render-reaches-app 1 "layering: engine/render/Trace.cpp includes engine/app/Frame.h" -- \
    "engine/app/Frame.h:" "engine/render/Trace.cpp:app/Frame.h"

expect scene-reaches-render-and-app 1 \
    "layering: engine/scene/Tex.cpp includes engine/render/Proc.h|layering: engine/scene/Tex.cpp includes engine/app/Pools.h" -- \
    "engine/render/Proc.h:" "engine/app/Pools.h:" "engine/scene/Tex.cpp:render/Proc.h,app/Pools.h"

expect platform-reaches-scene 1 "layering: engine/platform/Datei.h includes engine/scene/Tables.h" -- \
    "engine/scene/Tables.h:" "engine/platform/Datei.h:scene/Tables.h"

expect host-reaches-programs 1 \
    "layering: host/host.cpp includes engine/platform/Datei.h|layering: host/host.cpp includes browser/model/Db.h" -- \
    "engine/platform/Datei.h:" "browser/model/Db.h:" "host/host.cpp:platform/Datei.h,model/Db.h"

expect relative-includes-resolve 1 "pair: host/headless/fake <-> host/host" -- \
    "host/host.h:" "host/host.cpp:host.h,headless/fake.h" "host/headless/fake.h:../host.h"

expect own-header-and-system-headers 0 "" -- \
    "engine/scene/Tables.h:cstdint,SDL.h" "engine/scene/Tables.cpp:scene/Tables.h,scene/./Tables.h"

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
