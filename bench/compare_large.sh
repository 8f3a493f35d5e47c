#!/usr/bin/env bash
# The comparison with the large dictionary (make bench-large). In one run, on the same text of
# 100,000 words (GPL-3 from /usr/share/common-licenses repeated, cut as the program cuts words):
#   - LEXIMO's batch translation with the chain largeuser -> largebase -> large (Release build, quiet,
#     result to a file, standard input /dev/null),
#   - `hunspell -d en_US -s` stemming the same words, one a line,
#   - `sdcv -n -e` looking up the same words (as its arguments) exactly in the same data: largebase.dic
#     and large.dic written as StarDict dictionaries (bench/stardict_from_dic.py), as no Debian
#     package ships an English-Japanese StarDict dictionary,
# with the words per second of each, the ratios and the peak resident and private (smaps
# Anonymous) memory of each; start-up with valid indexes; the rebuild of the large dictionary's
# index against one sequential read of its text; the share of words translated on real English
# prose; a check of each aim; then, with perf, where LEXIMO's time goes.
#
#   bench/compare_large.sh          (or: make bench-large)
#   REPEAT=9 DATA=/tmp/x BUILD=build/mine bench/compare_large.sh
# Variables: BUILD (build/bench), PROFILE_BUILD (build/bench-profile), DATA
# ($TMPDIR/leximo-compare-large), REPEAT (5), WORDS (100000), SOURCE (GPL-3), PROFILE (1: profile
# with perf when it works; 0: no profile).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

BUILD=${BUILD:-build/bench}
PROFILE_BUILD=${PROFILE_BUILD:-build/bench-profile}
DATA=${DATA:-${TMPDIR:-/tmp}/leximo-compare-large}
REPEAT=${REPEAT:-5}
WORDS=${WORDS:-100000}
SOURCE=${SOURCE:-/usr/share/common-licenses/GPL-3}
PROFILE=${PROFILE:-1}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
CHAIN=largeuser

# Aims (measured here, never in the tests).
AIM_PRIVATE_KB=8192
AIM_REBUILD_RATIO=2
AIM_START_MS=20
AIM_COVERAGE=97

