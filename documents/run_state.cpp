#include "documents/run_state.h"

#include "base/charclass.h"
#include "base/options.h"
#include "dictionary/chain.h"
#include "dictionary/setting_lookup.h"
#include "documents/units.h"
#include "engine/idiom.h"
#include "engine/inflection.h"
#include "grammar/rules.h"
#include "output/message.h"
#include "output/session.h"
#include "settings/config.h"
#include "settings/dictionaries.h"

namespace documents {

void reset_translation_state() {
  engine::reset_comments();
  engine::set_text_position(nullptr);
  engine::set_analysis_depth(0);
  engine::set_rule_cursor(0);
}

void reset_run_state(bool quiet) {
  settings::closedics();
  grammar::freesyn();
  dictionary::close_config_file();
  base::reset_options();
  base::set_option(&base::OptionSet::quiet, quiet ? 1 : 0);
  output::reset_colour_codes();
  output::set_guide_mode(false);
  close_documents();
  set_saved_assist_level(0);
  settings::set_help_file_name("");
  base::set_char_sets("", "", "", "");
  dictionary::set_current_dictionary(dictionary::kBasicDictionary);
  reset_translation_state();
}

}  // namespace documents
