# Shared steps of bench/compare.sh (bundled chain) and bench/compare_large.sh (large chain),
# sourced by both after they set CHAIN. Variables (all optional):
#   BUILD (build/bench)           Release build of the program and the benchmark helpers
#   PROFILE_BUILD (build/bench-profile)  the same with frame pointers, for perf
#   BASELINE (main)               the program's state the results must equal byte for byte
#                                 (a git revision; "none" skips the check)
#   BASELINE_BUILD (build/bench-baseline)  where that revision is unpacked and built
#   DATA ($TMPDIR/leximo-bench-CHAIN)      texts, results and profiles
#   REPEAT (5, at least 5)        pairs of runs per text
#   WORDS (100000)                words of each text
#   PROFILE (1)                   0 skips the perf profile
# A failed step ends the script with status 1 at the end, after every figure has been printed.

BUILD=${BUILD:-build/bench}
PROFILE_BUILD=${PROFILE_BUILD:-build/bench-profile}
BASELINE=${BASELINE:-main}
BASELINE_BUILD=${BASELINE_BUILD:-build/bench-baseline}
DATA=${DATA:-${TMPDIR:-/tmp}/leximo-bench-$CHAIN}
REPEAT=${REPEAT:-5}
WORDS=${WORDS:-100000}
PROFILE=${PROFILE:-1}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
[ "$REPEAT" -ge 5 ] || { echo "REPEAT must be at least 5 (medians of at least five pairs)"; exit 2; }
failed=0

