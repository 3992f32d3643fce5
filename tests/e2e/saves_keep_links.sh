#!/usr/bin/env bash
# Files the programs save that are symbolic links, headless, in copies of the run folder:
# the database (a chain of a relative and an absolute link), the results log, a screenshot
# and the scene's side files stay links, their targets get the new content (the same
# bytes a run without links writes), and nothing is left beside the links.
#   usage: saves_keep_links.sh <run folder>
set -u
RUN="${1:?usage: saves_keep_links.sh <run folder>}"
. "$(dirname "$0")/lib.sh"
lf_headless_programs Lumenfall.dat Tallyscope.exe
STORE=$(lf_tmpdir)

# $1 must be a link that reads $2, and the file at its end must equal $3 byte for byte.
same_link() {
  [ -L "$1" ] || lf_fail "$1 is no longer a link"
  [ "$(readlink "$1")" = "$2" ] || lf_fail "$1 now points to $(readlink "$1"), not $2"
  cmp -s "$1" "$3" || lf_fail "the target of $1 does not hold the new content"
}
# The folder of a link holds nothing but what it held before.
no_leftovers() {
  local extra
  extra=$(ls -A "$1" | grep -i -e '\.tmp' -e '\.lock$' -e '\.bak' || true)
  [ -z "$extra" ] || lf_fail "left in $1: $extra"
}

# ---- the database and the results log: a benchmark run, then the browser with -opt1 ----
# The same in a plain copy: the bytes the linked files must end with.
plain=$(lf_copy_run "$RUN")
linked=$(lf_copy_run "$RUN")
for w in "$plain" "$linked"; do
  (cd "$w" && lf_run_length 00003)
done
mkdir -p "$STORE/db" "$linked/links"
mv "$linked/data/Database.ldb" "$STORE/db/Database.ldb"
ln -s "$STORE/db/Database.ldb" "$linked/links/db"
ln -s ../links/db "$linked/data/Database.ldb"
printf 'an older log\r\n' > "$STORE/log.blf"
ln -s "$STORE/log.blf" "$linked/data/log.blf"
for w in "$plain" "$linked"; do
  (cd "$w" && ./Lumenfall.dat > out.engine 2>&1) || lf_fail "the engine exited $? in $w"
  (cd "$w" && unset LUMENFALL_HOST && LUMENFALL_CLOCK=step:1000 LUMENFALL_BOX_LOG="$w/boxes.browser" \
    LUMENFALL_BROWSER_PICTURE="$w/b.png" ./Tallyscope.exe -opt1 > out.browser 2>&1) ||
    lf_fail "the browser exited $? in $w"
done
[ -f "$plain/data/log.blf" ] || lf_fail "the plain run wrote no log"
[ "$(od -An -tu4 -j20 -N4 "$plain/data/Database.ldb" | tr -d ' ')" = \
  $(($(od -An -tu4 -j20 -N4 "$RUN/data/Database.ldb" | tr -d ' ') + 1)) ] || lf_fail "the plain run added no entry"
same_link "$linked/data/log.blf" "$STORE/log.blf" "$plain/data/log.blf"
same_link "$linked/data/Database.ldb" ../links/db "$plain/data/Database.ldb"
same_link "$linked/links/db" "$STORE/db/Database.ldb" "$plain/data/Database.ldb"
no_leftovers "$linked/data"
no_leftovers "$linked/links"

# ---- screenshots ----
plain=$(lf_copy_run "$RUN")
linked=$(lf_copy_run "$RUN")
for w in "$plain" "$linked"; do
  (cd "$w" && lf_run_length 00002 && sed -i 's/animationsave=0/animationsave=1/' config.cfg)
done
mkdir -p "$linked/shots"
printf 'old picture' > "$STORE/shot.bmp"
ln -s "$STORE/shot.bmp" "$linked/shots/pic00000.bmp"
for w in "$plain" "$linked"; do
  (cd "$w" && ./Lumenfall.dat > out.engine 2>&1) || lf_fail "the screenshot run exited $? in $w"
done
[ -f "$plain/shots/pic00000.bmp" ] || lf_fail "the plain run saved no screenshot"
cmp -s "$STORE/shot.bmp" "$plain/shots/pic00000.bmp" || lf_fail "the linked screenshot's target was not written"
[ -L "$linked/shots/pic00000.bmp" ] || lf_fail "the screenshot is no longer a link"
no_leftovers "$linked/shots"

# ---- side files: the editor changes them ----
SIDES="tex tet tx1 tx2 ty1 ty2 gen glo bum bup bxy pho phm dii dim shg pht dft bmn mir add ani rad rd1 rd2 rd3 ltex lglo lmir uvt"
KEYS="0x66 0x6B 0x63 0x4D 0x69 0x52 0x21 0x21 0x26 0x70 0x50 0xC0 0xC0 0xBA 0xBA 0xDE 0xBB 0xBB 0xBF 0xBD 0xDB 0x4B 0x30 0x48 0x20"
script=""
frame=40
for k in $KEYS; do
  script+="$frame:$k,"
  frame=$((frame + 6))
done
script+="$((frame + 2)):ESC"
plain=$(lf_copy_run "$RUN")
linked=$(lf_copy_run "$RUN")
for w in "$plain" "$linked"; do
  sed -i 's/^editor=0/editor=1/; s/^demoeffects=1/demoeffects=0/' "$w/config.cfg"
  sed -i 's/^framestep=[0-9]/framestep=0/; s/^startframe=[0-9]*/startframe=00100/' "$w/scn/demo/demo.cfg"
done
mkdir -p "$STORE/sides"
for e in $SIDES; do
  mv "$linked/scn/demo/demo.$e" "$STORE/sides/demo.$e"
  ln -s "$STORE/sides/demo.$e" "$linked/scn/demo/demo.$e"
done
for w in "$plain" "$linked"; do
  (cd "$w" && LUMENFALL_KEYS="$script" ./Lumenfall.dat > out.engine 2>&1) || lf_fail "the editor run exited $? in $w"
done
changed=0
for e in $SIDES; do
  cmp -s "$RUN/scn/demo/demo.$e" "$plain/scn/demo/demo.$e" || changed=$((changed + 1))
  same_link "$linked/scn/demo/demo.$e" "$STORE/sides/demo.$e" "$plain/scn/demo/demo.$e"
done
[ "$changed" -gt 5 ] || lf_fail "the editor changed only $changed side files"
no_leftovers "$linked/scn/demo"
echo "ok"
