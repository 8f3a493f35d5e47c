#!/usr/bin/env bash
# Streams a generated document of SIZE bytes (default 1 GiB) through the real program, quietly, with
# the result file /dev/null, and reports the largest private memory seen while it ran (the
# Private_Clean and Private_Dirty of /proc/PID/smaps_rollup, sampled every 0.2 s), its peak
# resident size, the time taken and the rate.
#   bench/document_memory.sh [BUILD_DIR [SIZE_BYTES [LIMIT_KB [KIND]]]]
# KIND prose (the default) repeats the bundled prose sample; sparse puts one word of it in every
# line of about 200 bytes of numbers and punctuation, so that a very large document streams
# through the reader and the layout in minutes while its words are still translated.
# BUILD_DIR holds a release build of the program with the bundled dictionaries (make build gives
# build/release). Ends with status 1 when the private memory passed LIMIT_KB (default 8192).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build/release}" && pwd)
size=${2:-1073741824}
limit_kb=${3:-8192}
kind=${4:-prose}
program="$build/leximo"
[ -x "$program" ] || { echo "no program at $program (run make build)"; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/lxm_memory.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$here/samples/prose.txt" "$work/document.txt" "$size" "$kind" <<'EOF'
import sys
sample = open(sys.argv[1], "rb").read()
size = int(sys.argv[3])
if sys.argv[4] == "sparse":
    words = sample.split()
    filler = b"1234 5678, 90.12; (3456) 7890 - " * 6
    sample = b"".join(filler + b" " + w + b"\n" for w in words)
block = sample * max(1, (1 << 20) // len(sample))
with open(sys.argv[2], "wb") as out:
    written = 0
    while written < size:
        piece = block[: size - written]
        out.write(piece)
        written += len(piece)
EOF

cd "$build"
start=$(date +%s.%N)
"$program" user "$work/document.txt" /dev/null -q </dev/null >/dev/null 2>"$work/stderr" &
pid=$!
peak_private=0
peak_rss=0
while kill -0 "$pid" 2>/dev/null; do
  if read -r private rss < <(awk '/^Private_(Clean|Dirty):/ {p += $2} /^Rss:/ {r = $2} END {print p + 0, r + 0}' \
                              "/proc/$pid/smaps_rollup" 2>/dev/null); then
    [ "$private" -gt "$peak_private" ] && peak_private=$private
    [ "$rss" -gt "$peak_rss" ] && peak_rss=$rss
  fi
  sleep 0.2
done
wait "$pid" && status=0 || status=$?
end=$(date +%s.%N)

seconds=$(echo "$end - $start" | bc -l)
rate=$(echo "$size / 1048576 / $seconds" | bc -l)
printf 'document: %d bytes (%s)\nexit status: %d\ntime: %.1f s (%.1f MB/s)\n' "$size" "$kind" "$status" "$seconds" "$rate"
printf 'peak private memory: %d kB (limit %d kB)\npeak resident: %d kB\n' "$peak_private" "$limit_kb" "$peak_rss"
[ -s "$work/stderr" ] && { echo "standard error:"; head -5 "$work/stderr"; }
[ "$status" -eq 0 ] && [ "$peak_private" -le "$limit_kb" ]
