// Fixture for the translation and layout tests: the shared chain fixture with a user dictionary
// and optionally a basic one (written by the test, opened as a chain with their grammar rules) and,
// when a test asks, a result file that receives the copied message classes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/charclass.h"
#include "base/options.h"
#include "base/text.h"
#include "dictionary/chain.h"
#include "dictionary/setting_lookup.h"
#include "engine/idiom.h"
#include "engine/translate.h"
#include "grammar/rules.h"
#include "output/console.h"
#include "output/session.h"
#include "platform/stream.h"
#include "platform/terminal.h"
#include "settings/dictionaries.h"
#include "tests/support/chain_fixture.h"
#include "tests/support/files.h"

namespace translatetest {

namespace fs = std::filesystem;

// The result of one transword or translate call.
struct Word {
  int result = 0;
  std::string part, first, second;
};

// Occurrences of `what` in `text`.
inline int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

class EngineTest : public testsupport::ChainTest {
 protected:
  EngineTest() : ChainTest("lxm_translate_") {}

  // Opens the chain user (-> basic when `basic` is not empty). `config` lines, when given, form a
  // configuration file opened first (LEVEL=...).
  void open_chain(const std::string& user, const std::string& user_syn = "VER=500\n", const std::string& basic = "",
                  const std::string& basic_syn = "VER=500\n", const std::string& config = "") {
    if (!config.empty()) {
      write_file("leximo.cfg", config);
      ASSERT_TRUE(dictionary::open_config_file((dir_ + "/leximo.cfg").c_str()));
    }
    write_file("user.dic", user);
    write_file("user.syn", (basic.empty() ? std::string() : std::string("PARENT=basic\n")) + user_syn);
    if (!basic.empty()) {
      write_file("basic.dic", basic);
      write_file("basic.syn", basic_syn);
    }
    ASSERT_EQ(settings::opendics("user", 0), 0) << screen_;
    screen_.clear();
  }

  Word tw(const char* w) {
    base::Text256 part, first, second;
    Word r;
    r.result = engine::transword(w, part, first, second);
    r.part = part.c_str();
    r.first = first.c_str();
    r.second = second.c_str();
    return r;
  }

  Word tr(const char* w) {
    base::Text256 part, first, second;
    Word r;
    r.result = engine::translate(w, part, first, second, 1, "");
    r.part = part.c_str();
    r.first = first.c_str();
    r.second = second.c_str();
    return r;
  }

  // transword of the first word of `text`, with the text after it as the text position (what the
  // idiom matcher and the context rules read).
  Word tw_in(const char* text) {
    const char* cursor = text;
    base::Text257 word;
    base::getword(word, cursor);
    engine::set_text_position(cursor);
    Word w = tw(word.c_str());
    engine::set_text_position(nullptr);
    return w;
  }
};

}  // namespace translatetest
