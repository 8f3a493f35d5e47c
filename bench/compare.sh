#!/usr/bin/env bash
# The product's speed on real text with the bundled chain (user -> tech -> basic): three real
# English texts of this machine (GPL-3 and Apache-2.0 from /usr/share/common-licenses and the GNU
# C Library's release notes, /usr/share/doc/libc6/NEWS.gz), each repeated to 100,000 words, are
# translated by LEXIMO quietly into a result file while `hunspell -d en_US -s` stems the same
# words, in paired whole-process runs (start-up included on both sides); the medians of REPEAT
# pairs, each figure with its ratio. Aims: at least 2x hunspell's words per second on every text,
# private memory under 8 MB, start-up with valid indexes under 20 ms. Every result must be byte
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
compare_texts --aim 2 --private-kb 8192
startup
profile "$DATA/GPL-3.txt"
finish
