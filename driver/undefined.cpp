#include "driver/undefined.h"

namespace driver {
namespace {

engine::Text256 g_last_undefined;

}  // namespace

engine::Text256& last_undefined_word() { return g_last_undefined; }

void handle_undefined_word(const char* word, engine::TextBuf& /*part*/, engine::TextBuf& /*first*/,
                           engine::TextBuf& /*second*/) {
  g_last_undefined.assign(word ? word : "");
  // With M 0 the word is laid out with the texts the translator left for it. Registering on the
  // spot (M 1) and automatic registration (M 2, 3) go through the `.insert` command.
}

}  // namespace driver
