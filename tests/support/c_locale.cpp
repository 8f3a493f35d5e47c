// Every test program starts in the C locale, however it is run (by ctest or by hand): the program
// under test writes the screen and a result on standard output in the locale's code, and the
// tests compare its Shift-JIS bytes unless they give a locale of their own.
#include <cstdlib>

namespace {

const bool kCLocale = [] {
  ::setenv("LC_ALL", "C", 1);
  ::setenv("LANG", "C", 1);
  return true;
}();

}  // namespace
