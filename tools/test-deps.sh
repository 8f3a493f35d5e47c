#!/usr/bin/env bash
# The Debian packages that the tests, the fuzz programs, the benchmarks and CI use beside the
# program's own build (which needs only g++, cmake and make). With no argument, installs those
# missing through apt-get when run as root, or prints the one command that does and fails.
# With --list, prints the packages, one a line.
set -euo pipefail

# g++, cmake, make: the build itself.
# libgtest-dev, libgmock-dev: the unit tests. libbenchmark-dev: bench/.
# libvterm-dev: the terminal emulator of the screen tests (tests/support/screen_session.h).
# tmux, locales: the terminal and the locales of the interactive tests.
# clang, libclang-rt-14-dev: the fuzz programs (make fuzz).
# hunspell-en-us: the affix data of the regular-inflection accuracy test (tests/accuracy).
# man-db, groff-base: the manual page is checked with man --warnings (tests/install).
# chromium, fonts-ipafont-*, tidy: the HTML result is read by a headless browser with Japanese fonts
# and checked by an HTML5 validator (tests/html).
# libzip-dev: the container of the EPUB book (the program builds without it, with no EPUB result);
# epubcheck: the book's validator; python3: the study list read by its csv module (tests/forms).
# lintian: the Debian package is checked by it (tools/check-package.sh).
packages=(g++ cmake make libgtest-dev libgmock-dev libbenchmark-dev tmux locales clang libclang-rt-14-dev
          libvterm-dev hunspell-en-us man-db groff-base chromium fonts-ipafont-gothic fonts-ipafont-mincho tidy
          libzip-dev epubcheck python3 lintian)

if [ "${1:-}" = "--list" ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

need=()
for pkg in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || need+=("$pkg")
done
[ ${#need[@]} -eq 0 ] && exit 0

command="apt-get update && apt-get install -y ${need[*]}"
if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
  echo "Installing the packages the tests need: ${need[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}"
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  echo "Installing the packages the tests need: ${need[*]}" >&2
  sudo -n env DEBIAN_FRONTEND=noninteractive sh -c "apt-get update -qq && apt-get install -y -qq ${need[*]}"
else
  echo "The tests need packages that are not installed. As root, run:" >&2
  echo "  $command" >&2
  exit 1
fi
