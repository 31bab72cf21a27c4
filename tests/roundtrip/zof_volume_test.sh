#!/bin/bash
# Volume sets made by "zof a -vSIZE": every volume but the last has exactly
# the size asked for, with both naming schemes and with encrypted headers
# (-hp), and the sets extract, test and list (with the right password; the
# wrong one is a CRC error). An interrupt or a volume that cannot be written
# leaves an older set as it was and no temporary file.
# Usage: zof_volume_test.sh ZOF WORKDIR
set -u
. "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/zof_test_lib.sh" "$@"
# exact_sizes SIZE FILE...: every file but the last has SIZE bytes.
exact_sizes() {
  local size=$1
  shift
  [ $# -ge 3 ] || fail "only $# volumes: $*"
  while [ $# -gt 1 ]; do
    [ "$(stat -c %s "$1")" -eq "$size" ] || fail "$1 has $(stat -c %s "$1") bytes, not $size"
    shift
  done
  [ "$(stat -c %s "$1")" -le "$size" ] || fail "the last volume $1 is larger than $size"
}
same_tree() {
  diff -r tree "$1/tree" >/dev/null || fail "$1 differs from the packed tree"
}

mkdir -p tree/sub
head -c 70000 /dev/urandom >tree/noise.bin
seq 1 20000 >tree/sub/numbers.txt
echo "hello" >tree/hello.txt
: >tree/empty

# -- Plain sets, both naming schemes, stored and compressed.
run 0 "$zof" a -m0 -v10000 plain.zof tree
exact_sizes 10000 $(ls -v plain.part*.zof)
run 0 "$zof" x -o plain plain.part1.zof
same_tree plain
run 0 "$zof" a -m3 -s -v7k --old-volume-names old.zof tree
exact_sizes 7168 old.zof old.z[0-9][0-9]
run 0 "$zof" t old.zof
[[ $out == *"Extracting from old.z00"* ]] || fail "zof t did not follow the set: $out"

# -- Encrypted headers: the set reads with the password only.
run 0 "$zof" a -m3 -v9000 -hpsecret hp.zof tree
exact_sizes 9000 $(ls -v hp.part*.zof)
grep -q "numbers" hp.part*.zof && fail "a name stands in the clear"
run 0 "$zof" x -psecret -o hp hp.part1.zof
same_tree hp
run 0 "$zof" t -psecret hp.part1.zof
[[ $out == *"Extracting from hp.part2.zof"* ]] || fail "zof t did not follow the set: $out"
run 0 "$zof" l -psecret hp.part1.zof
[[ $out == *numbers.txt* ]] || fail "zof l does not list the set: $out"
run 3 "$zof" t -pwrong hp.part1.zof
[[ $out == *"CRC failed in the encrypted file"* ]] || fail "no wrong-password message: $out"
run 3 "$zof" x -pwrong -o hp_wrong hp.part1.zof
[ -z "$(find hp_wrong -type f 2>/dev/null)" ] || fail "files extracted with the wrong password"
no_temporary_files

# -- An interrupt while the set is written leaves the files of an older set
# under its names as they were and no temporary file, even after several
# volumes were written.
cp plain.part2.zof int.part2.zof
cp plain.part3.zof int.part3.zof
mkdir noise
for n in $(seq 10 40); do head -c 2000000 /dev/urandom >noise/$n.bin; done
"$zof" a -m5 -mt1 -v1m int.zof noise >/dev/null 2>&1 &
pid=$!
for _ in $(seq 3000); do
  [ "$(find . -name '*.zoftmp' | wc -l)" -ge 3 ] && break
  sleep 0.01
done
[ "$(find . -name '*.zoftmp' | wc -l)" -ge 3 ] || fail "fewer than 3 volumes before the interrupt"
kill -INT $pid
wait $pid
code=$?
[ $code -eq 255 ] || fail "interrupted zof a exited $code, expected 255"
cmp -s int.part2.zof plain.part2.zof || fail "the older int.part2.zof changed"
cmp -s int.part3.zof plain.part3.zof || fail "the older int.part3.zof changed"
[ ! -e int.part1.zof ] && [ ! -e int.part4.zof ] || fail "a volume of the interrupted set was left"
no_temporary_files
rm -rf noise

# -- A volume whose name holds another file: nothing of the new set is left.
echo "not an archive" >stop.part3.zof
run 9 "$zof" a -m0 -v10000 stop.zof tree
[[ $out == *"stop.part3.zof: exists and is not an archive"* ]] || fail "no reason given: $out"
[ ! -e stop.part1.zof ] || fail "a volume of a failed set was left"
[ "$(cat stop.part3.zof)" = "not an archive" ] || fail "stop.part3.zof was changed"
no_temporary_files

if [ $failures -eq 0 ]; then
  echo "all cases passed"
else
  exit 1
fi
