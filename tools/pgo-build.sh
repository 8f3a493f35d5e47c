#!/usr/bin/env bash
# Builds the program of a Release build directory with profile-guided optimisation. An instrumented
# build beside it (BUILD-pgo) translates the repository's own texts (the samples and the judged
# texts of docs/quality, each repeated so that the run-long memories serve as they do through a long
# document) on the bundled chain and, when it is built, the large one; the program in BUILD is then
# compiled with the profile of those runs. The profile is made again only when the instrumented
# program has changed. The output is the same as without the profile; only the code is laid out
# and inlined by where the time goes.
#
#   tools/pgo-build.sh BUILD [CMAKE_ARGS...] [-- TARGETS...]   (default target: leximo)
# Variables: JOBS (compile jobs).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:?usage: tools/pgo-build.sh BUILD [CMAKE_ARGS...] [-- TARGETS...]}
shift
args=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do args+=("$1"); shift; done
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(leximo)
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
gen=$build-pgo
mkdir -p "$gen"
data=$(cd "$gen" && pwd)/profile

cmake -S . -B "$gen" -DCMAKE_BUILD_TYPE=Release -DLEXIMO_TESTS=OFF -DLEXIMO_PGO_USE= \
  -DLEXIMO_PGO_GENERATE="$data" >/dev/null
# The build runs the program it builds (to index the help files): what those runs count goes elsewhere.
rm -rf "$gen/build-runs"
GCOV_PREFIX="$(cd "$gen" && pwd)/build-runs" cmake --build "$gen" -j "$jobs" --target leximo
stamp=$(sha1sum "$gen/leximo" | cut -c1-16)
if [ "$(cat "$data/stamp" 2>/dev/null || true)" != "$stamp" ]; then
  echo "== the profile of the instrumented program ($gen)"
  rm -rf "$data"
  mkdir -p "$data"
  corpus=$(mktemp -d)
  trap 'rm -rf "$corpus"' EXIT
  mkdir "$corpus/texts" "$corpus/run"
  for text in samples/*.txt docs/quality/*-*.txt; do
    for _ in $(seq 20); do cat "$text"; echo; done >"$corpus/texts/$(basename "$text")"
  done
  program=$(cd "$gen" && pwd)/leximo
  chains=(user)
  [ -s "$gen/large.dic" ] && chains+=(largeuser)
  for chain in "${chains[@]}"; do
    for text in "$corpus"/texts/*.txt; do
      # What the runs print is of no interest; a run that fails leaves a smaller profile.
      (cd "$corpus/run" && timeout 120 "$program" "$chain" "$text" result.txt -q </dev/null >/dev/null 2>&1) || true
      rm -f "$corpus/run/result.txt"
    done
  done
  echo "$stamp" >"$data/stamp"
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DLEXIMO_PGO_GENERATE= -DLEXIMO_PGO_USE="$data" \
  -DLEXIMO_PGO_STAMP="$stamp" "${args[@]}" >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]}"