# hunspell with its American English dictionary, and sdcv, installed only when missing.
missing=()
command -v hunspell >/dev/null 2>&1 || missing+=(hunspell)
[ -e /usr/share/hunspell/en_US.dic ] || missing+=(hunspell-en-us)
[ -x /usr/bin/sdcv ] || missing+=(sdcv)
if [ ${#missing[@]} -gt 0 ]; then
  echo "== installing ${missing[*]}"
  if [ "$(id -u)" = 0 ]; then apt_get=(apt-get); else apt_get=(sudo apt-get); fi
  DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" install -y -qq "${missing[@]}" >/dev/null ||
    { "${apt_get[@]}" update -qq && DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" install -y -qq "${missing[@]}" >/dev/null; } ||
    echo "(installing failed: the programs that are missing are left out)"
fi

if [ ! -s dict/large.dic ] || [ ! -s dict/large.syn ] || [ ! -e dict/largeuser.syn ] || [ ! -s dict/largebase.dic ]; then
  echo "== the large dictionary is missing: make large-dict"
  make --no-print-directory large-dict BUILD="$BUILD" JOBS="$JOBS"
fi

echo "== building (Release) in $BUILD"
# Configuring copies the dictionaries next to the program, where it looks for them.
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DLEXIMO_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target leximo document_bench large_bench >/dev/null
bin=$(cd "$BUILD" && pwd)
leximo=$bin/leximo
git_state=$(git describe --always --dirty 2>/dev/null || echo unknown)
changed=$(git status --porcelain --untracked-files=no -- platform engine driver settings dictionary grammar \
          commands maintenance console help dict 2>/dev/null | awk '{ printf " %s", $2 }')
echo "   source $git_state${changed:+ (uncommitted changes in:$changed)}"
echo "   dictionaries in $bin: $(wc -l <"$bin/large.dic") lines in large.dic, $(wc -l <"$bin/largebase.dic") in largebase.dic"

rm -rf "$DATA"
mkdir -p "$DATA/work"
echo "== the text: $SOURCE repeated to $WORDS words"
"$bin/large_bench" text "$bin" "$CHAIN" "$SOURCE" "$WORDS" "$DATA/doc.txt" "$DATA/tokens.txt"

sdcv_dir=""
if [ -x /usr/bin/sdcv ] && command -v python3 >/dev/null 2>&1; then
  echo "== the same dictionaries for sdcv (StarDict, exact look-ups)"
  mkdir -p "$DATA/stardict/dic"
  for name in largeuser largebase large; do
    # An empty dictionary (largeuser before any registration) makes no StarDict dictionary.
    if grep -q '^[^;[:space:]]' "$bin/$name.dic" 2>/dev/null; then
      python3 bench/stardict_from_dic.py "$bin/$name.dic" "$DATA/stardict/dic" "leximo-$name" | sed 's/^/   /'
    fi
  done
  sdcv_dir=$DATA/stardict
  # sdcv writes its cache of the index on the first run; that run is not timed.
  /usr/bin/sdcv -n -e -x -0 -1 -2 "$sdcv_dir" the >/dev/null 2>&1 || true
else
  echo "== sdcv (or python3) is missing: no sdcv comparison"
fi

echo "== translation against hunspell -s and sdcv -n -e on the same $WORDS words (best of $REPEAT; start-up of 4x$REPEAT)"
echo "   load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
echo "   LEXIMO: $leximo $CHAIN $DATA/doc.txt $DATA/work/result.txt -q </dev/null"
echo "   hunspell -d en_US -s <$DATA/tokens.txt"
[ -n "$sdcv_dir" ] && echo "   sdcv -n -e -x -0 -1 -2 $sdcv_dir WORD... (the $WORDS words of $DATA/tokens.txt as its arguments)"
"$bin/document_bench" chain "$leximo" "$CHAIN" "$DATA/doc.txt" "$DATA/tokens.txt" "$DATA/work" "$REPEAT" $sdcv_dir |
  tee "$DATA/compare.txt"

# What the idiom search and the naturalisation cost: the same run with them switched off (the
# output then differs; these are bounds for the profile below, not results).
best_wall() {  # best wall time in seconds of REPEAT runs of the program on the text, with OPTIONS
  local best="" t0 t1 t
  for _ in $(seq "$REPEAT"); do
    rm -f "$DATA/work/switched.out"
    t0=$(date +%s.%N)
    (cd "$DATA/work" && "$leximo" "$CHAIN" "$DATA/doc.txt" "$DATA/work/switched.out" -q "$@" </dev/null >/dev/null 2>&1)
    t1=$(date +%s.%N)
    t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}
echo "== the same translation with parts switched off (best of $REPEAT; bounds for the profile, not results)"
for options in "-i0" "-i0 -n0"; do
  # shellcheck disable=SC2086
  t=$(best_wall $options)
  case $options in
    -i0) what="no idiom search" ;;
    *) what="no idiom search, no naturalisation" ;;
  esac
  awk -v t="$t" -v w="$WORDS" -v o="$options ($what)" 'BEGIN { printf "   %-44s %7.3f s, %6.0f words/s\n", o, t, w / t }' |
    tee -a "$DATA/switched.txt"
done

echo "== start-up with valid indexes, the dictionary part in the process (closedics + opendics)"
"$bin/large_bench" open "$bin" "$CHAIN" $((REPEAT * 4)) | tee "$DATA/open.txt"

echo "== index rebuild of the large dictionary against one sequential read of its text (best and median of $REPEAT)"
"$bin/large_bench" index "$bin" large "$REPEAT" | tee "$DATA/index.txt"

echo "== words translated (the part-of-speech mark [?] is an undefined word; options -q -p1)"
coverage_of() {  # chain, text: prints words, undefined, percent
  local out="$DATA/work/coverage.out"
  rm -f "$out"
  (cd "$DATA/work" && "$leximo" "$1" "$2" "$out" -q -p1 </dev/null >/dev/null 2>&1)
  local words undefined
  words=$("$bin/large_bench" words "$bin" "$1" "$2")
  undefined=$({ grep -a -o '\[?\]' "$out" || true; } | wc -l)
  awk -v w="$words" -v u="$undefined" 'BEGIN { printf "%d %d %.1f\n", w, u, w ? 100 * (w - u) / w : 0 }'
}
: >"$DATA/coverage.txt"
for text in "$SOURCE" /usr/share/common-licenses/Apache-2.0 /usr/share/common-licenses/GFDL-1.3 \
            "$root/samples/prose.txt" "$root/samples/fable.txt" "$root/samples/technical.txt"; do
  [ -r "$text" ] || continue
  read -r w u p < <(coverage_of "$CHAIN" "$text")
  read -r _ ub pb < <(coverage_of user "$text")
  printf '   %-44s %6d words: %5.1f %% translated (%d undefined); without the large dictionary (user chain) %5.1f %% (%d)\n' \
    "$text" "$w" "$p" "$u" "$pb" "$ub" | tee -a "$DATA/coverage.txt"
done
rm -f "$DATA/work/undefined.out"
(cd "$DATA/work" && "$leximo" "$CHAIN" "$SOURCE" undefined.out -q -p1 </dev/null >/dev/null 2>&1)
echo "   the undefined words of $(basename "$SOURCE") that occur most (count, word):"
{ grep -a -o -E "[A-Za-z0-9'._-]+\[\?\]" "$DATA/work/undefined.out" || true; } | sed 's/\[?\]$//' | sort | uniq -c | sort -rn |
  head -20 | awk '{ printf "%s %s (%d)", (NR > 1 ? "," : "     "), $2, $1 } END { print "" }' || true

echo "== aims"
field() { { grep -a "^$1" "$DATA/compare.txt" || true; } | head -1; }
lx_line=$(field "LEXIMO (stdin")
hs_line=$(field "hunspell -d en_US -s  ")
start_line=$(field "LEXIMO, empty")
lx_rate=$(sed -E 's/.*: ([0-9]+) words\/s;.*/\1/' <<<"$lx_line")
hs_rate=$(sed -E 's/.*: ([0-9]+) words\/s;.*/\1/' <<<"$hs_line" 2>/dev/null || echo 0)
lx_private=$(sed -E 's/.*peak private memory ([0-9]+) KB.*/\1/' <<<"$lx_line")
start_median=$(sed -E 's/.*median ([0-9.]+) ms.*/\1/' <<<"$start_line")
rebuild_ratio=$(sed -nE 's/.*rebuild \/ plain read ([0-9.]+), rebuild \/ reader read ([0-9.]+).*/\1 \2/p' "$DATA/index.txt")
gpl_coverage=$(head -1 "$DATA/coverage.txt" | sed -E 's/.*words: +([0-9.]+) %.*/\1/')
verdict() { if [ "$1" = 1 ]; then echo "met"; else echo "MISSED"; fi; }
printf '   translation %s words/s against hunspell -s %s words/s (aim: at least equal): %s\n' "$lx_rate" "${hs_rate:-?}" \
  "$(verdict "$(awk -v a="$lx_rate" -v b="${hs_rate:-0}" 'BEGIN { print (b > 0 && a >= b) ? 1 : 0 }')")"
printf '   private memory %s KB (aim: under %d KB): %s\n' "$lx_private" "$AIM_PRIVATE_KB" \
  "$(verdict "$(awk -v a="$lx_private" -v b="$AIM_PRIVATE_KB" 'BEGIN { print (a < b) ? 1 : 0 }')")"
read -r ratio_plain ratio_reader <<<"$rebuild_ratio"
printf '   index rebuild %sx a plain read(2) of the text, %sx a read through the program'"'"'s reader (aim: within %dx a sequential read): %s against the plain read, %s against the reader\n' \
  "$ratio_plain" "$ratio_reader" "$AIM_REBUILD_RATIO" \
  "$(verdict "$(awk -v a="$ratio_plain" -v b="$AIM_REBUILD_RATIO" 'BEGIN { print (a <= b) ? 1 : 0 }')")" \
  "$(verdict "$(awk -v a="$ratio_reader" -v b="$AIM_REBUILD_RATIO" 'BEGIN { print (a <= b) ? 1 : 0 }')")"
printf '   start-up with valid indexes, median %s ms of the whole program (aim: under %d ms): %s\n' "$start_median" \
  "$AIM_START_MS" "$(verdict "$(awk -v a="$start_median" -v b="$AIM_START_MS" 'BEGIN { print (a < b) ? 1 : 0 }')")"
awk -v aim="$AIM_COVERAGE" '{ sub(/^ +/, ""); split($0, f, " +"); p = $0; sub(/.*words: +/, "", p); sub(/ %.*/, "", p);
  printf "   words translated in %s: %s %% (aim: %d %% or more): %s\n", f[1], p, aim, (p + 0 >= aim) ? "met" : "MISSED" }' \
  "$DATA/coverage.txt"
