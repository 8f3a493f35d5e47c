#!/usr/bin/env bash
# Runs each fuzz program for a bounded time, one after another or all at once.
#   run_fuzzers.sh BUILD_DIR SECONDS_EACH [parallel] [names...]
# Each program starts from its checked-in seed corpus (tests/fuzz/corpus/<name>) and its
# regression inputs; the inputs it finds go to BUILD_DIR/fuzz-corpus/<name>, so the checked-in
# corpus is never changed. A crash, leak, sanitizer report or timeout leaves its input in
# BUILD_DIR/fuzz-artifacts/ and makes the script fail. The last lines of each log (executions,
# coverage) are printed at the end.
set -uo pipefail

build=${1:?build directory}
seconds=${2:?seconds per fuzzer}
mode=${3:-serial}
shift $(( $# >= 3 ? 3 : $# ))
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(readers settings dictionary grammar document options help)

here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$build/fuzz-artifacts" "$build/fuzz-logs"

run_one() {
  local name=$1
  local work="$build/fuzz-corpus/$name"
  mkdir -p "$work"
  local dirs=("$work" "$here/corpus/$name")
  [ -d "$here/regress/$name" ] && dirs+=("$here/regress/$name")
  # Larger inputs for the programs that read whole files; a unit that runs for 10 s is a hang.
  local max_len=4096
  case $name in dictionary|document|editor) max_len=16384 ;; esac
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$build/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=$max_len \
    -seed=1 -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$name-" "${dirs[@]}" \
    >"$build/fuzz-logs/$name.log" 2>&1
}

status=0
if [ "$mode" = parallel ]; then
  pids=()
  for n in "${names[@]}"; do run_one "$n" & pids+=($!); done
  for i in "${!pids[@]}"; do wait "${pids[$i]}" || { echo "fuzzer ${names[$i]} failed"; status=1; }; done
else
  for n in "${names[@]}"; do run_one "$n" || { echo "fuzzer $n failed"; status=1; }; done
fi

for n in "${names[@]}"; do
  log="$build/fuzz-logs/$n.log"
  echo "== $n: $(grep -E '^#[0-9]+' "$log" | tail -1)"
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log" | tr '\n' ' '
  echo
  if grep -qE 'ERROR: |SUMMARY: ' "$log"; then grep -E 'ERROR: |SUMMARY: |Test unit written' "$log"; fi
done
exit $status
