#!/bin/bash
# Archives and entries over 4 GiB: a sparse 5 GiB file with a few marked
# bytes around the 4 GiB line is packed stored into one archive and into a
# set whose first volume is over 4 GiB (a part across the line), and packed
# compressed; each is listed with its full size, tested, and extracted with
# the marks in place. Needs about 25 GB of free disk; skipped (exit 77) with
# less. Every large file is removed at the end.
# Usage: zof_large_test.sh ZOF WORKDIR
set -u
. "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/zof_test_lib.sh" "$@"
trap 'cd / && rm -rf "$work"' EXIT
free_kib=$(df -Pk . | awk 'NR == 2 { print $4 }')
if [ "$free_kib" -lt $((25 * 1024 * 1024)) ]; then
  echo "skipped: $((free_kib / 1024 / 1024)) GB free in $work, the test needs about 25 GB"
  exit 77
fi

size=$((5 * 1024 * 1024 * 1024))
marks="0 4294967295 4294967296 4294967297 4295032831 $((size - 1))"
mkdir in
truncate -s $size in/big.bin
for at in $marks; do
  printf 'Z' | dd of=in/big.bin bs=1 seek="$at" conv=notrunc status=none
done
echo "after the large entry" >in/tail.txt

# extracted NAME: the extracted big.bin has the size and the marks.
extracted() {
  local got
  got=$(stat -c %s out/in/big.bin 2>/dev/null || echo missing)
  [ "$got" = "$size" ] || fail "$1: big.bin has $got bytes, not $size"
  for at in $marks $((4294967296 - 2)) 12345; do
    local want=5a
    case " $marks " in *" $at "*) ;; *) want=00 ;; esac
    got=$(dd if=out/in/big.bin bs=1 skip="$at" count=1 status=none | od -An -tx1 | tr -d ' ')
    [ "$got" = "$want" ] || fail "$1: byte $at is $got, not $want"
  done
  cmp -s in/tail.txt out/in/tail.txt || fail "$1: tail.txt differs"
  rm -rf out
}
listed() {
  [[ $out == *" $size "* && $out == *tail.txt* ]] || fail "$1: not listed with its full size: $out"
}

# -- Stored, one archive over 4 GiB: tail.txt's header lies beyond 4 GiB.
run 0 "$zof" a -m0 -q one.zof in
run 0 "$zof" l one.zof
listed one
run 0 "$zof" t one.zof
run 0 "$zof" x -q -o out one.zof
extracted one
rm -f one.zof

# -- Stored, a set whose first volume is 4100 MiB: its part of big.bin
# crosses 4 GiB and needs the high size fields.
run 0 "$zof" a -m0 -q -v4100m set.zof in
[ "$(stat -c %s set.part1.zof)" -eq $((4100 * 1024 * 1024)) ] ||
  fail "set.part1.zof has $(stat -c %s set.part1.zof) bytes"
[ -e set.part2.zof ] && [ ! -e set.part3.zof ] || fail "not a set of two volumes"
run 0 "$zof" l set.part1.zof
listed set
run 0 "$zof" x -q -o out set.part1.zof
extracted set
rm -f set.part*.zof

# -- Compressed: an entry over 4 GiB in a small archive.
run 0 "$zof" a -m1 -q packed.zof in
run 0 "$zof" l packed.zof
listed packed
run 0 "$zof" x -q -o out packed.zof
extracted packed

if [ $failures -eq 0 ]; then
  echo "all cases passed"
else
  exit 1
fi
