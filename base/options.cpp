#include "base/options.h"

namespace settings {

namespace {
OptionSet g_options;
}

OptionSet& options() { return g_options; }
void reset_options() { g_options = OptionSet{}; }

}  // namespace settings
