#!/bin/bash
# zof a onto an existing archive and zof d, through zof x / t / l: adding,
# replacing, deleting in plain, solid and encrypted archives, installers,
# refusals that leave the archive as it was, and an interrupted update.
# Usage: zof_update_test.sh ZOF WORKDIR
set -u
. "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/zof_test_lib.sh" "$@"
# same_tree ARCHIVE DIR [PASSWORD]: the archive extracts to exactly DIR's files.
same_tree() {
  rm -rf out
  run 0 "$zof" x ${3:+-p"$3"} -o out "$1"
  diff -r "$2" out >/dev/null || fail "$1 does not extract to $2: $(diff -r "$2" out)"
}
leftovers() {
  local left
  left=$(find . -name '*.zoftmp' -o -name '*.zofspool')
  [ -z "$left" ] || fail "temporary files left: $left"
}

mkdir -p src/docs src/more
for i in 1 2 3; do seq 1 $((i * 500)) >"src/docs/n$i.txt"; done
echo "readme" >src/readme.txt
echo "extra" >src/more/extra.txt
mkdir -p want/src/docs
cp src/docs/* want/src/docs/
cp src/readme.txt want/src/

# -- Adding and replacing, archive by archive: plain, solid, -p, -hp. Each
#    case packs src/docs and src/readme.txt, changes readme, adds it and
#    src/more, and checks the whole tree; then deletes src/docs.
cases=(
  "plain||"
  "solid|-s|"
  "encrypted|-psecret|secret"
  "headers|-hpsecret|secret"
  "solid-encrypted|-s -psecret|secret"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name switches password <<<"$c"
  archive=$name.zof
  echo "readme" >src/readme.txt
  # shellcheck disable=SC2086
  run 0 "$zof" a $switches "$archive" src/docs src/readme.txt
  echo "readme, second edition" >src/readme.txt
  cp "$archive" before.zof
  if [ -n "$password" ]; then
    # Without the password, or with a wrong one, nothing is written.
    run 2 "$zof" a "$archive" src/readme.txt
    [[ $out == *"password"* ]] || fail "$name: no word of the password: $out"
    cmp -s "$archive" before.zof || fail "$name: changed without its password"
    case $switches in
      *-hp*) run 3 "$zof" a -hpwrong "$archive" src/readme.txt ;;
      *) run 3 "$zof" a -pwrong "$archive" src/readme.txt ;;
    esac
    cmp -s "$archive" before.zof || fail "$name: changed under a wrong password"
  fi
  case $switches in
    *-hp*) run 0 "$zof" a -hp"$password" "$archive" src/readme.txt src/more ;;
    *-p*) run 0 "$zof" a -p"$password" "$archive" src/readme.txt src/more ;;
    *) run 0 "$zof" a "$archive" src/readme.txt src/more ;;
  esac
  rm -rf want/src/more && cp -r src/more want/src/ && cp src/readme.txt want/src/
  same_tree "$archive" want "$password"
  run 0 "$zof" l ${password:+-p"$password"} "$archive"
  [[ $out == *"5 files, 2 folders"* ]] || fail "$name: not 5 files in 2 folders: $out"
  run 0 "$zof" d ${password:+-p"$password"} "$archive" src/docs
  [[ $out == *"4 entries deleted, 3 left"* ]] || fail "$name: $out"
  run 0 "$zof" t ${password:+-p"$password"} "$archive"
  run 0 "$zof" l ${password:+-p"$password"} "$archive"
  [[ $out != *n1.txt* && $out == *"2 files, 1 folders"* ]] || fail "$name: docs still there: $out"
  rm -rf want/src/more
  leftovers
done

# -- Entries are copied as they are: deleting an entry and adding it again
#    gives the same bytes.
run 0 "$zof" a -m3 order.zof src/docs
echo "last" >zz_last.txt
run 0 "$zof" a order.zof zz_last.txt
cp order.zof after.zof
run 0 "$zof" d order.zof zz_last.txt
run 0 "$zof" a order.zof zz_last.txt
cmp -s order.zof after.zof || fail "delete and add again gave other bytes"

# -- zof d: a mask that selects nothing changes nothing; deleting everything
#    leaves an empty archive that lists.
run 0 "$zof" a -z /dev/null masks.zof src/docs src/readme.txt
cp masks.zof before.zof
run 2 "$zof" d masks.zof src/readme.txt nothing-here
[[ $out == *"nothing-here: no entry of masks.zof matches"* ]] || fail "no word of the mask: $out"
cmp -s masks.zof before.zof || fail "masks.zof changed although a mask matched nothing"
run 0 "$zof" d masks.zof '*.txt'
run 0 "$zof" l masks.zof
[[ $out == *"0 files, 1 folders"* ]] || fail "*.txt did not delete every file: $out"
run 0 "$zof" d masks.zof src
run 0 "$zof" l masks.zof
[[ $out == *"0 files, 0 folders"* ]] || fail "the archive is not empty: $out"
run 6 "$zof" d missing.zof x
run 2 "$zof" d src/readme.txt x
leftovers

# -- Installers stay installers: the module in front is kept.
head -c 4000 /dev/zero | tr '\0' 'M' >module.bin
run 0 "$zof" a --sfx=module.bin setup.exe src/readme.txt
run 0 "$zof" a setup.exe src/more
cmp -s -n 4000 setup.exe module.bin || fail "the installer lost its module"
run 0 "$zof" l setup.exe
[[ $out == *"2 files, 1 folders"* ]] || fail "setup.exe: $out"

# -- Volume sets are refused.
run 0 "$zof" a -m0 -v20k vol.zof src/docs
cp vol.part1.zof before.zof
run 2 "$zof" a vol.part1.zof src/readme.txt
[[ $out == *"volume"* ]] || fail "no word of the volume: $out"
run 2 "$zof" d vol.part1.zof src/docs
cmp -s vol.part1.zof before.zof || fail "the volume changed"

# -- An interrupted update leaves the old archive; a solid one leaves no
#    spool of decoded data either.
head -c 8000000 /dev/urandom >noise.bin
head -c 8000000 /dev/urandom >noise2.bin
for switches in "" "-s"; do
  rm -f big.zof
  # shellcheck disable=SC2086
  run 0 "$zof" a -m1 $switches big.zof noise.bin
  cp big.zof before.zof
  # shellcheck disable=SC2086
  "$zof" a -m5 $switches big.zof src/readme.txt noise2.bin >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 500); do
    [ -n "$(find . -name '*.zoftmp')" ] && break
    sleep 0.01
  done
  sleep 0.2
  kill -INT $pid
  wait $pid
  code=$?
  [ $code -eq 255 ] || fail "interrupted update ($switches) exited $code, expected 255"
  cmp -s big.zof before.zof || fail "the old archive changed ($switches)"
  leftovers
done
rm -f noise.bin noise2.bin big.zof before.zof

if [ $failures -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "all cases passed"
