#include "dictionary/rebuild.h"

namespace dictionary {

void makeinx() {}

}  // namespace dictionary
