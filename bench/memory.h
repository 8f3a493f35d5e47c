// Memory measures shared by the benchmarks.
#pragma once

#include <sys/resource.h>

#include <fstream>
#include <string>

namespace bench {

// Peak resident set of this process, in kB.
inline long peak_rss_kb() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Private memory of a process: the heap, the stack and anonymous mappings ("Anonymous" of
// /proc/PID/smaps_rollup). Pages of mapped files belong to the page cache and do not count, even
// when only this process maps them (smaps then calls them Private_Clean). -1 when unreadable.
inline long private_kb_of(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/smaps_rollup");
  std::string key;
  long v;
  while (in >> key) {
    if (key == "Anonymous:") {
      in >> v;
      return v;
    }
    in.ignore(1 << 20, '\n');
  }
  return -1;
}

// Private memory of this process now.
inline long private_kb() { return private_kb_of("self"); }

}  // namespace bench
