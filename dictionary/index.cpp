#include "dictionary/index.h"

namespace dictionary {

std::uint32_t hashword(const char*) { return 0; }
std::uint32_t sizeinx(std::uint32_t) { return 3989; }
int setinx(const char*) { return 0; }
int nextinx(const char*) { return 0; }
std::uint32_t addinx(const char*, std::uint32_t) { return 0; }

}  // namespace dictionary
