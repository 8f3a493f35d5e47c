#include "dictionary/chain.h"

namespace dictionary {

namespace {
DictionaryState g_dictionaries[kDictionaryCount];
int g_current = kBasicDictionary;
int g_last_open = -1;
engine::Text256 g_level;

int clamp_number(int dic) { return dic >= 0 && dic < kDictionaryCount ? dic : 0; }
}  // namespace

DictionaryState& dictionary_state(int dic) { return g_dictionaries[clamp_number(dic)]; }
DictionaryState& current_dictionary() { return g_dictionaries[g_current]; }
int current_dictionary_number() { return g_current; }
void set_current_dictionary(int dic) { g_current = clamp_number(dic); }
int last_open_dictionary() { return g_last_open; }
bool dictionary_open(int dic) { return dic >= 0 && dic < kDictionaryCount && g_dictionaries[dic].is_open(); }
platform::Stream* settings_stream(int dic) {
  if (dic < 0 || dic >= kDictionaryCount || !g_dictionaries[dic].settings_stream.is_open()) return nullptr;
  return &g_dictionaries[dic].settings_stream;
}
const engine::TextBuf& level_string() { return g_level; }

int opendics(const char*, int) { return 1; }
int opendic(const char*) { return 0; }
int openinx(const char*) { return 0; }
void closedic(int) {}
void closedics() {}

}  // namespace dictionary
