#!/bin/sh
# leftovers_test.sh
#
# The leftovers check (leftovers.sh) acts on its own ctest run only: a
# program and a sandbox of another run of the same build tree (a `ctest -R`
# beside a full run) are left as they are, while this run's are ended,
# removed and reported. A build tree of its own name and a TMPDIR of its
# own keep the suite's real programs and sandboxes out of it.

here=$(dirname "$0")
scratch=$(mktemp -d)
export TMPDIR="$scratch"
tree="$scratch/build"
run=$(sh "$here/ctest-run.sh")
other="1.1"  # a run that is not this one
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
# Gone, or a zombie its parent (this script) has not reaped yet.
ended() {
  [ ! -e "/proc/$1/stat" ] || [ "$(sed 's/.*) \(.\).*/\1/' "/proc/$1/stat")" = Z ]
}

# A program of each run, and a sandbox of each.
env VANTOREL_TEST_TREE="$tree" VANTOREL_TEST_RUN="$other" sleep 60 &
theirs=$!
env VANTOREL_TEST_TREE="$tree" VANTOREL_TEST_RUN="$run" sleep 60 &
ours=$!
for who in theirs ours; do
  mkdir "$scratch/vantorel-test-$who"
  echo "$tree" >"$scratch/vantorel-test-$who/tree"
done
echo "$other" >"$scratch/vantorel-test-theirs/ctest-run"
echo "$run" >"$scratch/vantorel-test-ours/ctest-run"
# Both programs carry their marks once env has become sleep.
for pid in "$theirs" "$ours"; do
  tries=0
  until grep -qzxF "VANTOREL_TEST_TREE=$tree" "/proc/$pid/environ" 2>/dev/null ||
    [ "$tries" -ge 50 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
done

output=$(sh "$here/leftovers.sh" "$tree")
status=$?
echo "$output"

[ "$status" -ne 0 ] || fail "the check passed with this run's program and sandbox left"
ended "$theirs" && fail "the other run's program was ended"
[ -d "$scratch/vantorel-test-theirs" ] || fail "the other run's sandbox was removed"
ended "$ours" || fail "this run's program was not ended"
[ ! -d "$scratch/vantorel-test-ours" ] || fail "this run's sandbox was left"
case $output in
  *"sleep 60"*"vantorel-test-ours"*) ;;
  *) fail "this run's program and sandbox were not listed" ;;
esac
case $output in
  *"vantorel-test-theirs"*) fail "the other run's sandbox was listed" ;;
esac

kill "$theirs" "$ours" 2>/dev/null
wait 2>/dev/null
rm -rf "$scratch"
exit "$failed"
