#!/usr/bin/env bash
# Several result browsers on one database at once, headless, in a copy of the run folder:
# N browsers started together with -opt1 leave N new entries (or each one whose entry was
# not saved said so in a box), and a browser removing duplicates while another adds the run
# leaves the removal made and the run added. Each round is compared byte for byte with the
# same browsers run one after the other.
#   usage: browser_shared_database.sh <run folder>
set -u
RUN="${1:?usage: browser_shared_database.sh <run folder>}"
. "$(dirname "$0")/lib.sh"
[ -x "$RUN/Tallyscope.exe" ] || lf_fail "no Tallyscope.exe in $RUN"
W=$(lf_copy_run "$RUN")
cd "$W" || lf_fail "cannot enter $W"
unset DISPLAY WAYLAND_DISPLAY LUMENFALL_HOST LUMENFALL_BOX_ANSWERS LUMENFALL_BROWSER_COMMANDS
# A stepped clock: every browser makes the same record of the run.
export LUMENFALL_CLOCK=step:1000
ROUNDS=${LF_ROUNDS:-20}
DB=data/Database.ldb
[ -f "$DB" ] || lf_fail "no $DB in the run folder"

# A results log of four frames; frame times given as $1 to tell two runs apart.
write_log() { lf_four_frame_log "$1" > data/log.blf; }
entries() { od -An -tu4 -j20 -N4 "$1" | tr -d ' '; }
# The folder's files but the database and its lock: what no browser may touch.
others() { find . -type f ! -path "./$DB" ! -path "./$DB.lock" ! -name 'boxes.*' ! -name 'out.*' \
             ! -name '*.png' ! -name 'base.ldb' ! -name 'dups.ldb' ! -name 'expect*.ldb' -print0 | sort -z | xargs -0 md5sum; }
# Starts one browser in the background: $1 its name, then its options; the environment
# given before the call applies.
start() {
  local name=$1
  shift
  LUMENFALL_BOX_LOG="$W/boxes.$name" LUMENFALL_BROWSER_PICTURE="$W/$name.png" \
    ./Tallyscope.exe "$@" > "out.$name" 2>&1 &
  PIDS+=($!)
}
wait_all() {
  local p
  for p in "${PIDS[@]}"; do
    lf_wait_exit "$p" 60 || lf_fail "a browser ended with $? ($(cat out.* | tail -5))"
  done
  PIDS=()
}
# Nothing left beside the database but the lock file.
no_leftovers() {
  local extra
  extra=$(cd data && ls -A | grep -v -x -e Database.ldb -e Database.ldb.lock -e log.blf -e chars.tff \
    -e gfx.dat -e menu.dat -e ray.dat)
  [ -z "$extra" ] || lf_fail "$1: left in data: $extra"
}

write_log 30
cp "$DB" base.ldb
before=$(others)
n0=$(entries base.ldb)
PIDS=()

# ---- N browsers with -opt1 at once ----
for n in 2 4; do
  # The same browsers one after the other: the database every round must end with.
  cp base.ldb "$DB"
  for ((i = 0; i < n; i++)); do
    rm -f boxes.*
    start "seq$i" -opt1
    wait_all
  done
  cp "$DB" "expect$n.ldb"
  [ "$(entries "expect$n.ldb")" = $((n0 + n)) ] || lf_fail "$n browsers in a row: $(entries "expect$n.ldb") entries"
  for ((r = 1; r <= ROUNDS; r++)); do
    cp base.ldb "$DB"
    rm -f boxes.* out.*
    for ((i = 0; i < n; i++)); do start "b$i" -opt1; done
    wait_all
    got=$(entries "$DB")
    # A browser whose entry did not get into the file must have said so.
    said=$(cat boxes.* 2>/dev/null | grep -c "^Tallyscope	Couldn't write: " || true)
    [ "$got" = $((n0 + n - said)) ] ||
      lf_fail "$n at once, round $r: $got entries of $((n0 + n)), $said told: $(cat boxes.* 2>/dev/null)"
    [ "$said" = 0 ] || lf_fail "$n at once, round $r: $said saves refused: $(cat boxes.*)"
    cmp -s "$DB" "expect$n.ldb" || lf_fail "$n at once, round $r: the database differs from $n runs in a row"
    no_leftovers "$n at once, round $r"
  done
done

# ---- one removes duplicates while another adds the run ----
# A database with one entry twice: run 25 added twice ("Yes" to the equal entry).
write_log 25
cp base.ldb "$DB"
start d0 -opt1
wait_all
start d1 -opt1
wait_all
cp "$DB" dups.ldb
[ "$(entries dups.ldb)" = $((n0 + 2)) ] || lf_fail "no duplicate made"
write_log 30
# In a row: the removal, then the run.
cp dups.ldb "$DB"
LUMENFALL_BROWSER_COMMANDS="1053,1" start rem
wait_all
grep -q "^Tallyscope	1 Entry(s) removed !" boxes.rem || lf_fail "no removal in a row: $(cat boxes.rem)"
start add -opt1
wait_all
cp "$DB" expect_rem.ldb
[ "$(entries expect_rem.ldb)" = $((n0 + 2)) ] || lf_fail "removal and run in a row: $(entries expect_rem.ldb) entries"
for ((r = 1; r <= ROUNDS; r++)); do
  cp dups.ldb "$DB"
  rm -f boxes.* out.*
  LUMENFALL_BROWSER_COMMANDS="1053,1" start rem
  start add -opt1
  wait_all
  grep -q "^Tallyscope	1 Entry(s) removed !" boxes.rem || lf_fail "round $r: no removal: $(cat boxes.rem)"
  ! grep -qs "Couldn't write" boxes.rem boxes.add || lf_fail "round $r: a save was refused: $(cat boxes.*)"
  cmp -s "$DB" expect_rem.ldb ||
    lf_fail "round $r: $(entries "$DB") entries of $(entries expect_rem.ldb): the removal or the run was lost"
  no_leftovers "removal and run, round $r"
done

# Nothing else in the folder changed.
cp base.ldb "$DB"
[ "$(others)" = "$before" ] || lf_fail "files beside the database changed"
echo "ok"
