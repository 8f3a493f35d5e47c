#!/usr/bin/env bash
# Whole-document translation against hunspell: a generated English text of 100,000 words is
# translated by LEXIMO against a generated chain of three dictionaries (200,000 records, a rule
# file of 75 suffix and prefix rules and 19 translation change rules), results to a file, quietly;
# in the same run `hunspell -d en_US -s` stems the same tokens. Prints the words per second of
# both, their ratio and their private memory, then profiles LEXIMO with perf and prints the share
# of its time in look-up, rules and output, and the routines that cost most.
#
#   bench/compare.sh            (or: make bench-compare)
#   REPEAT=9 DATA=/tmp/x bench/compare.sh
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${BUILD:-build/bench}
PROFILE_BUILD=${PROFILE_BUILD:-build/bench-profile}
DATA=${DATA:-${TMPDIR:-/tmp}/leximo-compare}
REPEAT=${REPEAT:-5}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# hunspell and its American English dictionary, installed only when missing.
if ! command -v hunspell >/dev/null 2>&1 || [ ! -e /usr/share/hunspell/en_US.dic ]; then
  echo "== installing hunspell and hunspell-en-us"
  if [ "$(id -u)" = 0 ]; then apt_get=(apt-get); else apt_get=(sudo apt-get); fi
  DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" install -y -qq hunspell hunspell-en-us >/dev/null ||
    { "${apt_get[@]}" update -qq && DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" install -y -qq hunspell hunspell-en-us >/dev/null; }
fi

echo "== building (Release) in $BUILD"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DLEXIMO_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target leximo document_bench >/dev/null

echo "== generating the data in $DATA"
rm -rf "$DATA"
"$BUILD/document_bench" generate "$DATA"

echo "== timing (best of $REPEAT runs each)"
"$BUILD/document_bench" run "$BUILD/leximo" "$DATA" "$REPEAT"

if ! command -v perf >/dev/null 2>&1 || ! perf record -o /dev/null -- true >/dev/null 2>&1; then
  echo "== perf is not available here: no profile"
  exit 0
fi

# The profile needs call chains: the same Release build with frame pointers.
echo "== profiling (perf, Release with frame pointers, in $PROFILE_BUILD)"
cmake -S . -B "$PROFILE_BUILD" -DCMAKE_BUILD_TYPE=Release -DLEXIMO_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="-fno-omit-frame-pointer" >/dev/null
cmake --build "$PROFILE_BUILD" -j "$JOBS" --target leximo >/dev/null
rm -f "$DATA/profile-result.txt"
perf record -q -F 4999 -g -o "$DATA/perf.data" -- \
  "$PROFILE_BUILD/leximo" "$DATA/user" "$DATA/doc.txt" "$DATA/profile-result.txt" -q \
  </dev/null >/dev/null 2>"$DATA/perf-record.log"
perf report -i "$DATA/perf.data" --children --stdio --sort sym -g none 2>/dev/null |
  grep -v '^#' | grep '%' >"$DATA/profile.txt"

# Inclusive share of one routine (percent of all samples of the run), 0 when it never appears.
share() { awk -v s="$1" '{ i = index($0, "] "); if (substr($0, i + 2) == s) { sub("%", "", $1); print $1; f = 1; exit } } END { if (!f) print 0 }' "$DATA/profile.txt"; }

translate=$(share "driver::translate_source_unit")
reading=$(share "driver::read_source_unit")
finddic=$(share "engine::finddic")
findidiom=$(share "engine::findidiom")
applysyn=$(share "grammar::applysyn")
naturalize=$(share "engine::naturalize")
addending=$(share "engine::addending")
output=$(share "driver::flush_lines")
trace=$(share "driver::trace_enter")
awk -v t="$translate" -v r="$reading" -v fd="$finddic" -v fi="$findidiom" -v a="$applysyn" \
  -v n="$naturalize" -v e="$addending" -v o="$output" -v tr="$trace" 'BEGIN {
  printf "share of LEXIMO'"'"'s time (perf samples of the whole run, routines with what they call):\n"
  printf "  look-up (finddic %.1f%% + findidiom %.1f%%)                 %5.1f%%\n", fd, fi, fd + fi
  printf "  rules (applysyn %.1f%% + naturalize %.1f%% + addending %.1f%%)   %5.1f%%\n", a, n, e, a + n + e
  printf "  output (flush_lines: layout and result file)              %5.1f%%\n", o
  printf "  reading the document (read_source_unit)                  %5.1f%%\n", r
  printf "  translation as a whole (translate_source_unit)           %5.1f%%\n", t
  printf "  of which the entry check of the traced routines          %5.1f%%\n", tr
}'
echo "routines that cost most by themselves (self time):"
perf report -i "$DATA/perf.data" --no-children --stdio --sort sym -g none 2>/dev/null |
  grep -v '^#' | grep '%' | head -15
echo "(full profile: perf report -i $DATA/perf.data)"
