#!/bin/bash
# zof with the file system as users have it: what "zof a" refuses and never
# destroys, interrupts of "zof a" and "zof x", links, modes, special files,
# names that are not UTF-8, and control characters in what zof prints.
# Usage: zof_safety_test.sh ZOF WORKDIR
set -u
. "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/zof_test_lib.sh" "$@"

echo "notes" >notes.txt

# -- zof a refuses what is not an archive and destroys nothing.
echo "my thesis" >thesis.txt
run 9 "$zof" a thesis.txt notes.txt
[ "$(cat thesis.txt)" = "my thesis" ] || fail "thesis.txt was changed"
[[ $out == *"exists and is not an archive"* ]] || fail "no reason given: $out"
run 9 "$zof" a /dev/null notes.txt
[ -c /dev/null ] || fail "/dev/null is no longer a device"
mkdir folder
run 9 "$zof" a folder notes.txt
run 0 "$zof" a old.zof notes.txt
cp old.zof old.copy
echo "more" >more.txt
run 0 "$zof" a old.zof more.txt # an archive is added to
run 0 "$zof" l old.zof
[[ $out == *more.txt* && $out == *notes.txt* ]] || fail "old.zof was not added to: $out"
no_temporary_files

# -- An interrupted zof a leaves the old archive and no temporary file.
cp old.copy old.zof
head -c 48000000 /dev/urandom >noise.bin
"$zof" a -m5 old.zof noise.bin >/dev/null 2>&1 &
pid=$!
for _ in $(seq 500); do
  [ -n "$(find . -name '*.zoftmp')" ] && break
  sleep 0.01
done
kill -INT $pid
wait $pid
code=$?
[ $code -eq 255 ] || fail "interrupted zof a exited $code, expected 255"
cmp -s old.zof old.copy || fail "the old archive changed"
no_temporary_files
rm -f noise.bin

# -- An interrupted zof x deletes the file it was writing.
seq 1 100000 >numbers.txt
run 0 "$zof" a --ppm big.zof numbers.txt
rm -rf cut
"$zof" x -o cut big.zof >/dev/null 2>&1 &
pid=$!
for _ in $(seq 500); do
  [ -e cut/numbers.txt ] && break
  sleep 0.01
done
kill -TERM $pid
wait $pid
code=$?
[ $code -eq 255 ] || fail "interrupted zof x exited $code, expected 255"
[ ! -e cut/numbers.txt ] || fail "the cut file was left behind"
rm -f numbers.txt big.zof

# -- Links are stored as links, modes kept; special files are left out.
mkdir -p tree/sub
echo "secret" >tree/private
chmod 600 tree/private
printf '#!/bin/sh\n' >tree/run
chmod 755 tree/run
echo "suid" >tree/suid
chmod 4755 tree/suid
ln -s private tree/link
ln -s / tree/root
ln -s loop tree/loop
ln -s ../.. tree/sub/up
mkfifo tree/fifo
out=$(timeout 20 "$zof" a meta.zof tree 2>&1)
code=$?
[ $code -eq 1 ] || fail "zof a over a FIFO exited $code, expected 1: $out"
[[ $out == *"a FIFO is not stored"* ]] || fail "no warning about the FIFO: $out"
run 0 "$zof" x -o meta meta.zof
[ "$(stat -c %a meta/tree/private)" = 600 ] || fail "private is $(stat -c %a meta/tree/private)"
[ "$(stat -c %a meta/tree/run)" = 755 ] || fail "run is $(stat -c %a meta/tree/run)"
[ "$(stat -c %a meta/tree/suid)" = 755 ] || fail "set-user-ID restored without --keep-setid"
for l in link:private root:/ loop:loop sub/up:../..; do
  target=$(readlink "meta/tree/${l%%:*}")
  [ "$target" = "${l#*:}" ] || fail "link ${l%%:*} -> '$target', expected ${l#*:}"