# Installs the Debian packages given when their programs or files are missing.
install_missing() {
  local missing=()
  command -v hunspell >/dev/null 2>&1 || missing+=(hunspell)
  [ -e /usr/share/hunspell/en_US.dic ] || missing+=(hunspell-en-us)
  # The profile at the end (perf), and wink-lemmatizer, which npm installs and node runs.
  command -v perf >/dev/null 2>&1 || missing+=(linux-perf)
  command -v node >/dev/null 2>&1 || missing+=(nodejs)
  command -v npm >/dev/null 2>&1 || missing+=(npm)
  missing+=("$@")
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "== installing ${missing[*]}"
  local apt_get
  if [ "$(id -u)" = 0 ]; then apt_get=(apt-get); else apt_get=(sudo apt-get); fi
  DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" install -y -qq "${missing[@]}" >/dev/null ||
    { "${apt_get[@]}" update -qq && DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" install -y -qq "${missing[@]}" >/dev/null; } ||
    echo "(installing failed: what is missing is left out)"
}

# Builds the program and the helpers; sets bin (the build directory, absolute) and leximo.
build_release() {
  echo "== building (Release) in $BUILD"
  # Configuring copies the dictionaries next to the program, where it looks for them. The program
  # is built as `make` builds it, with the profile of tools/pgo-build.sh (PGO=0: without).
  if [ "${PGO:-1}" = 0 ]; then
    cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DLEXIMO_BENCH=ON -DLEXIMO_PGO_USE= >/dev/null
    cmake --build "$BUILD" -j "$JOBS" --target leximo large_bench paired_bench floor_bench >/dev/null
  else
    JOBS=$JOBS tools/pgo-build.sh "$BUILD" -DLEXIMO_BENCH=ON -- leximo large_bench paired_bench floor_bench >/dev/null
  fi
  bin=$(cd "$BUILD" && pwd)
  leximo=$bin/leximo
  local changed
  changed=$(git status --porcelain --untracked-files=no -- base platform output console dictionary grammar engine \
            settings documents editor help maintenance commands driver dict 2>/dev/null | awk '{ printf " %s", $2 }')
  echo "   source $(git describe --always --dirty 2>/dev/null || echo unknown)${changed:+ (uncommitted changes in:$changed)}"
  rm -rf "$DATA"
  mkdir -p "$DATA/work"
  wink_peer
}

# The three real texts of the machine, each repeated to WORDS words as the chain cuts them, with
# their words one a line: sets texts (NAME DOC TOKENS triples for paired_bench).
make_texts() {
  local news=$DATA/libc6-NEWS.source.txt
  # The GNU C Library's release notes: English prose of about 48,000 words on every Debian system,
  # its few typographic quotes and accented letters written in ASCII, so that the program and
  # hunspell read the same words.
  { zcat /usr/share/doc/libc6/NEWS.gz | iconv -f UTF-8 -t ASCII//TRANSLIT; } >"$news" 2>/dev/null || : >"$news"
  texts=()
  echo "== the texts, each repeated to $WORDS words (cut as the chain $CHAIN cuts words)"
  local name source
  for pair in GPL-3=/usr/share/common-licenses/GPL-3 Apache-2.0=/usr/share/common-licenses/Apache-2.0 \
              libc6-NEWS="$news"; do
    name=${pair%%=*}
    source=${pair#*=}
    if [ ! -s "$source" ]; then
      echo "   $name: $source is missing"
      failed=1
      continue
    fi
    echo "   $name: $source, $("$bin/large_bench" words "$bin" "$CHAIN" "$source") words"
    "$bin/large_bench" text "$bin" "$CHAIN" "$source" "$WORDS" "$DATA/$name.txt" "$DATA/$name.tokens" | sed 's/^/   /'
    texts+=("$name" "$DATA/$name.txt" "$DATA/$name.tokens")
  done
  # Two shapes of text that make the units long: GPL-3 as one paragraph of 1 MiB without a line
  # break (cut after the last whole word), and the 100,000 words of GPL-3 one a line.
  shapes=()
  if [ -s "$DATA/GPL-3.tokens" ]; then
    local paragraph=$DATA/paragraph.source.txt
    for _ in $(seq 30); do cat /usr/share/common-licenses/GPL-3; done | tr '\n' ' ' >"$paragraph.whole"
    head -c 1048576 "$paragraph.whole" | sed 's/[^ ]*$//' >"$paragraph"
    local words
    words=$("$bin/large_bench" words "$bin" "$CHAIN" "$paragraph")
    echo "   paragraph: GPL-3 as one line of $(wc -c <"$paragraph") bytes, $words words"
    "$bin/large_bench" text "$bin" "$CHAIN" "$paragraph" "$words" "$DATA/paragraph.txt" "$DATA/paragraph.tokens" |
      sed 's/^/   /'
    echo "   lines: the $WORDS words of GPL-3 one a line"
    "$bin/large_bench" text "$bin" "$CHAIN" "$DATA/GPL-3.tokens" "$WORDS" "$DATA/lines.txt" "$DATA/lines.tokens" |
      sed 's/^/   /'
    shapes+=(paragraph "$DATA/paragraph.txt" "$DATA/paragraph.tokens" lines "$DATA/lines.txt" "$DATA/lines.tokens")
  else
    failed=1
  fi
}

# wink-lemmatizer under node, installed with npm in the build directory when node is there: sets
# wink_args (empty when it cannot be had).
wink_peer() {
  wink_args=()
  command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 || { echo "== node or npm is missing: no wink-lemmatizer figures"; return 0; }
  if [ ! -d "$bin/node/node_modules/wink-lemmatizer" ]; then
    echo "== installing wink-lemmatizer (npm) in $bin/node"
    mkdir -p "$bin/node"
    (cd "$bin/node" && npm install --prefix . --no-audit --no-fund wink-lemmatizer >/dev/null 2>&1) ||
      { echo "   (npm failed: no wink-lemmatizer figures)"; return 0; }
  fi
  export NODE_PATH=$bin/node/node_modules
  wink_args=(--wink "$(pwd)/bench/wink_lemmatize.js")
}

# Builds the program of BASELINE next to the same dictionaries as this build; sets baseline_program
# ("" when BASELINE is none).
build_baseline() {
  baseline_program=""
  [ "$BASELINE" != none ] || return 0
  local rev
  if ! rev=$(git rev-parse --verify -q "$BASELINE^{commit}"); then
    echo "== no revision $BASELINE: no baseline check"
    failed=1
    return 0
  fi
  echo "== the baseline: $BASELINE ($(git log -1 --format='%h %s' "$rev" | cut -c1-80)), built in $BASELINE_BUILD"
  mkdir -p "$BASELINE_BUILD"
  local tree stamp=$BASELINE_BUILD/revision
  tree=$(git rev-parse "$rev^{tree}")
  if [ "$(cat "$stamp" 2>/dev/null)" != "$tree" ]; then
    # Built from nothing: git archive gives the files the commit's time, which need not be newer
    # than the objects of the revision built here before, so make would keep those.
    rm -rf "$BASELINE_BUILD/src" "$BASELINE_BUILD/build"
    mkdir -p "$BASELINE_BUILD/src"
    git archive "$rev" | tar -x -C "$BASELINE_BUILD/src"
    echo "$tree" >"$stamp"
  fi
  cmake -S "$BASELINE_BUILD/src" -B "$BASELINE_BUILD/build" -DCMAKE_BUILD_TYPE=Release -DLEXIMO_TESTS=OFF >/dev/null
  cmake --build "$BASELINE_BUILD/build" -j "$JOBS" --target leximo >/dev/null
  # The baseline runs from the measured program's directory, on the same dictionaries and indexes,
  # so that even the paths in the start-up lines of the results are the same: only the code differs.
  cp "$BASELINE_BUILD/build/leximo" "$bin/leximo-baseline"
  baseline_program=$bin/leximo-baseline
}

# The paired comparison of the texts named (NAME DOC TOKENS triples) after the options for
# paired_bench compare and a "--": the floor program on the chain's last dictionary FLOOR_DIC.
compare_texts() {
  local options=()
  while [ "$1" != -- ]; do options+=("$1"); shift; done
  shift
  echo "== LEXIMO ($CHAIN) against hunspell -d en_US -s on the same words, $REPEAT pairs per text"
  echo "   load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
  echo "   LEXIMO: $leximo $CHAIN TEXT RESULT -q </dev/null; hunspell -d en_US -s <TOKENS;" \
    "floor: floor_bench $FLOOR_DIC TEXT RESULT"
  local args=(--repeat "$REPEAT" --floor "$bin/floor_bench" "$bin/$FLOOR_DIC" "${wink_args[@]}" "${options[@]}")
  [ -n "$baseline_program" ] && args+=(--baseline "$baseline_program")
  "$bin/paired_bench" compare "${args[@]}" "$leximo" "$CHAIN" "$DATA/work" "$@" | tee -a "$DATA/compare.txt" ||
    failed=1
}

startup() {
  echo "== start-up with valid indexes (paired with hunspell's start-up on one word)"
  "$bin/paired_bench" startup --repeat $((REPEAT * 4)) --aim-ms 10 "$leximo" "$CHAIN" "$DATA/work" | sed 's/^/   /' ||
    failed=1
}

# perf profile of one text: the routines with the most time of their own and the inclusive share
# of the main steps.
profile() {
  local doc=$1
  if [ "$PROFILE" != 1 ] || ! command -v perf >/dev/null 2>&1 || ! perf record -o /dev/null -- true >/dev/null 2>&1; then
    echo "== no profile (PROFILE=0, or perf does not work here)"
    return 0
  fi
  echo "== profile (perf, Release with frame pointers, in $PROFILE_BUILD; $(basename "$doc"))"
  cmake -S . -B "$PROFILE_BUILD" -DCMAKE_BUILD_TYPE=Release -DLEXIMO_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="-fno-omit-frame-pointer" >/dev/null
  cmake --build "$PROFILE_BUILD" -j "$JOBS" --target leximo >/dev/null
  local pbin
  pbin=$(cd "$PROFILE_BUILD" && pwd)
  (cd "$DATA/work" && "$pbin/leximo" "$CHAIN" /dev/null /dev/null -q </dev/null >/dev/null 2>&1) || true  # indexes
  rm -f "$DATA/work/profile.out"
  (cd "$DATA/work" && perf record -q -F 2999 -g -o "$DATA/perf.data" -- \
    "$pbin/leximo" "$CHAIN" "$doc" "$DATA/work/profile.out" -q </dev/null >/dev/null 2>"$DATA/perf-record.log")
  echo "   routines with the most time of their own:"
  perf report -i "$DATA/perf.data" --no-children --stdio --sort sym -g none 2>/dev/null | grep -v '^#' | grep '%' |
    head -15 | cut -c1-120 | sed 's/^/   /'
  echo "   inclusive share of the main steps:"
  perf report -i "$DATA/perf.data" --children --stdio --sort sym -g none 2>/dev/null | grep -v '^#' | grep '%' |
    grep -E '\] (engine::(transword|findidiom|naturalize|wordspcmp)|grammar::(syntrans|applysyn)|engine::finddic|driver::flush_lines|driver::read_source_unit|engine::word_memory::.*)$' |
    awk '{ printf "   %7s  %s\n", $1, $NF }'
  echo "   (full profile: perf report -i $DATA/perf.data)"
}

# The script's end: status 1 when any step failed or an aim was missed.
finish() {
  if [ "$failed" != 0 ]; then
    echo "== FAILED: a run failed, a result was missing or different, or an aim was missed (see above)"
    exit 1
  fi
  echo "== every run succeeded and every aim was met"
}