: "${gpl_coverage:=}"

if [ "$PROFILE" != 1 ] || ! command -v perf >/dev/null 2>&1 || ! perf record -o /dev/null -- true >/dev/null 2>&1; then
  echo "== no profile (PROFILE=0, or perf does not work here)"
  exit 0
fi

# Call chains through perf's DWARF unwinding, so that the C library routines are charged to the
# routine that called them; the same Release build with frame pointers in addition.
echo "== profile (perf, Release with frame pointers, in $PROFILE_BUILD; one copy of $(basename "$SOURCE"))"
cmake -S . -B "$PROFILE_BUILD" -DCMAKE_BUILD_TYPE=Release -DLEXIMO_TESTS=OFF -DLEXIMO_BENCH=ON \
  -DCMAKE_CXX_FLAGS="-fno-omit-frame-pointer" >/dev/null
cmake --build "$PROFILE_BUILD" -j "$JOBS" --target leximo large_bench >/dev/null
pbin=$(cd "$PROFILE_BUILD" && pwd)
(cd "$DATA/work" && "$pbin/leximo" "$CHAIN" /dev/null /dev/null -q </dev/null >/dev/null 2>&1) || true  # indexes
rm -f "$DATA/work/profile.out"
(cd "$DATA/work" && perf record -q -F 2999 --call-graph dwarf,16384 -o "$DATA/perf.data" -- \
  "$pbin/leximo" "$CHAIN" "$SOURCE" "$DATA/work/profile.out" -q </dev/null >/dev/null 2>"$DATA/perf-record.log")

