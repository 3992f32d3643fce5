#!/usr/bin/env bash
# The engine, headless, in a temporary copy of the run folder, with its texture pool
# data/ray.dat cut or lengthened by 1 to 20 bytes, or with a damaged pool, chunk or picture
# header: the one "INFO" box names the pool and how many of the scene's pictures load, the
# run goes on and writes its log, and no other file of the run folder changes.
set -u
RUN="${1:?usage: engine_damaged_pool.sh <run folder>}"
. "$(dirname "$0")/lib.sh"
lf_headless_copy "$RUN" 00010
export LUMENFALL_CLOCK=step:100000
cp data/ray.dat "$T/whole.dat"
size=$(stat -c %s "$T/whole.dat")
run() {  # pool file, box log: the run must end normally with its log
  cp "$1" data/ray.dat
  rm -f data/log.blf "$2"
  LUMENFALL_BOX_LOG="$2" ./Lumenfall.dat >"$T/engine.out" 2>&1 || lf_fail "$1: the engine exited $?"
  grep -q $'^FramesRendered=10\r$' data/log.blf 2>/dev/null || lf_fail "$1: the run wrote no log of its 10 frames"
  cmp -s "$1" data/ray.dat || lf_fail "$1: the pool was changed"
}

# The whole pool: nothing said about it. Its state after this run is what every later run
# must leave.
run "$T/whole.dat" "$T/boxes-whole.log"
grep -q 'ray\.dat' "$T/boxes-whole.log" 2>/dev/null && lf_fail "the whole pool was reported: $(cat "$T/boxes-whole.log")"
lf_folder_sums data/ray.dat >"$T/before.sums"
count=$(od -An -tu2 -j6 -N2 "$T/whole.dat" | tr -d ' ')
[ "$count" -gt 1 ] || lf_fail "the pool holds $count pictures"

patch() {  # file, offset, printf bytes
  printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
damage='picture pool "data\\ray.dat" is damaged (cut, lengthened or changed)'
cases=()
for n in $(seq 1 20); do
  head -c $((size - n)) "$T/whole.dat" >"$T/cut$n.dat"
  { cat "$T/whole.dat"; head -c "$n" /dev/zero; } >"$T/long$n.dat"
  cases+=("cut$n.dat|$damage: \\([0-9]*\\) of the \\1 pictures the scene uses do not load (the first is [0-9]*): they are not shown")
  cases+=("long$n.dat|$damage: \\([0-9]*\\) of the \\1 pictures the scene uses do not load (the first is [0-9]*): they are not shown")
done
cp "$T/whole.dat" "$T/magic.dat"
patch "$T/magic.dat" 2 'X'
cases+=("magic.dat|picture pool \"data\\\\ray.dat\" is not a picture pool: its pictures are not shown")
cp "$T/whole.dat" "$T/count.dat"
c=$((count + 1))
patch "$T/count.dat" 6 "$(printf '\\x%02x\\x%02x' $((c & 255)) $((c >> 8)))"
cases+=("count.dat|$damage: \\([0-9]*\\) of the \\1 pictures the scene uses do not load (the first is [0-9]*): they are not shown")
# The first chunk's length a byte longer: the walk misses every later entry.
cp "$T/whole.dat" "$T/chunk.dat"
len=$(od -An -tu4 -j8 -N4 "$T/whole.dat" | tr -d ' ')
l=$((len + 1))
patch "$T/chunk.dat" 8 "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((l & 255)) $((l >> 8 & 255)) $((l >> 16 & 255)) $((l >> 24)))"
cases+=("chunk.dat|$damage: [0-9]* of the [0-9]* pictures the scene uses do not load (the first is [0-9]*): they are not shown")
# The first picture's own header: depth 17. The pool itself is whole.
cp "$T/whole.dat" "$T/picture.dat"
patch "$T/picture.dat" 18 '\x11'
cases+=("picture.dat|picture pool \"data\\\\ray.dat\": 1 of the [0-9]* pictures the scene uses do not load (the first is 0): they are not shown")

for c in "${cases[@]}"; do
  file=${c%%|*}
  text=${c#*|}
  cmp -s "$T/whole.dat" "$T/$file" && lf_fail "$file: not damaged"
  run "$T/$file" "$T/boxes-$file.log"
  [ "$(grep -c '' "$T/boxes-$file.log" 2>/dev/null)" = 1 ] || lf_fail "$file: not one box: $(cat "$T/boxes-$file.log" 2>/dev/null)"
  grep -q "^INFO	Loading scene \"scn\\\\demo\\\\demo.lws\":\\\\n$text	1\$" "$T/boxes-$file.log" ||
    lf_fail "$file: no '$text' in the box: $(cat "$T/boxes-$file.log")"
  lf_folder_sums data/ray.dat | cmp -s - "$T/before.sums" ||
    lf_fail "$file: the run folder changed: $(lf_folder_sums data/ray.dat | diff - "$T/before.sums" | head -5)"
done
echo "engine damaged pool: ok"
