#!/bin/sh
# exit_status_test.sh <program built with bench_main.cpp>
#
# A benchmark program ends with status 0 only when every case it ran
# measured: a case that reported an error, or a filter no case matched,
# gives 1, so `make bench` cannot pass with nothing measured.

program=${1:?program}
failed=0

# check <filter> <status> <text the output holds>
check() {
  out=$("$program" --benchmark_filter="$1" --benchmark_min_time=0.01 2>&1)
  status=$?
  if [ "$status" -ne "$2" ]; then
    printf 'filter %s: status %s, not %s\n%s\n' "$1" "$status" "$2" "$out"
    failed=1
  fi
  case $out in
    *"$3"*) ;;
    *)
      printf 'filter %s: no "%s" in\n%s\n' "$1" "$3" "$out"
      failed=1
      ;;
  esac
}

check '^Measures$' 0 'Measures'
check '^ReportsAnError$' 1 '1 run(s) reported an error'
check '.' 1 '1 run(s) reported an error'
check '^NoSuchCase$' 1 'Failed to match'
exit $failed
