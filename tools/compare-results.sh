#!/usr/bin/env bash
# Whether a change of the code changed what the program writes: the program of the working tree
# and the program of a baseline revision translate the same documents with the same options, each
# from a fresh copy of the bundled data, and everything they leave is compared byte for byte: the
# plain result file, the result on standard output, an HTML result appended to twice, the screen
# output (standard error), the exit status, and every file of the data folder afterwards (the
# user dictionary that -m2 and -m3 register words in, the indexes built).
#
#   tools/compare-results.sh [REVISION]      (default: main)
#
# Documents: the samples; GPL-3, Apache-2.0 and the C library's NEWS repeated to about 100,000
# words; GPL-3 as one paragraph of 1 MiB and its words one a line. Options: none, -f5p6x3, -m2 and
# -m3. Chains: the bundled one (user), and the large one (largeuser) when dict/large.dic is there
# (make large-dict). For the screens of the line editor see tools/compare-screens.py, which takes the two
# programs this script leaves in build/compare. Ends with status 1 when anything differs.
set -euo pipefail
cd "$(dirname "$0")/.."
# The program writes the screen and a result on standard output in the locale's code: both
# programs run in the C locale, so whatever the caller's locale the bytes are the program's own.
export LC_ALL=C LANG=C
revision=${1:-main}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
out=build/compare
mkdir -p "$out"

echo "== building the working tree (Release) in build/release"
# A build's output goes to a log, shown when the build fails.
quietly() { "$@" >"$out/build.log" 2>&1 || { tail -n 30 "$out/build.log"; exit 2; }; }
quietly cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
quietly cmake --build build/release -j "$jobs" --target leximo
cp build/release/leximo "$out/leximo-new"

# The baseline is built as the benchmarks build theirs (bench/common.sh), into build/compare.
# Its compiler output goes to build/compare/build.log.
CHAIN=user BASELINE=$revision BASELINE_BUILD=$out/baseline JOBS=$jobs
# shellcheck source=bench/common.sh
source bench/common.sh
bin=$(cd "$out" && pwd)
build_baseline 2>"$out/build.log"
[ -n "$baseline_program" ] || exit 2

work=$(mktemp -d "${TMPDIR:-/tmp}/leximo-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT
gpl=$work/gpl-100k.txt
for _ in $(seq 18); do cat /usr/share/common-licenses/GPL-3; done >"$gpl"
apache=$work/apache-100k.txt
for _ in $(seq 64); do cat /usr/share/common-licenses/Apache-2.0; done >"$apache"
news=$work/news-100k.txt
{ zcat /usr/share/doc/libc6/NEWS.gz | iconv -f UTF-8 -t ASCII//TRANSLIT; } >"$work/news.txt" 2>/dev/null || : >"$work/news.txt"
for _ in 1 2 3; do cat "$work/news.txt"; done >"$work/news-3.txt"
head -c 750000 "$work/news-3.txt" >"$news"
# Long units: GPL-3 as one paragraph without a line break, and its words one a line.
paragraph=$work/paragraph.txt
for _ in $(seq 30); do cat /usr/share/common-licenses/GPL-3; done | tr '\n' ' ' >"$work/paragraph.whole"
head -c 1048576 "$work/paragraph.whole" | sed 's/[^ ]*$//' >"$paragraph"
lines=$work/lines.txt
tr -s ' \t\n' '\n\n\n' <"$gpl" | grep -v '^$' >"$lines"
documents=(samples/fable.txt samples/prose.txt samples/technical.txt "$gpl" "$apache" "$news" "$paragraph" "$lines")
chains=(user)
[ -s dict/large.dic ] && [ -s dict/largebase.dic ] && chains+=(largeuser)

# One run of `program` in $work/run, which is the same path for both programs, so that the paths
# the start-up lines show are the same too.
run_one() {
  local program=$1 document=$2 option=$3 chain=$4
  rm -rf "$work/run"
  mkdir -p "$work/run/bin" "$work/run/cwd"
  cp dict/leximo.cfg dict/user.dic dict/user.syn dict/tech.dic dict/tech.syn dict/basic.dic dict/basic.syn \
    build/release/leximo.hlp build/release/basic.grm "$work/run/bin/"
  if [ "$chain" = largeuser ]; then
    cp dict/largeuser.* dict/largebase.* dict/large.dic dict/large.syn "$work/run/bin/"
  fi
  cp "$program" "$work/run/bin/leximo"
  (
    cd "$work/run/cwd"
    set +e
    ../bin/leximo "$chain" "$document" out.txt -q $option </dev/null >stdout.txt 2>stderr.txt
    echo $? >status.txt
    ../bin/leximo "$chain" "$document" - -q $option </dev/null >result-on-stdout.txt 2>>stderr.txt
    ../bin/leximo "$chain" "$document" out.html -q $option </dev/null >>stdout.txt 2>>stderr.txt
    ../bin/leximo "$chain" "$document" out.html $option </dev/null >>stdout.txt 2>>stderr.txt
  )
  rm -f "$work/run/bin/leximo"
}

failed=0
for chain in "${chains[@]}"; do
for document in "${documents[@]}"; do
  document=$(realpath "$document")
  for option in "" -f5p6x3 -m2 -m3; do
    run_one "$out/leximo-new" "$document" "$option" "$chain"
    rm -rf "$work/new" && mv "$work/run" "$work/new"
    run_one "$baseline_program" "$document" "$option" "$chain"
    rm -rf "$work/base" && mv "$work/run" "$work/base"
    label="$chain $(basename "$document") ${option:-(defaults)}"
    # An index ends with the fingerprint of its text, whose modification time differs between the
    # two runs' copies: the indexes are compared without it.
    find "$work/new" "$work/base" -name '*.inx' -size +24c -exec truncate -s -24 {} +
    if diff -r "$work/new" "$work/base" >"$work/diff.txt"; then
      echo "   same: $label ($(cat "$work/new/cwd/out.txt" | wc -c) bytes of result)"
    else
      echo "   DIFFERENT: $label"
      head -n 10 "$work/diff.txt" | cut -c1-160 | sed 's/^/      /'
      failed=1
    fi
  done
done
done
if [ "$failed" != 0 ]; then
  echo "== the working tree's program writes something else than $revision's"
  exit 1
fi
echo "== every result, screen, status and data file is byte for byte $revision's"
