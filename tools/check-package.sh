#!/usr/bin/env bash
# CI check of the Debian package: installs it, runs the program from PATH on a sample with a home
# of its own and nothing naming a configuration or a dictionary directory, checks the translation
# and that the user's dictionary went to the user's directory, and that it writes a book; then
# removes the package again.
# Usage: tools/check-package.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "$1")
# Debian's package checker: no error and no warning. The tags that are meant are overridden in the
# package itself (tools/package/lintian-overrides, which says why each is so): the Shift-JIS data
# files (national-encoding) and the placeholder maintainer address (bogus-mail-host*).
if command -v lintian >/dev/null; then
  report=$(lintian --fail-on error,warning "$deb" 2>&1 | grep -v "running with root privileges" || true)
  if ! lintian --fail-on error,warning "$deb" >/dev/null 2>&1; then
    echo "lintian finds fault with the package:"; echo "$report"; exit 1
  fi
fi
work=$(mktemp -d)
trap 'dpkg -r leximo >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
dpkg -i "$deb" >/dev/null
[ "$(command -v leximo)" = /usr/bin/leximo ] || { echo "leximo is not on PATH from the package"; exit 1; }
cd "$work"
mkdir home
# The translation on standard output in the C locale: Shift-JIS, the program's own code.
env -u LEXIMOCFG -u DICPATH -u XDG_DATA_HOME -u FILECODE LC_ALL=C HOME="$work/home" \
  leximo user /usr/share/doc/leximo/samples/fable.txt - -q >out.txt 2>err.txt
# "野ウサギ" (the hare) in Shift-JIS, from the shared basic dictionary.
if ! grep -q "$(printf '\x96\xec\x83\x45\x83\x54\x83\x4d')" out.txt; then
  echo "the packaged program did not translate the sample"; cat err.txt; exit 1
fi
[ -f home/.local/share/leximo/user.dic ] || { echo "no user dictionary in the user's directory"; exit 1; }
# A book, written with the libzip the package depends on: it begins with the stored mimetype.
env -u LEXIMOCFG -u DICPATH -u XDG_DATA_HOME -u FILECODE HOME="$work/home" \
  leximo user /usr/share/doc/leximo/samples/fable.txt fable.epub -q >/dev/null 2>err.txt
if [ "$(head -c 58 fable.epub | tail -c 28)" != "mimetypeapplication/epub+zip" ]; then
  echo "the packaged program did not write the sample's book"; cat err.txt; exit 1
fi
# With the large dictionary packaged, the user dictionary reads with the large chain and "bundled"
# with the bundled one; the attribution of EDICT and WordNet is with the package's documents.
if [ -f /usr/share/leximo/large.dic ]; then
  [ -f /usr/share/doc/leximo/large-LICENSE.txt ] || { echo "no large-LICENSE.txt in /usr/share/doc/leximo"; exit 1; }
  env -u LEXIMOCFG -u DICPATH -u XDG_DATA_HOME -u FILECODE HOME="$work/home" \
    leximo user /usr/share/doc/leximo/samples/fable.txt large.txt -q </dev/null >/dev/null 2>>err.txt
  grep -q largebase large.txt || { echo "the packaged user dictionary does not read with the large chain"; exit 1; }
  env -u LEXIMOCFG -u DICPATH -u XDG_DATA_HOME -u FILECODE HOME="$work/home" \
    leximo bundled /usr/share/doc/leximo/samples/fable.txt bundled.txt -q </dev/null >/dev/null 2>>err.txt
  grep -q /usr/share/leximo/tech bundled.txt || { echo "leximo bundled does not read with the bundled chain"; exit 1; }
fi
# The help files are shipped with their index, so a shared directory is never written to.
for f in /usr/share/leximo/leximo.hlp /usr/share/leximo/basic.grm; do
  grep -q LEXIHELPindexed "$f" || { echo "$f is installed without its index"; exit 1; }
done
leximo --version
echo "Package check passed: $(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version)"
