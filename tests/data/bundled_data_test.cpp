// The bundled data of dict/ read by the program's own readers: the user -> technical -> basic chain
// opens from the shipped settings, the grammar rules load as written, every headword and every
// reference target is found through the real index, and the help files hold every page that a
// menu or a dictionary comment points to. The dictionaries are copied to a temporary directory
// first, so the index files the chain builds never land in the source tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/charclass.h"
#include "base/options.h"
#include "base/text.h"
#include "dictionary/chain.h"
#include "dictionary/index.h"
#include "grammar/rules.h"
#include "output/console.h"
#include "output/session.h"
#include "platform/terminal.h"
#include "settings/dictionaries.h"
#include "tests/support/engine_state.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

const fs::path kDictDir = fs::path(LEXIMO_SOURCE_DIR) / "dict";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

bool starts_record(const std::string& line) {
  if (line.empty()) return false;
  unsigned char c = static_cast<unsigned char>(line[0]);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
}

// First field of a record line (up to a tab, a blank or "+") and the field after it.
struct RecordHead {
  std::string first, second, third;
  bool idiom = false;
};

RecordHead head_of(const std::string& line) {
  RecordHead h;
  std::size_t end = line.find_first_of("\t +");
  h.first = line.substr(0, end);
  if (end != std::string::npos && line[end] == '+') h.idiom = true;
  std::istringstream rest(end == std::string::npos ? "" : line.substr(end + 1));
  rest >> h.second >> h.third;
  return h;
}

// Record lines of a shipped dictionary file.
std::vector<std::string> record_lines(const std::string& name) {
  std::vector<std::string> out;
  for (const auto& line : lines_of(testsupport::read_file(kDictDir / name)))
    if (starts_record(line)) out.push_back(line);
  return out;
}

class BundledData : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lxm_bundled_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    testsupport::copy_bundled_data(dir_);
    testsupport::reset_engine_state(dir_.string());
    output::set_display_columns(200);
    output::set_display_lines(100);
    platform::terminal_capture(&out_);
    ASSERT_EQ(settings::opendics("user", 0), 0) << out_;
  }

  void TearDown() override {
    settings::closedics();
    grammar::freesyn();
    platform::terminal_capture(nullptr);
    base::set_char_sets("", "", "", "");
    fs::remove_all(dir_);
  }

  // Text of the record at `offset` in dictionary `dic`'s shipped file, up to its line end.
  static std::string record_at(const std::string& file, std::uint32_t offset) {
    std::string text = testsupport::read_file(kDictDir / file);
    if (offset >= text.size()) return "";
    return text.substr(offset, text.find('\n', offset) - offset);
  }

  // Probes dictionary `dic` for `word` and returns the line of the first word entry found (the
  // record a lookup would read), or "" when the index finds none.
  static std::string find_word_entry(int dic, const std::string& word, const std::string& file) {
    dictionary::set_current_dictionary(dic);
    if (!dictionary::setinx(word.c_str())) return "";
    for (int guard = 0; guard < 1000; ++guard) {
      int t = dictionary::nextinx(word.c_str());
      if (t == 0) return "";
      if (t == ' ') return record_at(file, dictionary::record_offset());
    }
    return "";
  }

  fs::path dir_;
  std::string out_;
};

TEST_F(BundledData, ChainOpensUserTechnicalAndBasicWithTheirFormat) {
  const char* names[] = {"user", "tech", "basic"};
  const char* files[] = {"user.dic", "tech.dic", "basic.dic"};
  for (int dic = 0; dic < 3; ++dic) {
    SCOPED_TRACE(names[dic]);
    ASSERT_TRUE(dictionary::dictionary_open(dic));
    const auto& d = dictionary::dictionary_state(dic);
    EXPECT_EQ(fs::path(d.base_path.c_str()).filename().string(), names[dic]);
    EXPECT_EQ(d.version, 500);
    EXPECT_EQ(d.multi, 2);
    EXPECT_EQ(d.translation_column, 1);
    EXPECT_EQ(d.second_translation_column, 2);
    // the index built from the shipped text holds one slot per record line
    EXPECT_EQ(d.record_count, record_lines(files[dic]).size());
  }
  EXPECT_EQ(dictionary::dictionary_state(0).record_count, 0u);
  EXPECT_GT(dictionary::dictionary_state(2).record_count, 4000u);
}

TEST_F(BundledData, SecondOpeningTrustsTheIndexesBuiltByTheFirst) {
  // SetUp opened the chain once and built the three indexes; closing writes the counts back, and
  // the next opening must take every index as it is.
  settings::closedics();
  out_.clear();
  ASSERT_EQ(settings::opendics("user", 1), 0);
  EXPECT_EQ(out_.find("作りなおします"), std::string::npos) << out_;
  EXPECT_NE(out_.find("基本辞書"), std::string::npos) << out_;
}

