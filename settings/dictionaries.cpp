#include "settings/dictionaries.h"

#include "base/charclass.h"
#include "base/text.h"
#include "dictionary/chain.h"
#include "dictionary/setting_lookup.h"
#include "grammar/rules.h"
#include "output/message.h"
#include "settings/config.h"
#include "settings/switches.h"

namespace settings {

namespace {

constexpr const char* kAnnounceLabels[dictionary::kDictionaryCount] = {"ユーザー辞書：", "専門用語辞書：",
                                                                       "基本辞書辞書："};
constexpr const char* kCharSetKeys[4] = {"CHAR0", "CHAR1", "CHAR2", "CHAR3"};

}  // namespace

int opendics(const char* name, int announce) {
  base::Text256 user_name(name ? name : "");  // `name` may live in a buffer that lookups reuse
  closedics();

  dictionary::set_current_dictionary(dictionary::kUserDictionary);
  if (!dictionary::opendic(user_name.c_str())) {
    dictionary::set_last_open_dictionary(-1);
    return 1;
  }
  base::Text256 parent, grandparent;
  dictionary::copy_dictionary_value(dictionary::kUserDictionary, "PARENT", parent);
  bool has_grandparent = dictionary::copy_dictionary_value(dictionary::kUserDictionary, "GRANDPARENT", grandparent);

  const base::Text256 user_base(dictionary::dictionary_state(dictionary::kUserDictionary).base_path.view());
  dictionary::set_current_dictionary(dictionary::kTechnicalDictionary);
  if (!dictionary::opendic(parent.c_str())) {
    dictionary::set_base_path(dictionary::kTechnicalDictionary, user_base.view());
    dictionary::set_base_path(dictionary::kBasicDictionary, user_base.view());
    dictionary::set_last_open_dictionary(dictionary::kUserDictionary);
  } else {
    if (!has_grandparent) dictionary::copy_dictionary_value(dictionary::kTechnicalDictionary, "PARENT", grandparent);
    dictionary::set_current_dictionary(dictionary::kBasicDictionary);
    if (!dictionary::opendic(grandparent.c_str())) {
      dictionary::set_base_path(dictionary::kBasicDictionary, user_base.view());
      dictionary::set_last_open_dictionary(dictionary::kTechnicalDictionary);
    } else {
      dictionary::set_last_open_dictionary(dictionary::kBasicDictionary);
    }
  }

  base::Text256 sets[4];
  for (int k = 0; k < 4; ++k) dictionary::copy_dictionary_value(-1, kCharSetKeys[k], sets[k]);
  base::set_char_sets(sets[0].view(), sets[1].view(), sets[2].view(), sets[3].view());
  const char* level = dictionary::get_config_value("LEVEL");
  dictionary::set_level_string(level ? level : "");

  base::Text256 option;
  if (announce && dictionary::copy_dictionary_value(dictionary::kUserDictionary, "OPTION", option)) {
    output::put_messagef(output::kSystemClass, "ユーザー辞書からのオプション　　： %s\n", option.c_str());
    apply_options(option);
  }

  for (int dic = dictionary::kUserDictionary; dic <= dictionary::kBasicDictionary; ++dic) {
    dictionary::set_current_dictionary(dic);
    dictionary::openinx(announce ? kAnnounceLabels[dic] : "");
  }

  base::Text256 colours;
  if (dictionary::copy_dictionary_value(dictionary::kUserDictionary, "COLOR", colours))
    apply_colour_text(colours.c_str());

  grammar::loadsyn();
  dictionary::set_current_dictionary(dictionary::kBasicDictionary);  // the opened chain starts from it
  return 0;
}

void closedics() {
  grammar::freesyn();
  dictionary::close_chain();
}

}  // namespace settings
