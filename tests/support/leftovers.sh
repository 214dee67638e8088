#!/bin/sh
# leftovers.sh <build tree>
#
# Run by ctest after every other test of the run (a fixture's cleanup): a
# test leaves nothing behind, so no process started by the tests of this
# run may still run, and no sandbox folder of theirs may remain.
#
# Each test process marks its environment with VANTOREL_TEST_TREE=<build
# tree> and VANTOREL_TEST_RUN=<the ctest run> (tests/support/test_main.cpp,
# tests/support/ctest-run.sh) and every program it starts inherits the
# marks, daemons started on its behalf (a bus, what a bus activates)
# included; its sandbox folder holds files "tree" and "ctest-run" naming both.
# Other build trees, and other ctest runs of this one (a `ctest -R` beside
# a full run), carry other marks and are not looked at.
#
# What is found is listed, then ended (processes, by id) or removed
# (folders), so that one faulty run does not spoil the next; the check
# fails.

tree=${1:?build tree}
run=$(sh "$(dirname "$0")/ctest-run.sh")

marked() {
  # /proc/<pid>/environ is the environment the process started with; a
  # zombie shows none.
  grep -lzxF "VANTOREL_TEST_TREE=$tree" /proc/[0-9]*/environ 2>/dev/null |
    xargs -r grep -lzxF "VANTOREL_TEST_RUN=$run" 2>/dev/null |
    sed -n 's|^/proc/\([0-9]*\)/environ$|\1|p' | grep -vx "$$"
}

# The last tests' programs are killed as their test process ends
# (PR_SET_PDEATHSIG) and reaped by whoever adopts them: a moment's grace.
pids=$(marked)
tries=0
while [ -n "$pids" ] && [ "$tries" -lt 25 ]; do
  sleep 0.2
  tries=$((tries + 1))
  pids=$(marked)
done

failed=0
if [ -n "$pids" ]; then
  failed=1
  echo "Processes started by the tests are still running:"
  for pid in $pids; do
    ps -o pid=,ppid=,etime=,args= -p "$pid"
  done
  for pid in $pids; do
    kill -KILL "$pid" 2>/dev/null
  done
fi

for folder in "${TMPDIR:-/tmp}"/vantorel-test-*; do
  [ -f "$folder/tree" ] || continue
  [ "$(cat "$folder/tree" 2>/dev/null)" = "$tree" ] || continue
  [ "$(cat "$folder/ctest-run" 2>/dev/null)" = "$run" ] || continue
  if [ -z "$listed" ]; then
    echo "Test folders left behind:"
    listed=1
  fi
  failed=1
  echo "  $folder"
  rm -rf "$folder"
done

if [ "$failed" -eq 0 ]; then
  echo "No process and no test folder left behind."
fi
exit "$failed"
