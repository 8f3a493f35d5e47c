#!/usr/bin/env bash
# The product's speed on real text with the large dictionary (make bench-large): the chain
# largeuser -> largebase -> large (made by `make large-dict` first when missing) on the same three real
# texts as bench/compare.sh (GPL-3, Apache-2.0, the GNU C Library's NEWS, each repeated to 100,000
# words), in paired whole-process runs against `hunspell -d en_US -s` on the same words, medians of
# REPEAT pairs, each figure with its ratio; `sdcv -n -e` looking the same words up exactly in the
# same data (largebase.dic and large.dic written as StarDict dictionaries by bench/stardict_from_dic.py,
# as no Debian package ships an English-Japanese one) for information. Then the start-up with valid
# indexes, the first start with the indexes removed against one sequential read of large.dic
# through the program's reader, the words translated on real prose, and a perf profile.
# GPL-3 as one paragraph of 1 MiB and its words one a line besides; wink-lemmatizer and the floor
# program (bench/floor_bench.cpp) for information.
# Aims: at least 4x hunspell's words per second on the three texts and 3.5x on the two shapes,
# private memory under 8 MB, start-up under 10 ms, the first start within 2x the sequential read, 97 % of the words translated.
# Every result must be byte for byte the result of the baseline build (BASELINE, default main).
# Ends with status 1 when a run fails, a result holds no translation or differs from the baseline's,
# or an aim is missed.
#
#   bench/compare_large.sh          (or: make bench-large)
#   REPEAT=9 PROFILE=0 bench/compare_large.sh
# Variables: see bench/common.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
CHAIN=largeuser
# shellcheck source=bench/common.sh
source bench/common.sh
AIM_FIRST_START_RATIO=2
AIM_COVERAGE=97

sdcv_missing=()
[ -x /usr/bin/sdcv ] || sdcv_missing+=(sdcv)
install_missing "${sdcv_missing[@]}"

if [ ! -s dict/large.dic ] || [ ! -s dict/large.syn ] || [ ! -e dict/largeuser.syn ] || [ ! -s dict/largebase.dic ]; then
  echo "== the large dictionary is missing: make large-dict"
  make --no-print-directory large-dict BUILD="$BUILD" JOBS="$JOBS"
fi
build_release
echo "   dictionaries in $bin: $(wc -l <"$bin/large.dic") lines in large.dic, $(wc -l <"$bin/largebase.dic") in largebase.dic"
make_texts
build_baseline

sdcv_args=()
if [ -x /usr/bin/sdcv ] && command -v python3 >/dev/null 2>&1; then
  echo "== the same dictionaries for sdcv (StarDict, exact look-ups)"
  mkdir -p "$DATA/stardict/dic"
  for name in largeuser largebase large; do
    # An empty dictionary (largeuser before any registration) makes no StarDict dictionary.
    if grep -q '^[^;[:space:]]' "$bin/$name.dic" 2>/dev/null; then
      python3 bench/stardict_from_dic.py "$bin/$name.dic" "$DATA/stardict/dic" "leximo-$name" | sed 's/^/   /'
    fi
  done
  # sdcv writes its cache of the index on the first run; that run is not timed.
  /usr/bin/sdcv -n -e -x -0 -1 -2 "$DATA/stardict" the >/dev/null 2>&1 || true
  sdcv_args=(--sdcv "$DATA/stardict")
else
  echo "== sdcv (or python3) is missing: no sdcv figures"
fi

FLOOR_DIC=large
compare_texts --aim 4 --private-kb 8192 "${sdcv_args[@]}" -- "${texts[@]}"
compare_texts --aim 3.5 --private-kb 8192 "${sdcv_args[@]}" -- "${shapes[@]}"
startup

echo "== first start with the indexes removed, against one sequential read of large.dic (medians of $REPEAT)"
"$bin/large_bench" index "$bin" large "$REPEAT" | tee "$DATA/index.txt" | sed 's/^/   /'
# The whole program starting on its chain without indexes, from a copy of the program's directory.
first=$DATA/first
mkdir -p "$first"
cp "$leximo" "$first/"
for f in "$bin"/largeuser.* "$bin"/largebase.* "$bin"/large.* "$bin"/leximo.cfg "$bin"/leximo.hlp; do
  [ -e "$f" ] && cp "$f" "$first/"
done
: >"$DATA/work/empty.txt"
first_times=()
for _ in $(seq "$REPEAT"); do
  rm -f "$first"/*.inx "$first"/*.INX
  t0=$(date +%s%N)
  if ! (cd "$DATA/work" && "$first/leximo" "$CHAIN" "$DATA/work/empty.txt" /dev/null -q </dev/null >/dev/null 2>&1); then
    echo "   the first start failed"
    failed=1
  fi
  t1=$(date +%s%N)
  first_times+=($(((t1 - t0) / 1000)))
done
reader_ms=$(sed -nE 's/.*through the program.s reader \(getrecline\) +best +[0-9.]+ ms +median +([0-9.]+) ms.*/\1/p' "$DATA/index.txt")
first_ms=$(printf '%s\n' "${first_times[@]}" | sort -n | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.2f", m / 1000 }')
if [ -n "$reader_ms" ]; then
  awk -v f="$first_ms" -v r="$reader_ms" -v aim="$AIM_FIRST_START_RATIO" 'BEGIN {
    printf "   first start of the whole program (indexes removed, empty document): median %.2f ms; one sequential read through the reader: median %.2f ms; ratio %.2f (aim: within %dx): %s\n",
      f, r, f / r, aim, (f <= aim * r) ? "met" : "MISSED"; exit !(f <= aim * r) }' || failed=1
else
  echo "   no sequential-read figure in $DATA/index.txt"
  failed=1
fi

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
for text in /usr/share/common-licenses/GPL-3 /usr/share/common-licenses/Apache-2.0 "$DATA/libc6-NEWS.txt" \
            /usr/share/common-licenses/GFDL-1.3 "$root/samples/prose.txt" "$root/samples/fable.txt" \
            "$root/samples/technical.txt"; do
  [ -s "$text" ] || continue
  read -r w u p < <(coverage_of "$CHAIN" "$text")
  read -r _ ub pb < <(coverage_of user "$text")
  verdict=""
  case $text in
    */GPL-3 | */Apache-2.0)
      verdict=$(awk -v p="$p" -v aim="$AIM_COVERAGE" 'BEGIN { print (p >= aim) ? "met" : "MISSED" }')
      [ "$verdict" = met ] || failed=1
      verdict="; aim $AIM_COVERAGE %: $verdict" ;;
  esac
  printf '   %-44s %6d words: %5.1f %% translated (%d undefined); bundled chain %5.1f %% (%d)%s\n' \
    "$text" "$w" "$p" "$u" "$pb" "$ub" "$verdict"
done

profile "$DATA/GPL-3.txt"
finish
