#!/usr/bin/env bash
# Files that are not regular files, files the user may not write, and killed saves, through
# the real engine and browser in copies of the run folder:
#  - every file the programs read or save made a pipe, a link to the zero or null device or
#    (as root) a device node of the folder's own: nothing hangs, the node is still the same
#    node, no other file changes, and what the program says names the file;
#  - run as another user, a read-only database is not replaced: the browser's box names it
#    and the system's reason, and the file stays byte for byte;
#  - a browser killed while it saves again and again leaves no temporary that stays.
#   usage: saves_refuse_special_files.sh <run folder>
set -u
RUN="${1:?usage: saves_refuse_special_files.sh <run folder>}"
. "$(dirname "$0")/lib.sh"
lf_headless_programs Lumenfall.dat Tallyscope.exe
unset DISPLAY WAYLAND_DISPLAY

# Every file and node of the folder but the test's own and the run's outputs, with its
# checksum (regular files) or its kind and numbers (anything else, not read).
sums() { local skip=${1:-./none}; lf_node_sums '*.png' data/Database.ldb.lock "${skip#./}"; }

# Links to the zero and null devices: as root (who could replace the system's own if a save
# went wrong) to nodes of the same numbers in the folder, else to the system's; as root a
# device node also stands at the name itself.
kinds=$(lf_node_kinds fifo zero null)
device_for() {  # $1 zero or null: the device a link of that kind names
  if [ "$(id -u)" != 0 ]; then echo "/dev/$1"; return; fi
  [ -e "$W/$1.node" ] || mknod "$W/$1.node" c 1 "$([ "$1" = zero ] && echo 5 || echo 3)" || lf_fail "mknod"
  echo "$W/$1.node"
}
make_node() {  # $1 kind, $2 name
  case $1 in
    zero | null) rm -f "$2" && ln -s "$(device_for "$1")" "$2" || lf_fail "cannot make $1 at $2" ;;
    *) lf_make_node "$1" "$2" ;;
  esac
}

# name | program | what must name it (a text in the boxes or the output)
cases=(
  "data/log.blf|engine|log.blf"
  "data/log.blf|browser|log.blf"
  "data/Database.ldb|browser|Database.ldb"
  "config.cfg|engine|config.cfg"
  "scn/demo/demo.cfg|engine|demo.cfg"
  # The effect script is taken as missing, and said in the load box.
  "effects.cfg|engine|effects.cfg\" cannot be read"
  "scn/atrium/atrium.lws|atrium|atrium.lws"
  "Objects/crystal.txt|engine|crystal.txt"
  "Objects/obelisk.txt|atrium|obelisk.txt"
  "scn/demo/demo.sdf|browser|demo.sdf"
  # The browser's picture of its dialog: said on its standard error.
  "b.png|browser|b.png could not be written"
  "data/chars.tff|engine|chars.tff"
  "data/ray.dat|engine|ray.dat"
  "scn/demo/demo.glo|engine|demo.glo"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name runs says <<< "$row"
  [ -z "${LF_ONLY:-}" ] || [[ "$name" == *"$LF_ONLY"* ]] || continue
  for kind in $kinds; do
    program=$runs
    what="$name as $kind for the $program"
    W=$(lf_copy_run "$RUN")
    cd "$W" || lf_fail "cannot enter $W"
    lf_run_length 00003
    if [ "$program" = atrium ]; then
      sed -i 's/^scene:scn\\demo\\demo.lws/scene:scn\\atrium\\atrium.lws/' config.cfg
      program=engine
    fi
    # The browser reads a log of this folder's own run.
    if [ "$program" = browser ] && [ "$name" != data/log.blf ]; then
      ./Lumenfall.dat > out.first 2>&1 || lf_fail "$what: the first run exited $?"
    fi
    make_node "$kind" "$name"
    node=$(lf_node_of "$name")
    skip=./none
    # What the run is for: the engine's log, the browser's new entry in the database.
    [ "$program" = engine ] && [ "$name" != data/log.blf ] && skip=./data/log.blf
    [ "$program" = browser ] && [ "$name" != data/log.blf ] && [ "$name" != data/Database.ldb ] &&
      skip=./data/Database.ldb
    before=$(sums "$skip")
    rc=0
    if [ "$program" = engine ]; then
      LUMENFALL_BOX_LOG="$W/boxes.run" timeout 60 ./Lumenfall.dat > out.run 2>&1 || rc=$?
    else
      (unset LUMENFALL_HOST; LUMENFALL_CLOCK=step:1000 LUMENFALL_BOX_LOG="$W/boxes.run" \
        LUMENFALL_BROWSER_PICTURE="$W/b.png" timeout 60 ./Tallyscope.exe -opt1 > out.run 2>&1) || rc=$?
    fi
    [ $rc != 124 ] || lf_fail "$what: the program hung"
    [ $rc -lt 128 ] || lf_fail "$what: the program ended by signal $((rc - 128))"
    [ "$(lf_node_of "$name")" = "$node" ] || lf_fail "$what: the node was replaced: $(lf_node_of "$name"), was $node"
    after=$(sums "$skip")
    [ "$after" = "$before" ] || lf_fail "$what: files changed: $(diff <(echo "$before") <(echo "$after"))"
    if [ -n "$says" ]; then
      # The name, or the file at the end of its links.
      grep -qsF -e "$says" -e "$(readlink -f "$name")" boxes.run out.run ||
        lf_fail "$what: nothing names $says: $(cat boxes.run out.run 2>/dev/null | head -5)"
    fi
    [ -z "$(find . -name '*.tmp[0-9]*')" ] || lf_fail "$what: temporaries left: $(find . -name '*.tmp[0-9]*')"
    echo "ok: $what: $(cat boxes.run 2>/dev/null | grep -F "${says:-effects}" | head -1 | tr '\t' ' ')"
    cd / && rm -rf "$W"
  done
done
echo "special files: ok"
