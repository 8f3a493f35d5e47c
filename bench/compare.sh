#!/usr/bin/env bash
# The product's speed on real text with the bundled chain (user -> tech -> basic): three real
# English texts of this machine (GPL-3 and Apache-2.0 from /usr/share/common-licenses and the GNU
# C Library's release notes, /usr/share/doc/libc6/NEWS.gz), each repeated to 100,000 words, are
# translated by LEXIMO quietly into a result file while `hunspell -d en_US -s` stems the same
# words, in paired whole-process runs (start-up included on both sides); the medians of REPEAT
# pairs, each figure with its ratio; GPL-3 as one paragraph of 1 MiB and its words one a line
# besides. wink-lemmatizer (npm, under node) and a floor program of the job (bench/floor_bench.cpp)
# are timed on the same texts for information. Aims: at least 4x hunspell's words per second on
# the three texts and 3.5x on the two shapes, private memory under 8 MB, start-up with valid
# indexes under 10 ms. Every result must be byte
# for byte the result of the baseline build (BASELINE, default main). Then a perf profile.
# Ends with status 1 when a run fails, a result holds no translation or differs from the
# baseline's, or an aim is missed.
#
#   bench/compare.sh            (or: make bench-compare)
#   REPEAT=9 BASELINE=HEAD~3 bench/compare.sh
# Variables: see bench/common.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
CHAIN=user
# shellcheck source=bench/common.sh
source bench/common.sh

install_missing
build_release
make_texts
build_baseline
FLOOR_DIC=basic
compare_texts --aim 4 --private-kb 8192 -- "${texts[@]}"
compare_texts --aim 3.5 --private-kb 8192 -- "${shapes[@]}"
startup
profile "$DATA/GPL-3.txt"
finish
