#!/bin/sh
# ctest-run.sh
#
# Prints the mark of the ctest run this script belongs to: the id and start
# time (ids are reused, the pair is not) of the nearest ctest process among
# its ancestors, "<id>.<start>"; "none" outside any ctest run. Each test
# process takes its mark from here (tests/support/test_main.cpp), and so
# does the run's last check (leftovers.sh): two runs of one build tree at
# once tell their programs apart.

pid=$$
while [ "$pid" -gt 1 ] 2>/dev/null; do
  stat=$(cat "/proc/$pid/stat" 2>/dev/null) || break
  # The name stands in parentheses and may itself hold spaces or ")".
  name=${stat#*\(}
  name=${name%)*}
  # shellcheck disable=SC2086 # the fields after the name, split
  set -- ${stat##*) }
  # $2 is the parent's id, ${20} the start time.
  if [ "$name" = ctest ]; then
    echo "$pid.${20}"
    exit 0
  fi
  pid=$2
done
echo none