# Each sample goes to the first bucket that its call chain reaches, in this order.
# buckets PERF_DATA "NAME=REGEX;NAME=REGEX;...;NAME=" [FILTER]: only the samples whose call chain
# matches FILTER count.
buckets() {
  perf script -i "$1" -F ip,sym 2>/dev/null | awk -v order="$2" -v filter="${3:-}" '
    BEGIN { n = split(order, names, ";") }
    function flush() {
      if (!lines) return
      if (filter != "" && stack !~ filter) { stack = ""; lines = 0; return }
      total++
      for (i = 1; i <= n; i++) {
        split(names[i], pat, "=")
        if (pat[2] == "" || stack ~ pat[2]) { count[i]++; break }
      }
      stack = ""; lines = 0
    }
    /^$/ { flush(); next }
    { l = $0; sub(/^[ \t]*[0-9a-f]+ /, "", l); stack = stack " " l; lines++ }
    END {
      flush()
      for (i = 1; i <= n; i++) { split(names[i], pat, "="); printf "   %-62s %5.1f %%\n", pat[1], 100 * count[i] / total }
      printf "   (%d samples)\n", total
    }'
}
echo "   share of the samples of the whole run (each sample counted once, in the first line that its call chain reaches):"
buckets "$DATA/perf.data" \
"idiom comparison: grammar rules on the next text word (applysyn)=wordspcmp.*applysyn|applysyn.*wordspcmp;\
idiom comparison: reference look-up of the next text word (finddic)=wordspcmp.*finddic|finddic.*wordspcmp;\
idiom comparison: the rest (wordspcmp, match_key)=wordspcmp;\
idiom search: probing the idioms of the word (findidiom2)=findidiom;\
naturalisation (naturalize: translation change rules)=naturalize;\
inflection step (syntrans, applysyn)=syntrans;\
word look-up (finddic, lookup)=lookup;\
translation, the rest (transword, translate, splits)=transword;\
comments shown after each line group (show_due_comments)=show_due_comments|read_comment_record;\
layout and result file (flush_lines)=flush_lines;\
reading the document (read_source_unit)=read_source_unit;\
start-up and the rest="
echo "   routines that cost most by themselves (a C library routine is charged to the routine that called it):"
perf script -i "$DATA/perf.data" -F ip,sym 2>/dev/null | awk '
  function flush() {
    if (!lines) return
    total++; c[self]++; self = ""; lines = 0
  }
  /^$/ { flush(); next }
  { l = $0; sub(/^[ \t]*[0-9a-f]+ /, "", l); sub(/ \(inlined\)$/, "", l); lines++
    if (lines == 1) { self = l; library = (l ~ /^__|@plt|^_dl|^\[unknown\]/) }
    else if (library && l !~ /^__|@plt|^_dl|^\[unknown\]/) { self = self " <- " l; library = 0 } }
  END { flush(); for (k in c) printf "%7.1f %%  %s\n", 100 * c[k] / total, k }' | sort -rn | head -12 | sed 's/^/   /'

echo "   the quiet index rebuild of the large dictionary (share of the samples under makeinx):"
perf record -q -F 2999 --call-graph dwarf,16384 -o "$DATA/perf-index.data" -- \
  "$pbin/large_bench" index "$pbin" large 3 >/dev/null 2>"$DATA/perf-index.log"
buckets "$DATA/perf-index.data" \
"reading the lines (getrecline, readchr, Stream::getc)=getrecline|readchr|read_line;\
the progress line formatted for every record (report_progress, append_number)=report_progress|append_number|put_message;\
sorting and writing the slots (write_placements, write_table)=write_placements|write_table|write_empty_index|Stream::write|Stream::flush|sendfile|sort;\
the first word and its hash (getword, hashword, SlotPlanner)=getword|hashword|SlotPlanner|charclass;\
the rest of makeinx=" makeinx
echo "(full profiles: perf report -i $DATA/perf.data; perf report -i $DATA/perf-index.data)"
