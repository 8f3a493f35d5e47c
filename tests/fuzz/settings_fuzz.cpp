// The setting lookup on arbitrary settings files: the configuration start-up on an arbitrary
// configuration file, every key looked up in it, and a dictionary chain opened with an arbitrary
// settings file (VER, MULTI, FORMAT, PARENT, GRANDPARENT, CHAR0..3, INXSIZE, OPTION, COLOR,
// ANNOUNCE and grammar rules all come from it).
//
// Input: a flags byte, the configuration file, "\n%%\n", the user dictionary's settings file,
// "\n%%\n", the user dictionary's text (a two-entry text when empty). Flags: bit 0 not quiet (the
// screen set-up runs), bit 1 announce the chain, bit 2 trace level 2 (every setting found is
// reported).
#include <cstdio>
#include <cstdlib>

#include "base/options.h"
#include "base/text.h"
#include "dictionary/chain.h"
#include "dictionary/setting_lookup.h"
#include "engine/lookup.h"
#include "settings/config.h"
#include "settings/dictionaries.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzz {

namespace {

constexpr const char* kKeys[] = {"LEXIMOOS",    "KEYDEF", "DICPATH", "LEXIMOHELP", "DISPLAYLINES", "DISPLAYCOLUMNS",
                                 "COLOR",       "OPTION", "LEVEL",   "FASTDRIVE",  "COMSPEC",      "PARENT",
                                 "GRANDPARENT", "CHAR0",  "CHAR1",   "CHAR2",      "CHAR3",        "VER",
                                 "MULTI",       "FORMAT", "INXSIZE", "ANNOUNCE",   "TERMCODE",     "",
                                 "A",           "?",      "*"};

constexpr std::string_view kDefaultText = "apple n りんご ;fruit\nrun v 走る\n";

void check_value(const char* v) {
  if (v == nullptr) return;
  const std::string_view value(v);
  FUZZ_CHECK(value.size() <= 253);
  FUZZ_CHECK(whole_characters(value));
  // A value ends at a blank, a tab, ";" or the line end (a full-width blank that ends it leaves
  // one blank behind, so blanks may remain).
  FUZZ_CHECK(value.find_first_of("\t;\n") == std::string_view::npos);
}

}  // namespace

int settings_entry(const std::uint8_t* data, std::size_t size) {
  reset_state();
  const Input in = split_input(data, size, 3);
  write_file("leximo.cfg", in.parts[0]);
  write_file("user.syn", in.parts[1]);
  write_file("user.dic", in.parts[2].empty() ? kDefaultText : in.parts[2]);
  remove_file("user.inx");

  run_guarded([&] {
    base::set_option(&base::OptionSet::quiet, (in.flags & 1) ? 0 : 1);
    if (in.flags & 4) base::set_option(&base::OptionSet::trace_level, 2);
    ::setenv("LEXIMOCFG", work_path("leximo.cfg").c_str(), 1);
    settings::configuration_startup(work_path("leximo"));
    // The configuration start-up sets the dictionary directory; the chain is opened by full name.
    for (const char* key : kKeys) {
      check_value(dictionary::get_config_value(key));
      dictionary::get_setting(key);  // may come from the environment, which holds anything
    }
    if (const char* colours = dictionary::get_config_value("COLOR")) {
      const base::Text256 copy(colours);
      settings::apply_colour_text(copy.c_str());
    }

    if (settings::opendics(work_path("user").c_str(), (in.flags & 2) ? 1 : 0) != 0) return;
    for (const char* key : kKeys) {
      for (int dic = -1; dic < dictionary::kDictionaryCount; ++dic)
        check_value(dictionary::get_dictionary_value(dic, key));
    }
    base::Text256 part, first, second;
    engine::lookup("apple", part, first, second);
    FUZZ_CHECK(ends_whole(first.view()) && ends_whole(second.view()));
    settings::closedics();
  });
  return 0;
}

}  // namespace fuzz

#ifdef LEXIMO_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::settings_entry(data, size);
}
#endif
