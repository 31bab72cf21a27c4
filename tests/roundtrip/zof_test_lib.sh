# The start of zof's shell tests, sourced by them with their arguments ZOF
# WORKDIR: zof names the program, WORKDIR is made afresh and becomes the
# current folder. Then the helpers: failures counts what fail reported; run
# CODE CMD... runs a command, keeps its output in $out and checks its exit
# code; no_temporary_files fails on any file an archive was written under
# before being renamed into place.
zof=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
run() {
  local expected=$1
  shift
  out=$("$@" 2>&1)
  local code=$?
  [ "$code" -eq "$expected" ] || fail "$* exited $code, expected $expected: $out"
}
no_temporary_files() {
  local left
  left=$(find . -name '*.zoftmp')
  [ -z "$left" ] || fail "temporary files left: $left"
}
