#include "base/options.h"

namespace base {

namespace {
OptionSet g_options;
}

const OptionSet& options() { return g_options; }
void set_option(OptionField field, std::int16_t value) { g_options.*field = value; }
void reset_options() { g_options = OptionSet{}; }

ScopedOption::ScopedOption(OptionField field) : field_(field), saved_(g_options.*field) {}
ScopedOption::ScopedOption(OptionField field, std::int16_t value) : ScopedOption(field) { g_options.*field = value; }
ScopedOption::~ScopedOption() { g_options.*field_ = saved_; }

}  // namespace base