done
[ ! -e meta/tree/fifo ] || fail "the FIFO was stored"
run 0 "$zof" x -y --keep-setid -o meta meta.zof
[ "$(stat -c %a meta/tree/suid)" = 4755 ] || fail "--keep-setid gave $(stat -c %a meta/tree/suid)"

# -- Extraction replaces a link at an entry's path instead of writing through it.
echo "untouched" >victim
mkdir -p over/tree
ln -s "$work/victim" over/tree/private
run 0 "$zof" x -y -o over meta.zof
[ "$(cat victim)" = "untouched" ] || fail "extraction wrote through a link"
[ -f over/tree/private ] && [ ! -L over/tree/private ] || fail "the link was not replaced"

# -- Names that are not UTF-8 come back byte for byte; control characters
#    in names and comments are escaped in everything zof prints.
mkdir names
odd=$(printf 'names/odd\xff\xfe.txt')
echo "odd" >"$odd"
bell=$(printf 'names/bell\a\033[2J.txt')
echo "bell" >"$bell"
printf 'Title=\033]0;owned\a\r\nText=fine\n' >comment.txt
run 0 "$zof" a -z comment.txt names.zof names
run 0 "$zof" x -o back names.zof
[ "$(cat "back/$odd")" = "odd" ] || fail "the name that is not UTF-8 did not come back"
[ "$(cat "back/$bell")" = "bell" ] || fail "the name with control characters did not come back"
for command in "l names.zof" "t names.zof" "x -y -o back names.zof"; do
  # shellcheck disable=SC2086
  printed=$("$zof" $command 2>&1)
  if printf '%s' "$printed" | LC_ALL=C grep -q $'[\a\033\r]'; then
    fail "zof $command printed raw control characters"
  fi
done
printed=$("$zof" l names.zof 2>&1)
[[ $printed == *'odd\xff\xfe.txt'* ]] || fail "the odd bytes are not shown escaped: $printed"
[[ $printed == *'bell\x07\x1b[2J.txt'* ]] || fail "control characters are not shown escaped"
[[ $printed == *'Title=\x1b]0;owned\x07'* ]] || fail "the comment is not escaped: $printed"

# -- Names the archive cannot hold are refused with an error naming them, not
#    cut or split at a '\'; the rest is stored and the exit code is 6.
long=$(printf 'x%.0s' $(seq 240))
long=$long/$long/$long/$long/$long
refused_cases=(
  "$long/file|too long to store"
  'back\slash.txt|refused/back\slash.txt: the name holds a'
  'folder\with\slashes/inner.txt|refused/folder\with\slashes: the name holds a'
)
for c in "${refused_cases[@]}"; do
  IFS='|' read -r bad text <<<"$c"
  rm -rf refused refused.zof
  mkdir -p "refused/$(dirname "$bad")"
  echo "bad" >"refused/$bad"
  echo "kept" >refused/kept.txt
  run 6 "$zof" a refused.zof refused
  [[ $out == *"$text"* ]] || fail "$bad: no error '$text': $out"
  listed=$("$zof" l -q refused.zof)
  [[ $listed == *refused/kept.txt* ]] || fail "$bad: the other file was not stored: $listed"
  [[ $listed != *file* && $listed != *slash* ]] || fail "$bad was stored: $listed"
done
rm -rf refused

# -- An unreadable folder is reported (as a user that permissions apply to).
mkdir -p locked/inner
echo "x" >locked/inner/f
chmod 000 locked/inner
chmod 777 "$work"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
if "${as_user[@]}" true 2>/dev/null; then
  chmod 755 locked
  run 6 "${as_user[@]}" "$zof" a locked.zof locked
  [[ $out == *"cannot read the folder"* ]] || fail "no error for the unreadable folder: $out"
else
  echo "skipped: the unreadable-folder case needs setpriv when run as root"
fi
chmod 755 locked/inner

if [ $failures -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "all cases passed"
