// leximo-index-help FILE...: appends the help viewer's index to each help file that has none, so
// that the help files installed with the program never need to be written when they are read.
// A file that already carries its index is left as it is. Exit status 1 when a file cannot be
// opened for updating or its index cannot be written.
#include <cstdio>

#include "help/help.h"
#include "platform/stream.h"

int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    platform::Stream s;
    if (!s.open(argv[i], "r+b")) {
      std::fprintf(stderr, "leximo-index-help: %s: cannot open for updating\n", argv[i]);
      status = 1;
      continue;
    }
    if (help::indexed_start(s) >= 0) continue;
    const bool written = help::makehelpinx(s) >= 0;
    if (!s.close() || !written) {
      std::fprintf(stderr, "leximo-index-help: %s: the index could not be written\n", argv[i]);
      status = 1;
    }
  }
  return status;
}
