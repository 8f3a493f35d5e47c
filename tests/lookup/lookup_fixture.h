// Fixture for the lookup and idiom tests: the shared chain fixture with up to three small
// dictionaries (user, technical, basic) written by the test and opened as a chain with their
// grammar rules.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/charclass.h"
#include "base/options.h"
#include "base/text.h"
#include "dictionary/chain.h"
#include "engine/idiom.h"
#include "engine/lookup.h"
#include "grammar/rules.h"
#include "output/console.h"
#include "output/session.h"
#include "platform/terminal.h"
#include "settings/dictionaries.h"
#include "tests/support/chain_fixture.h"
#include "tests/support/files.h"

namespace lookuptest {

namespace fs = std::filesystem;

// The result of one lookup.
struct Found {
  int result = 0;
  std::string part, first, second;
};

class LookupTest : public testsupport::ChainTest {
 protected:
  LookupTest() : ChainTest("lxm_lookup_") {}

  // Writes the chain user -> tech -> basic (a dictionary with empty text is left out, and the
  // chain ends before it) and opens it with the grammar rules. `syn` lines go to every settings
  // file that exists: VER, MULTI and rules.
  void open_chain(const std::string& user, const std::string& tech = "", const std::string& basic = "",
                  const std::string& user_syn = "VER=500\n", const std::string& tech_syn = "VER=500\n",
                  const std::string& basic_syn = "VER=500\n") {
    testsupport::write_chain(dir_, {user, user_syn}, {tech, tech_syn}, {basic, basic_syn});
    ASSERT_EQ(settings::opendics("user", 0), 0) << screen_;
    grammar::loadsyn();
    screen_.clear();
  }

  Found look(const char* word) {
    base::Text256 part, first, second;
    Found f;
    f.result = engine::lookup(word, part, first, second);
    f.part = part.c_str();
    f.first = first.c_str();
    f.second = second.c_str();
    return f;
  }

  // Looks up the first word of `text` with the idiom matcher reading the text after it.
  Found look_in(const char* text) {
    const char* cursor = text;
    base::Text257 word;
    base::getword(word, cursor);
    engine::set_text_position(cursor);
    Found f = look(word.c_str());
    engine::set_text_position(nullptr);
    return f;
  }

  int used_slots() const {
    int n = 0;
    for (int i = 0; i < engine::kCommentSlotCount; ++i)
      if (engine::comment_slot(i).counter != 0) ++n;
    return n;
  }
};

}  // namespace lookuptest
