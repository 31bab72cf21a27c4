#!/bin/bash
# zof as users of other archivers expect it: one password syntax for every
# command (and a password file), -q and -v for zof d too, "-" for the standard
# streams, --version, -x and -C, the count at the end of zof t, masks that
# select nothing, masks with case, names with '/', and printed text that cannot
# be misread.
# Usage: zof_familiar_test.sh ZOF WORKDIR
set -u
. "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/zof_test_lib.sh" "$@"
mkdir -p tmp
# Temporary copies of stdin and stdout archives go here, to be checked.
export TMPDIR=$work/tmp
# run CODE CMD... as the shared one, but with stdin closed and stderr kept
# apart: $out holds stdout, $err stderr.
run() {
  local expected=$1
  shift
  "$@" >out.txt 2>err.txt </dev/null
  local code=$?
  out=$(cat out.txt)
  err=$(cat err.txt)
  [ "$code" -eq "$expected" ] || fail "$* exited $code, expected $expected: $out $err"
}
# names ARCHIVE: the entry names, one per line, in archive order.
names() {
  "$zof" l -q "$@" 2>&1 | tr '\n' ' '
}
# Here temporary files are the copies in TMPDIR, which are removed after
# each check.
no_temporary_files() {
  local left
  left=$(ls -A tmp)
  [ -z "$left" ] || fail "temporary files left in TMPDIR: $left"
  rm -rf tmp/*
}

mkdir -p tree/sub tree/build tree/src/gen
echo "alpha" >tree/a.txt
echo "ALPHA" >tree/A.TXT
echo "object" >tree/a.o
echo "sub" >tree/sub/b.txt
echo "object" >tree/sub/c.o
echo "built" >tree/build/out.bin
echo "gen" >tree/src/gen/g.c
echo "main" >tree/src/main.c
run 0 "$zof" a -m0 plain.zof tree

# -- One password syntax: -pPASS attached, a bare -p asks (never takes the
#    next argument), --password-file FILE; the same for a, l, t and x.
printf 'secret\r\nsecond line\n' >pw.txt
: >empty.txt
run 0 "$zof" a -m0 --password-file pw.txt enc.zof tree/a.txt
run 0 "$zof" a -m0 -hp --password-file pw.txt henc.zof tree/a.txt
while IFS='|' read -r code command text; do
  # shellcheck disable=SC2086
  run "$code" "$zof" $command
  [[ "$out$err" == *"$text"* ]] || fail "zof $command: '$text' not in: $out $err"
done <<'EOF'
2|a -p secret never.zof tree/a.txt|no terminal to ask for the password
2|l -p secret enc.zof|no terminal to ask for the password
2|t -p secret enc.zof|no terminal to ask for the password
2|x -p secret -o never enc.zof|no terminal to ask for the password
0|t -psecret enc.zof|1 entry tested, 0 errors
0|x -psecret -o by_switch enc.zof|
0|t --password-file pw.txt enc.zof|1 entry tested, 0 errors
0|t --password-file=pw.txt enc.zof|1 entry tested, 0 errors
3|t -psecond enc.zof|CRC failed in the encrypted file
0|l -psecret henc.zof|tree/a.txt
0|l --password-file pw.txt henc.zof|tree/a.txt
6|t --password-file missing.txt enc.zof|missing.txt: cannot read the password file
6|t --password-file empty.txt enc.zof|empty.txt: the first line is empty
2|t enc.zof --password-file|--password-file needs a file name
EOF
[ ! -e secret ] && [ ! -e never.zof ] && [ ! -e never ] || fail "a password was taken for a name"
[ "$(cat by_switch/tree/a.txt)" = alpha ] || fail "-psecret did not extract"
# zof d takes the same switches: the password from a file (a bare -hp for
# encrypted headers), -q prints nothing, -v a line per deleted entry; its
# masks match with case, as those of l, t and x.
run 0 "$zof" a -m0 -hp --password-file pw.txt dhenc.zof tree/a.txt tree/A.TXT tree/sub
run 0 "$zof" d -q -hp --password-file pw.txt dhenc.zof tree/sub
[ -z "$out$err" ] || fail "zof d -q printed: $out $err"
run 0 "$zof" d -v --password-file=pw.txt -hp dhenc.zof tree/A.TXT
[[ $out == *"Deleting tree/A.TXT"* && $out == *"1 entries deleted, 1 left"* ]] ||
  fail "zof d -v: $out"
[ "$(names --password-file pw.txt dhenc.zof)" = "tree/a.txt " ] ||
  fail "zof d left: $(names --password-file pw.txt dhenc.zof)"
run 2 "$zof" d -p dhenc.zof tree/a.txt
[[ $err == *"no terminal to ask for the password"* ]] || fail "zof d -p without a terminal: $err"

# A bare -p asks on the terminal: twice when packing, once when reading.
if script -qec true /dev/null >/dev/null 2>&1; then
  printf 'typed\ntyped\n' | script -qec "'$zof' a -m0 -p asked.zof tree/a.txt" /dev/null >/dev/null
  run 0 "$zof" t -ptyped asked.zof
  printf 'typed\n' | script -qec "'$zof' t -p asked.zof" /dev/null >typed.txt
  grep -q "1 entry tested, 0 errors" typed.txt || fail "bare -p of zof t: $(cat typed.txt)"
  printf 'one\ntwo\n' | script -qec "'$zof' a -m0 -p differ.zof tree/a.txt" /dev/null >/dev/null
  [ ! -e differ.zof ] || fail "passwords that differ made an archive"
else
  echo "skipped: the password prompt cases need script (bsdutils)"
fi

# -- "-": the archive to stdout and from stdin, through pipes.
"$zof" a -m0 - tree | "$zof" x -C piped - >/dev/null || fail "zof a - | zof x - failed"
diff -r tree piped/tree >/dev/null || fail "the piped tree differs"
"$zof" a -m5 -s - tree >stream.zof || fail "zof a -m5 -s - failed"
run 0 "$zof" l stream.zof
[[ $out == *"8 files, 5 folders"* ]] || fail "the stdout archive lists: $out"
"$zof" t - <stream.zof >t.txt || fail "zof t - failed"
[[ $(tail -1 t.txt) == "13 entries tested, 0 errors" ]] || fail "zof t - said: $(tail -1 t.txt)"
[ "$(cat stream.zof | "$zof" l -q - 'tree/sub/*')" = "$(printf 'tree/sub/b.txt\ntree/sub/c.o')" ] ||
  fail "zof l - with a mask"
"$zof" a -m0 --password-file pw.txt - tree/a.txt | "$zof" x --password-file pw.txt -C penc - >/dev/null ||
  fail "an encrypted archive through a pipe"
[ "$(cat penc/tree/a.txt)" = alpha ] || fail "the encrypted piped file differs"
head -c 4096 /dev/zero >module.bin
"$zof" a -m0 --sfx=module.bin - tree/a.txt >sfx.exe || fail "zof a --sfx - failed"
cmp -s -n 4096 module.bin sfx.exe || fail "the module is not in front of the stdout archive"
run 0 "$zof" t sfx.exe
# Asked for on stdin that carries the archive: refused with the way out.
"$zof" t -p - <enc.zof >ask.txt 2>&1
[ $? -eq 2 ] && grep -q "stdin carries the archive" ask.txt || fail "bare -p with stdin: $(cat ask.txt)"
run 2 "$zof" a -v10k - tree
[[ $err == *"volumes (-v) cannot go to stdout"* ]] || fail "volumes to stdout: $err"
echo "not an archive" | "$zof" l - >/dev/null 2>nota.txt
[ $? -ne 0 ] && grep -q "zof: stdin: " nota.txt || fail "not an archive on stdin: $(cat nota.txt)"
no_temporary_files
# Ctrl-C while stdin is copied removes the copy.
mkfifo in.fifo
"$zof" l - <in.fifo >/dev/null 2>&1 &
pid=$!
exec 3>in.fifo
printf 'Zof' >&3
for _ in $(seq 500); do
  [ -n "$(ls -A tmp)" ] && break
  sleep 0.01
done
kill -INT $pid
wait $pid
code=$?
exec 3>&-
[ $code -eq 255 ] || fail "interrupted zof l - exited $code, expected 255"
no_temporary_files

# -- --version, -q and -v.
for command in "--version" "a --version" "d --version" "l --version" "t --version" "x --version"; do
  # shellcheck disable=SC2086
  run 0 "$zof" $command
  [[ $out =~ ^zof\ [0-9]+\.[0-9]+ ]] || fail "zof $command printed: $out"
done
run 0 "$zof" x -q -C quiet plain.zof
[ -z "$out$err" ] || fail "zof x -q printed: $out $err"
run 0 "$zof" t -q plain.zof
[ -z "$out$err" ] || fail "zof t -q printed: $out $err"
run 0 "$zof" x -v -y -C quiet plain.zof
[[ $out == *"13 entries extracted, 0 errors" ]] || fail "zof x -v: $out"
run 0 "$zof" a -m0 -q quiet.zof "$work/tree/a.txt"
[ -z "$out$err" ] || fail "zof a -q printed: $out $err"
run 0 "$zof" a -m0 -v verbose.zof tree/sub
[[ $out == *"Adding tree/sub/b.txt"* && $out == *"2 files, 1 folders"* ]] || fail "zof a -v: $out"
run 0 "$zof" l -v plain.zof tree/a.txt
[[ $out =~ CRC.*Host.*Mode.*Name ]] && [[ $out =~ [0-9A-F]{8}\ +Unix\ +100644\ +tree/a\.txt ]] ||
  fail "zof l -v: $out"
# No progress line unless stderr is a terminal; on one it counts bytes.
head -c 1000000 /dev/urandom >noise.bin
run 0 "$zof" a -m0 progress.zof noise.bin
[ -z "$err" ] || fail "progress without a terminal: $err"
if script -qec true /dev/null >/dev/null 2>&1; then
  script -qec "'$zof' a -m0 progress.zof noise.bin" /dev/null >tty.txt
  grep -aq "%  noise.bin" tty.txt || fail "no progress line on a terminal: $(tr '\r' '\n' <tty.txt)"
fi

# -- -x MASK leaves out files and folders: the whole name or any tail.
while IFS='|' read -r masks expected; do
  read -r -a list <<<"$masks"
  args=()
  for mask in "${list[@]}"; do args+=(-x "$mask"); done
  rm -f excl.zof
  run 0 "$zof" a -m0 "${args[@]}" excl.zof tree
  got=$(names excl.zof)
  [ "$got" = "$expected" ] || fail "-x $masks: '$got', expected '$expected'"
done <<'EOF'
*.o|tree tree/A.TXT tree/a.txt tree/build tree/build/out.bin tree/src tree/src/gen tree/src/gen/g.c tree/src/main.c tree/sub tree/sub/b.txt 
build sub|tree tree/A.TXT tree/a.o tree/a.txt tree/src tree/src/gen tree/src/gen/g.c tree/src/main.c 
src/gen *.TXT|tree tree/a.o tree/a.txt tree/build tree/build/out.bin tree/src tree/src/main.c tree/sub tree/sub/b.txt tree/sub/c.o 
tree/sub/ tree/b*|tree tree/A.TXT tree/a.o tree/a.txt tree/src tree/src/gen tree/src/gen/g.c tree/src/main.c 
gen/g.c ?.txt|tree tree/A.TXT tree/a.o tree/build tree/build/out.bin tree/src tree/src/gen tree/src/main.c tree/sub tree/sub/c.o 
EOF
run 6 "$zof" a -m0 -x '*' none.zof tree
[[ $err == *"nothing to add"* ]] || fail "everything left out: $err"

# -- -C DIR applies to the paths after it; the archive stays where it is named.
mkdir -p other
echo "other" >other/o.txt
run 0 "$zof" a -m0 -C tree cwd.zof a.txt sub -C "$work/other" o.txt -C "$work" tree/build
[ "$(names cwd.zof)" = "a.txt o.txt sub sub/b.txt sub/c.o tree/build tree/build/out.bin " ] ||
  fail "-C names: $(names cwd.zof)"
[ -f cwd.zof ] && [ ! -e tree/cwd.zof ] || fail "the archive went under -C"
# Archive order whatever the order walked: a folder's entries come right
# after it ('\' before every other character), before names that only
# start with its name.
mkdir -p order/x/a
for f in order/w order/x/1 order/x/a/b order/x-y order/x.txt; do echo "$f" >"$f"; done
run 0 "$zof" a -m1 order.zof -C order x-y x.txt w x
[ "$(names order.zof)" = "w x x/1 x/a x/a/b x-y x.txt " ] || fail "archive order: $(names order.zof)"
run 0 "$zof" x -C dest_c cwd.zof o.txt
run 0 "$zof" x -o dest_o cwd.zof o.txt
[ -f dest_c/o.txt ] && [ -f dest_o/o.txt ] || fail "zof x -C / -o did not extract into the folder"

# -- zof t ends with the count; masks that select nothing are named.
run 0 "$zof" t plain.zof
[[ $out == *$'\n'"13 entries tested, 0 errors" ]] || fail "zof t count: $out"
cp plain.zof broken.zof
offset=$(grep -abo "alpha" broken.zof | head -1 | cut -d: -f1)
printf 'X' | dd of=broken.zof bs=1 seek="$offset" conv=notrunc 2>/dev/null
run 3 "$zof" t broken.zof
[[ $out == *"13 entries tested, 1 error" ]] || fail "a damaged entry is not counted: $out"
set -f # the masks are for zof
while IFS='|' read -r code command text; do
  # shellcheck disable=SC2086
  run "$code" "$zof" $command
  [[ "$err" == *"$text"* ]] || fail "zof $command: '$text' not in: $err"
done <<'EOF'
1|l plain.zof nothing*|zof l: nothing*: no entry of the archive matches
1|t plain.zof tree/a.txt tree/none|zof t: tree/none: no entry of the archive matches
1|x -C none plain.zof none.txt|zof x: none.txt: no entry of the archive matches
6|a -m0 some.zof tree/a.txt missing|missing: no such file or folder
EOF
set +f
[[ $(ls none 2>/dev/null) == "" ]] || fail "zof x extracted what no mask selected"
run 0 "$zof" t plain.zof tree/a.txt 'tree/sub'
[[ $out == *"4 entries tested, 0 errors" ]] || fail "masks that all match: $out"

# -- Masks match with case; names are shown with '/'.
while IFS='|' read -r mask expected; do
  got=$(names plain.zof "$mask")
  [ "$got" = "$expected" ] || fail "mask $mask: '$got', expected '$expected'"
done <<'EOF'
*.txt|tree/a.txt tree/sub/b.txt 
*.TXT|tree/A.TXT 
tree/A.TXT|tree/A.TXT 
tree/SUB|zof l: tree/SUB: no entry of the archive matches 
EOF
run 0 "$zof" x -C case plain.zof tree/A.TXT
[ -f case/tree/A.TXT ] && [ ! -e case/tree/a.txt ] || fail "zof x with an upper-case mask"
run 0 "$zof" t plain.zof tree/sub/b.txt
[[ $out == *"Testing tree/sub/b.txt"* ]] || fail "names are not shown with '/': $out"

# -- A backslash that could start an escape is doubled: the text \x1b and
#    the character ESC print differently.
printf 'Literal=\\x1b\nEscape=\033\nPath=C:\\Program Files\\Notes\n' >comment.txt
run 0 "$zof" a -m0 -z comment.txt comment.zof tree/a.txt
run 0 "$zof" l comment.zof
[[ $out == *'Literal=\\x1b'* ]] || fail "the literal text \\x1b: $out"
[[ $out == *'Escape=\x1b'* && $out != *'Escape=\\x1b'* ]] || fail "the character ESC: $out"
[[ $out == *'Path=C:\Program Files\Notes'* ]] || fail "a Windows path lost its backslashes: $out"

if [ $failures -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "all cases passed"