TEST_F(BundledData, EveryIdiomKeyParsesIntoWords) {
  // Each element of an idiom key is a word as the translator takes it out of the text (it starts
  // with a letter and getword takes it whole), or a "*" / "~" wildcard.
  for (const char* file : {"tech.dic", "basic.dic"}) {
    for (const std::string& line : record_lines(file)) {
      RecordHead h = head_of(line);
      if (!h.idiom) continue;
      std::string key = line.substr(0, line.find_first_of("\t "));
      std::size_t from = 0;
      for (;;) {
        std::size_t plus = key.find('+', from);
        std::string element = key.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
        if (element != "*" && element != "~") {
          EXPECT_EQ(base::charclass(element.c_str()), base::kClassLetter) << file << ": " << key;
          const char* cursor = element.c_str();
          base::Text257 word;
          base::getword(word, cursor);
          EXPECT_EQ(*cursor, '\0') << file << ": " << key << " element " << element;
        }
        if (plus == std::string::npos) break;
        from = plus + 1;
      }
    }
  }
}

TEST_F(BundledData, GrammarRulesLoadAsWritten) {
  // every rule line of the settings files is taken as a rule of its kind (none of the shipped
  // lines begins with a blank, so the first character tells the kind)
  int regular = 0, first = 0, second = 0;
  for (const char* name : {"user.syn", "tech.syn", "basic.syn"})
    for (const auto& line : lines_of(testsupport::read_file(kDictDir / name))) {
      if (line.size() < 2 || line[1] != '\t') continue;
      if (std::strchr("SsPp", line[0])) ++regular;
      if (line[0] == '1') ++first;
      if (line[0] == '2') ++second;
    }
  ASSERT_GT(regular, 100);
  EXPECT_EQ(grammar::syn_rule_count(), regular);
  EXPECT_EQ(grammar::first_change_count(), first);
  EXPECT_EQ(grammar::second_change_count(), second);
  const grammar::SynRule* rules = grammar::syn_rules();
  for (int i = 0; i < grammar::syn_rule_count(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_NE(std::strchr("SsPp", rules[i].kind), nullptr);
    EXPECT_STRNE(rules[i].base_part, "");
    EXPECT_STRNE(rules[i].pattern, "");
    EXPECT_STRNE(rules[i].inflected_part, "");
  }
  // A change rule whose search text read as empty (a field that begins with "_") would fire on
  // every word; none may.
  for (const auto& [table, count] : {std::pair{grammar::first_change_rules(), grammar::first_change_count()},
                                     std::pair{grammar::second_change_rules(), grammar::second_change_count()}})
    for (int i = 0; i < count; ++i) {
      SCOPED_TRACE(i);
      EXPECT_STRNE(table[i].search, "");
      EXPECT_STRNE(table[i].part_set, "");
    }
  // Rules whose fields the translation depends on, as the program reads them.
  struct Want {
    char kind;
    const char* base;
    const char* pattern;
    const char* replacement;
    const char* first;
    const char* second;
    const char* inflected;
  };
  constexpr Want wants[] = {
      {'s', "v", "ied", "y", "$$^た", "$$^れた", "v"},
      {'s', "v", "??ing", "?", "$$^ている", "$$^こと", "v"},
      {'s', "n", "ves", "fe", "", "", "n"},
      {'S', "a", "ness", "", "$$^さ", "$$^さ", "n"},
      {'S', "v", "ment", "", "$する$", "$$^こと", "n"},
      {'P', "a", "un", "", "不", "非", "a"},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.pattern);
    bool found = false;
    for (int i = 0; i < grammar::syn_rule_count() && !found; ++i) {
      const grammar::SynRule& r = rules[i];
      if (r.kind == w.kind && std::strcmp(r.pattern, w.pattern) == 0 &&
          std::strcmp(r.replacement, w.replacement) == 0 && std::strcmp(r.base_part, w.base) == 0) {
        found = true;
        EXPECT_STREQ(r.first_ending, w.first);
        EXPECT_STREQ(r.second_ending, w.second);
        EXPECT_STREQ(r.inflected_part, w.inflected);
      }
    }
    EXPECT_TRUE(found);
  }
}

TEST_F(BundledData, EveryHeadwordIsFoundThroughTheIndex) {
  const char* files[] = {"user.dic", "tech.dic", "basic.dic"};
  for (int dic = 0; dic < 3; ++dic) {
    std::set<std::string> seen;
    for (const auto& line : record_lines(files[dic])) {
      RecordHead h = head_of(line);
      if (h.idiom || !seen.insert(h.first).second) continue;
      // the first word entry the index reaches for the headword is this headword's own
      std::string got = find_word_entry(dic, h.first, files[dic]);
      ASSERT_FALSE(got.empty()) << files[dic] << ": " << h.first;
      EXPECT_EQ(head_of(got).first, h.first) << files[dic];
    }
  }
}

