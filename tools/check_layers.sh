#!/usr/bin/env bash
# Checks the includes of the program's sources against the layer order written in
# docs/architecture.md: a source may include the headers of its own layer and of the layers below,
# never of a layer above, nor of a module its layer is kept apart from; every source belongs to a
# layer, every folder to exactly one; and no two folders include each other, directly or through
# others. Prints each offence and exits 1; exits 0 when all is in order.
# Usage: tools/check_layers.sh [SOURCE_DIR]
set -euo pipefail
src=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
doc="$src/docs/architecture.md"
[ -f "$doc" ] || { echo "check_layers: $doc is missing" >&2; exit 1; }
# The program's folders: those the layer table names.
mapfile -t modules < <(sed -n '/^## Layers/,/^## [^L]/p' "$doc" | grep '^|' | grep -oE '`[A-Za-z0-9_]+/' | tr -d '`/' | awk '!seen[$0]++')
[ ${#modules[@]} -gt 0 ] || { echo "check_layers: no folders in the layer table of $doc" >&2; exit 1; }

cd "$src"
sources=()
for m in "${modules[@]}"; do
  [ -d "$m" ] || continue
  while IFS= read -r f; do sources+=("$f"); done < <(find "$m" -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
done
[ ${#sources[@]} -gt 0 ] || { echo "check_layers: no sources under $src" >&2; exit 1; }

{
  printf 'SOURCE\t%s\n' "${sources[@]}"
  # path:line:#include "dir/name.h"
  grep -Hn '^#include "' "${sources[@]}" | sed -E 's/^([^:]+):([0-9]+):#include "([^"]+)".*/INCLUDE\t\1\t\2\t\3/'
} | awk -v doc="$doc" -v modlist="${modules[*]}" -F'\t' '
  function module_of(path) { sub(/\.(h|cpp)$/, "", path); return path }
  function folder_of(path) { sub(/\/.*/, "", path); return path }
  function covers(pattern, mod) {
    if (pattern == mod) return 1
    return pattern ~ /\/\*$/ && index(mod, substr(pattern, 1, length(pattern) - 1)) == 1
  }
  # Layer index of a module: the first row (lowest layer first) with a pattern that covers it.
  function layer_of(mod,   i, k, n, pats) {
    for (i = 1; i <= rows; ++i) {
      n = split(members[i], pats, " ")
      for (k = 1; k <= n; ++k) if (covers(pats[k], mod)) return i
    }
    return 0
  }
  function in_list(list, mod,   k, n, pats) {
    n = split(list, pats, " ")
    for (k = 1; k <= n; ++k) if (covers(pats[k], mod)) return 1
    return 0
  }
  # The backquoted names of a table cell, separated by blanks.
  function names(cell,   out) {
    out = ""
    while (match(cell, /`[^`]+`/)) {
      out = out " " substr(cell, RSTART + 1, RLENGTH - 2)
      cell = substr(cell, RSTART + RLENGTH)
    }
    return out
  }
  BEGIN {
    split(modlist, m, " ")
    for (k in m) module_dir[m[k]] = 1
    section = ""
    while ((getline line < doc) > 0) {
      if (line ~ /^## /) { section = line; continue }
      if (line !~ /^\|/) continue
      split(line, cell, "|")
      if (section ~ /^## Layers/ && cell[2] ~ /^ *[0-9]+ *$/) {
        ++rows
        number[rows] = cell[2] + 0
        title[rows] = cell[3]
        gsub(/^ +| +$/, "", title[rows])
        members[rows] = names(cell[4])
      } else if (section ~ /^## Kept apart/ && cell[2] ~ /`/) {
        ++rules
        apart_from[rules] = names(cell[2])
        apart_to[rules] = names(cell[3])
      }
    }
    if (rows == 0) { print "check_layers: no layer table under \"## Layers\" in " doc; failed = 1; exit 1 }
  }
  $1 == "SOURCE" {
    mod = module_of($2)
    l = layer_of(mod)
    if (!l) { print $2 ": belongs to no layer of docs/architecture.md"; failed = 1; next }
    f = folder_of(mod)
    if (!(f in folder_layer)) folder_layer[f] = l
    else if (folder_layer[f] != l && !((f, l) in spans_told)) {
      printf "%s: folder %s/ spans layers %d (%s) and %d (%s)\n", $2, f, number[folder_layer[f]], title[folder_layer[f]],
             number[l], title[l]
      spans_told[f, l] = 1
      failed = 1
    }
    next
  }
  $1 == "INCLUDE" {
    file = $2; at = $3; header = $4
    split(header, parts, "/")
    if (!(parts[1] in module_dir)) next
    from = module_of(file); to = module_of(header)
    lf = layer_of(from); lt = layer_of(to)
    if (!lf || !lt) {
      if (!lt) { print file ":" at ": includes " header ", which belongs to no layer"; failed = 1 }
      next
    }
    ff = folder_of(from); ft = folder_of(to)
    if (ff != ft && !((ff, ft) in reaches)) { reaches[ff, ft] = file ":" at ": includes " header; folders[ff] = 1; folders[ft] = 1 }
    if (lt > lf) {
      printf "%s:%s: includes %s of layer %d (%s) from layer %d (%s)\n", file, at, header, number[lt], title[lt],
             number[lf], title[lf]
      failed = 1
    }
    for (r = 1; r <= rules; ++r)
      if (in_list(apart_from[r], from) && in_list(apart_to[r], to)) {
        printf "%s:%s: includes %s, which its layer is kept apart from\n", file, at, header
        failed = 1
      }
  }
  END {
    # Folders that reach each other through includes form a circle: the transitive closure of the
    # folder graph, then every pair that reaches both ways.
    for (k in folders) for (i in folders) if ((i, k) in reaches) for (j in folders) if ((k, j) in reaches && !((i, j) in reaches))
      reaches[i, j] = "through " k "/"
    # One line for each circle: the folders that reach each other, in layer order.
    for (i in folders) {
      if (i in placed) continue
      circle = ""
      for (l = 1; l <= rows; ++l) for (j in folders)
        if (folder_layer[j] == l && (j == i || ((i, j) in reaches && (j, i) in reaches))) { circle = circle " " j "/"; placed[j] = 1 }
      if (circle ~ /\/ .*\//) { print "folders in an include circle:" circle; failed = 1 }
    }
    exit failed ? 1 : 0
  }
'