TEST_F(BundledData, EveryReferenceTargetIsAWordEntry) {
  int references = 0;
  for (const auto& line : record_lines("basic.dic")) {
    RecordHead h = head_of(line);
    if (h.idiom || h.second.empty() || h.second[0] != '=') continue;
    ++references;
    std::string target = find_word_entry(2, h.third, "basic.dic");
    ASSERT_FALSE(target.empty()) << line;
    EXPECT_NE(head_of(target).second[0], '=') << "reference to a reference: " << line;
  }
  EXPECT_GT(references, 250);
}

TEST_F(BundledData, CharacterClassesOfTheBasicSettingsKeepContractionsWhole) {
  // CHAR2 makes the apostrophe an inner character, CHAR0 makes ! and ? end a sentence.
  struct Case {
    const char* text;
    const char* word;
  };
  constexpr Case cases[] = {
      {"don't go", "don't"}, {"it's late", "it's"}, {"o'clock.", "o'clock"}, {"Mr. Bennet", "Mr."}, {"it?  No", "it"},
  };
  for (const Case& c : cases) {
    const char* cursor = c.text;
    base::Text256 word;
    base::getword(word, cursor);
    EXPECT_STREQ(word.c_str(), c.word);
    EXPECT_FALSE(find_word_entry(2, word.c_str(), "basic.dic").empty()) << c.word;
  }
  EXPECT_EQ(base::charclass("! x"), base::kClassEnd);
  EXPECT_EQ(base::charclass("? x"), base::kClassEnd);
}

TEST_F(BundledData, CapitalisedHeadwordComesBeforeTheSameWordInSmallLetters) {
  // A small-letter headword also matches capitals in the text, so the capitalised entry must be
  // probed first for both to be reachable.
  EXPECT_EQ(head_of(find_word_entry(2, "March", "basic.dic")).first, "March");
  EXPECT_EQ(head_of(find_word_entry(2, "march", "basic.dic")).first, "march");
}

// Topics of a help file: every keyword of every "@@" line, and the targets of its menus.
struct HelpFile {
  std::set<std::string> keywords;
  std::vector<std::string> targets;
  int pages = 0;
};

HelpFile read_help(const std::string& name) {
  HelpFile h;
  bool in_menu = false;
  for (const auto& line : lines_of(testsupport::read_file(kDictDir / name))) {
    if (line.rfind("@@", 0) == 0) {
      ++h.pages;
      std::istringstream words(line.substr(2));
      std::string w;
      while (words >> w) {
        std::size_t k = w.find_first_not_of(".-");
        if (k != std::string::npos) h.keywords.insert(w.substr(k));
      }
      in_menu = false;
      continue;
    }
    bool menu_line = line.rfind("@ ", 0) == 0 || (in_menu && line.rfind("&", 0) == 0);
    in_menu = menu_line;
    if (!menu_line) continue;
    std::istringstream items(line.substr(1));
    std::string item;
    while (items >> item)
      if (item.size() > 2 && item[1] == ':') h.targets.push_back(item.substr(2));
  }
  return h;
}

TEST_F(BundledData, HelpMenusAndCommentTopicsLeadToExistingPages) {
  for (const char* name : {"leximo.hlp", "basic.grm"}) {
    SCOPED_TRACE(name);
    HelpFile h = read_help(name);
    EXPECT_TRUE(h.keywords.count("menu"));
    EXPECT_GT(h.pages, 15);
    EXPECT_FALSE(h.targets.empty());
    for (const auto& t : h.targets) EXPECT_TRUE(h.keywords.count(t)) << t;
    // the program appends the index itself; the shipped files carry none
    EXPECT_EQ(testsupport::read_file(kDictDir / name).find("LEXIHELPindexed"), std::string::npos);
  }
  // ";=>topic" in a dictionary comment opens that topic of the basic dictionary's grammar file
  HelpFile grm = read_help("basic.grm");
  int topics = 0;
  for (const auto& line : lines_of(testsupport::read_file(kDictDir / "basic.dic"))) {
    for (std::size_t at = line.find(";=>"); at != std::string::npos; at = line.find(";=>", at + 3)) {
      std::string topic = line.substr(at + 3, line.find_first_of(" \t;", at + 3) - (at + 3));
      ++topics;
      EXPECT_TRUE(grm.keywords.count(topic)) << topic;
    }
  }
  EXPECT_GT(topics, 5);
}

TEST_F(BundledData, HelpHasAPageForEverySwitchAndCommand) {
  HelpFile h = read_help("leximo.hlp");
  for (char letter : std::string("abcdefijlmnpqstux"))
    EXPECT_TRUE(h.keywords.count(std::string("switch-") + letter)) << letter;
  for (const char* command :
       {"dic",    "from",  "to",        "text",       "option",     "list",       "insert", "delete",
        "modify", "merge", "multiline", "singleline", "grammar",    "help",       "hlp",    "sys",
        "color",  "level", "edit",      "end",        "dictionary", "grammarrule"})
    EXPECT_TRUE(h.keywords.count(command)) << command;
}

}  // namespace
