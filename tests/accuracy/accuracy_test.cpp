// Inflection accuracy of the large dictionary's chain (largeuser -> largebase -> large, made by
// "make large-dict") on forms whose bases are known from outside LEXIMO's own rules:
//   - irregular forms: WordNet's exception lists (noun, verb, adj, adv .exc), every form one of
//     whose bases is a word entry of the chain in the list's part of speech (forms that the
//     hand-made basic dictionary enters as words of their own are counted apart);
//   - regular forms: the inflections (-s, -ed, -ing, -er, -est, 's) that Hunspell's en_US affix
//     file derives from the stems of its word list, where a stem is a word entry of the chain in
//     a part of speech that the inflection is made from, less the forms that are headwords
//     themselves, every k-th of them; the share of forms whose bases have such a part of speech
//     is the dictionaries' part-of-speech coverage;
//   - trap words that only look inflected (after, really, unit, ...), which must be found whole.
//
// "Translated through the right base": the word translates, and one of its bases lies on its
// path. The path is the word, then each candidate that the grammar rules confirmed (read from the
// SYN and SYN2 lines of trace level 2: at every depth the last candidate named before the depth's
// confirmation), then the targets of the reference entries that the last form's lookup follows.
// So "went" (a reference to go) has the path went, go; "studies" studies, study; "after" after.
// Idioms and naturalisation are off while measuring: neither changes which entry is reached.
//
// The figures are printed (LEXIMO_ACCURACY_ALL=1 lists every failure); the tests fail below the
// figures reached when the measurement was set up. Without the generated dictionaries or the
// packages (wordnet-base, hunspell-en-us) those tests are skipped; CI makes and installs them
// before the tests run. The bundled chain's tests need neither.
#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/charclass.h"
#include "base/options.h"
#include "base/text.h"
#include "dictionary/chain.h"
#include "dictionary/records.h"
#include "engine/idiom.h"
#include "engine/lookup.h"
#include "engine/translate.h"
#include "grammar/rules.h"
#include "output/console.h"
#include "output/session.h"
#include "platform/terminal.h"
#include "settings/dictionaries.h"
#include "tests/accuracy/word_sets.h"
#include "tests/support/engine_state.h"

namespace {

namespace fs = std::filesystem;
using accuracytest::FormBases;

// The dictionaries measured: the source tree's dict/, or LEXIMO_ACCURACY_DICT (another build
// of them, for a comparison).
const fs::path kDict = std::getenv("LEXIMO_ACCURACY_DICT") != nullptr ? fs::path(std::getenv("LEXIMO_ACCURACY_DICT"))
                                                                      : fs::path(LEXIMO_SOURCE_DIR) / "dict";
const fs::path kWordNet = "/usr/share/wordnet";
const fs::path kHunspell = "/usr/share/hunspell";

// The figures reached when the measurement was set up, rounded down (per cent; with Debian's
// edict 2021.02.03, wordnet-base 3.0 and hunspell-en-us 2020.12.07 they were 96.91, 99.84 and
// 83.70).
constexpr double kIrregularFloor = 96.5;
constexpr double kRegularFloor = 99.5;
constexpr double kCoverageFloor = 83.5;
constexpr double kIrregularAnyPartFloor = 95.0;
constexpr const char* kStale = "(dictionaries made by an older importer are remade by \"make large-dict\")";
// About this many regular forms are measured.
constexpr std::size_t kRegularSample = 3000;

// The chain's files; the large chain also needs the generated ones.
constexpr const char* kBundledFiles[] = {"user.dic", "user.syn", "tech.dic", "tech.syn", "basic.dic", "basic.syn"};
constexpr const char* kLargeFiles[] = {"largeuser.dic", "largeuser.syn", "largebase.dic",
                                       "largebase.syn", "large.dic",     "large.syn"};

// Words that only look inflected or derived (-er, -ly, un-, -s, -ed, -ing, -est).
constexpr const char* kTrapWords[] = {
    "after",   "really",   "unit",    "lest",    "chest",   "bus",    "this",   "his",      "news",    "series",
    "species", "during",   "red",     "bed",     "need",    "king",   "sing",   "thing",    "nothing", "always",
    "perhaps", "gas",      "yes",     "us",      "plus",    "less",   "unless", "business", "famous",  "status",
    "thus",    "basis",    "ceiling", "evening", "hundred", "sacred", "early",  "only",     "family",  "under",
    "uncle",   "interest", "corner",  "river",   "summer",  "forest", "honest", "lens",     "bless",   "chess"};
// More of them that only the large dictionary knows.
constexpr const char* kLargeTrapWords[] = {"bias", "virus",  "bonus", "greed",  "bully", "wholly", "ply",
                                           "sly",  "thesis", "atlas", "canvas", "iris",  "lotus",  "walrus"};

// How one word was translated.
struct Reading {
  int result = 0;
  std::string part, first;
  std::vector<std::string> path;  // the word, the confirmed candidates, the reference targets
  bool by_rule = false;           // a grammar rule took part
};

// Shift-JIS to UTF-8 for the listing of the failures (bytes that do not convert are dropped).
std::string utf8(const std::string& sjis) {
  iconv_t cd = iconv_open("UTF-8//IGNORE", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return sjis;
  std::string out(sjis.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(sjis.data());
  char* dst = out.data();
  std::size_t in_left = sjis.size(), out_left = out.size();
  iconv(cd, &in, &in_left, &dst, &out_left);
  iconv_close(cd);
  out.resize(out.size() - out_left);
  return out;
}

std::string join(const std::vector<std::string>& v, const char* sep) {
  std::string s;
  for (const auto& x : v) s += (s.empty() ? "" : sep) + x;
  return s;
}

class Accuracy : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lxm_accuracy_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    testsupport::reset_engine_state(dir_.string());
    platform::terminal_capture(&out_);
  }

  void TearDown() override {
    settings::closedics();
    grammar::freesyn();
    engine::reset_comments();
    platform::terminal_capture(nullptr);
    base::reset_options();
    fs::remove_all(dir_);
  }

  // Copies the chain's files into the temporary directory (its index is built there) and opens
  // the chain from `user`. False when a file is missing.
  template <std::size_t N>
  bool open_chain(const char* const (&files)[N], const char* user) {
    for (const char* name : files) {
      if (!fs::exists(kDict / name)) return false;
      fs::copy_file(kDict / name, dir_ / name, fs::copy_options::overwrite_existing);
    }
    if (settings::opendics(user, 0) != 0) return false;
    grammar::loadsyn();
    // The translation as the dictionaries and rules make it: no idioms appended, no
    // naturalisation (whose trace lines would drown the rules' ones).
    base::set_option(&base::OptionSet::idiom, 0);
    base::set_option(&base::OptionSet::natural, 0);
    out_.clear();
    return true;
  }

  bool open_large() { return open_chain(kLargeFiles, "largeuser"); }

  // Every k-th form of `forms` that is not a headword itself (a headword is found as written,
  // never through a base), about `size` of them; `headwords` counts the ones left out.
  FormBases sample_of(const FormBases& forms, std::size_t size, std::size_t& headwords) {
    std::vector<const FormBases::value_type*> candidates;
    for (const auto& fb : forms) {
      std::string part, target;
      if (entry(fb.first, part, target))
        ++headwords;
      else
        candidates.push_back(&fb);
    }
    FormBases sample;
    const std::size_t step = std::max<std::size_t>(1, candidates.size() / size);
    for (std::size_t i = 0; i < candidates.size(); i += step) sample.insert(*candidates[i]);
    return sample;
  }

  // The word entry of `word` that a lookup reaches first: its part of speech, and for a
  // reference entry the target ("" for a word entry). False when no dictionary has the word.
  bool entry(const std::string& word, std::string& part, std::string& target, int* dictionary = nullptr) {
    part.clear();
    target.clear();
    if (!engine::finddic(word.c_str())) return false;
    if (dictionary != nullptr) *dictionary = dictionary::current_dictionary_number();
    const dictionary::DictionaryState& d = dictionary::current_dictionary();
    base::Text256 field;
    dictionary::getfield(dictionary::text_stream(), field, " \t");
    part = field.c_str();
    bool reference = !part.empty() && part[0] == (d.version < 500 ? 'd' : '=');
    if (reference) {
      part.erase(0, 1);
      field.clear();
      dictionary::getfield(dictionary::text_stream(), field, " \t");
      target = field.c_str();
      if (target.empty()) target = "?";  // a reference without a target: no word entry
    }
    return true;
  }

  // A word entry (not a reference) whose part of speech has `letter` (any part when 0).
  bool word_entry(const std::string& word, char letter) {
    std::string part, target;
    if (!entry(word, part, target) || !target.empty()) return false;
    return letter == 0 || part.find(letter) != std::string::npos;
  }

  // Translates `word` as a word of the text and reads its path from the trace.
  Reading read(const std::string& word) {
    base::set_option(&base::OptionSet::trace_level, 2);
    out_.clear();
    base::Text256 part, first, second;
    Reading r;
    r.result = engine::transword(word.c_str(), part, first, second);
    base::set_option(&base::OptionSet::trace_level, 0);
    r.part = part.c_str();
    r.first = first.c_str();
    r.path.push_back(word);
    if (r.result != 1) return r;

    // candidate[d]: the last candidate named at depth d; confirmed[d]: the depth's analysis
    // confirmed it. A new candidate at depth d voids what deeper levels confirmed before it.
    std::map<int, std::string> candidate;
    std::map<int, bool> confirmed;
    // The trace lines come framed by the screen's escape sequences: each one is read from its
    // ":dd:SYNk:" to the next escape, carriage return or line feed.
    for (std::size_t at = out_.find(":SYN"); at != std::string::npos; at = out_.find(":SYN", at + 4)) {
      if (at < 3 || out_[at - 3] != ':' || at + 5 >= out_.size()) continue;
      int depth = std::atoi(out_.c_str() + at - 2);
      char kind = out_[at + 4];
      std::string line = out_.substr(at, out_.find_first_of("\x1b\r\n", at) - at);
      if (kind == ' ') {
        std::size_t arrow = line.find(" -> ");
        std::size_t bracket = line.rfind('[');
        if (arrow == std::string::npos || bracket == std::string::npos || bracket < arrow) continue;
        candidate[depth] = line.substr(arrow + 4, bracket - arrow - 4);
        confirmed.erase(confirmed.upper_bound(depth - 1), confirmed.end());
      } else if (kind == '2') {
        confirmed[depth] = true;
      }
    }
    for (int d = 1; confirmed.count(d) != 0 && candidate.count(d) != 0; ++d) {
      r.path.push_back(candidate[d]);
      r.by_rule = true;
    }
    // References followed by the lookup of the last form (at most a few steps: the engine
    // itself stops a cycle).
    std::string part_found, target;
    for (int step = 0; step < 8 && entry(r.path.back(), part_found, target) && !target.empty(); ++step)
      r.path.push_back(target);
    return r;
  }

  // The share of `forms` translated through one of their bases, printed with the failures (each
  // base with its part of speech in the chain).
  double measure(const char* title, const FormBases& forms) {
    std::size_t right = 0;
    std::vector<std::string> wrong;
    for (const auto& [form, bases] : forms) {
      Reading r = read(form);
      bool ok = false;
      if (r.result == 1)
        for (std::size_t i = 1; i < r.path.size() && !ok; ++i) ok = bases.count(r.path[i]) != 0;
      if (ok) {
        ++right;
        continue;
      }
      std::string known;
      for (const auto& b : bases) {
        std::string part, target;
        entry(b, part, target);
        known += (known.empty() ? "" : " ") + b + "[" + part + "]";
      }
      wrong.push_back(form + " (" + known + "): " +
                      (r.result == 1 ? join(r.path, " > ") + " [" + r.part + "] " + utf8(r.first) : "undefined"));
    }
    double share = forms.empty() ? 0 : 100.0 * static_cast<double>(right) / static_cast<double>(forms.size());
    char figure[160];
    std::snprintf(figure, sizeof figure, "%s: %zu of %zu through the right base (%.2f %%)", title, right, forms.size(),
                  share);
    std::cout << figure << "\n";
    // LEXIMO_ACCURACY_ALL=1 lists every failure.
    std::size_t shown =
        std::getenv("LEXIMO_ACCURACY_ALL") != nullptr ? wrong.size() : std::min<std::size_t>(wrong.size(), 40);
    for (std::size_t i = 0; i < shown; ++i) std::cout << "  " << wrong[i] << "\n";
    if (shown < wrong.size()) std::cout << "  ... " << wrong.size() - shown << " more\n";
    return share;
  }

  // Words that look inflected and must be found as written. Returns the ones that are not, each
  // with what became of it.
  template <std::size_t N>
  std::vector<std::string> reduced_traps(const char* const (&words)[N]) {
    std::vector<std::string> reduced;
    for (const char* word : words) {
      Reading r = read(word);
      if (r.result != 1 || r.by_rule)
        reduced.push_back(std::string(word) + ": " + (r.result == 1 ? join(r.path, " > ") : "undefined"));
    }
    return reduced;
  }

  // The forms of WordNet's exception lists with the bases that the chain holds as word entries:
  // in the list's part of speech, or (any_part) in any part of speech. False when a list is
  // missing.
  bool exception_pairs(FormBases& pairs, bool any_part) {
    struct List {
      const char* file;
      char letter;  // the part of speech the base must have
    };
    constexpr List kLists[] = {{"noun.exc", 'n'}, {"verb.exc", 'v'}, {"adj.exc", 'a'}, {"adv.exc", 'd'}};
    for (const List& l : kLists) {
      FormBases list;
      if (!accuracytest::read_exceptions((kWordNet / l.file).string(), list)) return false;
      for (const auto& [form, bases] : list)
        for (const auto& b : bases)
          if (word_entry(b, any_part ? 0 : l.letter)) pairs[form].insert(b);
    }
    return true;
  }

  // Leaves out the forms that the hand-made dictionaries enter as words of their own (wedding,
  // left, ground; thought 思った): that is their authors' choice. Word entries of the generated
  // large dictionary are measured: keeping one before its base is the importer's decision. The
  // large dictionary stands in the chain's third place.
  std::vector<std::string> drop_own_words(FormBases& pairs) {
    std::vector<std::string> own;
    for (auto it = pairs.begin(); it != pairs.end();) {
      std::string part, target;
      int dic = -1;
      if (entry(it->first, part, target, &dic) && target.empty() && dic != dictionary::kBasicDictionary) {
        own.push_back(it->first);
        it = pairs.erase(it);
      } else {
        ++it;
      }
    }
    return own;
  }

  fs::path dir_;
  std::string out_;
};

TEST_F(Accuracy, TrapWordsOfTheBundledChainAreFoundWhole) {
  ASSERT_TRUE(open_chain(kBundledFiles, "user")) << out_;
  std::vector<std::string> reduced = reduced_traps(kTrapWords);
  std::cout << "trap words reduced (bundled chain): " << reduced.size() << " of " << std::size(kTrapWords) << "\n";
  EXPECT_TRUE(reduced.empty()) << join(reduced, "\n");
}

TEST_F(Accuracy, FormsOfTheBundledChainGoThroughTheirBase) {
  // The path as the measurement reads it, on forms where the order of the rules decides between
  // two bases that both exist.
  ASSERT_TRUE(open_chain(kBundledFiles, "user")) << out_;
  struct Case {
    const char* form;
    const char* base;
  };
  constexpr Case cases[] = {
      {"went", "go"},       {"children", "child"}, {"carried", "carry"},   {"studies", "study"}, {"mates", "mate"},
      {"boxes", "box"},     {"wishes", "wish"},    {"potatoes", "potato"}, {"serves", "serve"},  {"wolves", "wolf"},
      {"knives", "knife"},  {"stares", "stare"},   {"hoped", "hope"},      {"stopped", "stop"},  {"walked", "walk"},
      {"shining", "shine"}, {"hoping", "hope"},    {"running", "run"},     {"relying", "rely"},  {"lying", "lie"},
      {"dying", "die"},     {"tying", "tie"},      {"happier", "happy"},   {"wider", "wide"},    {"fox's", "fox"},
      {"foxes'", "fox"},
  };
  for (const Case& c : cases) {
    Reading r = read(c.form);
    EXPECT_EQ(r.result, 1) << c.form;
    EXPECT_EQ(r.path.back(), c.base) << c.form << ": " << join(r.path, " > ");
  }
}

TEST_F(Accuracy, TrapWordsOfTheLargeChainAreFoundWhole) {
  if (!open_large()) GTEST_SKIP() << "no large dictionary in " << kDict << " (make large-dict)";
  std::vector<std::string> reduced = reduced_traps(kTrapWords);
  for (const auto& r : reduced_traps(kLargeTrapWords)) reduced.push_back(r);
  std::cout << "trap words reduced (large chain): " << reduced.size() << " of "
            << std::size(kTrapWords) + std::size(kLargeTrapWords) << "\n";
  RecordProperty("trap_words_reduced", static_cast<int>(reduced.size()));
  EXPECT_TRUE(reduced.empty()) << join(reduced, "\n");
}

TEST_F(Accuracy, IrregularFormsFromWordNetGoThroughTheirBase) {
  if (!open_large()) GTEST_SKIP() << "no large dictionary in " << kDict << " (make large-dict)";
  FormBases pairs;
  if (!exception_pairs(pairs, false))
    GTEST_SKIP() << "no WordNet exception lists in " << kWordNet << " (package wordnet-base)";
  std::vector<std::string> own = drop_own_words(pairs);
  std::cout << "irregular forms entered as words of their own by the hand-made dictionaries: " << own.size() << " ("
            << join(own, " ") << ")\n";
  ASSERT_GT(pairs.size(), 500u) << "too few exception forms with a base in the chain";
  double share = measure("irregular forms (WordNet)", pairs);
  RecordProperty("irregular_percent", std::to_string(share));
  EXPECT_GE(share, kIrregularFloor) << kStale;
}

TEST_F(Accuracy, IrregularFormsWhoseBaseIsInTheChainInAnyPartOfSpeechGoThroughIt) {
  // The same lists, counting every form whose base the chain holds at all: a base entered only as
  // a noun still has to carry its verb's irregular forms (the chain's entries need the senses).
  if (!open_large()) GTEST_SKIP() << "no large dictionary in " << kDict << " (make large-dict)";
  FormBases pairs;
  if (!exception_pairs(pairs, true))
    GTEST_SKIP() << "no WordNet exception lists in " << kWordNet << " (package wordnet-base)";
  drop_own_words(pairs);
  ASSERT_GT(pairs.size(), 500u) << "too few exception forms with a base in the chain";
  double share = measure("irregular forms (WordNet), bases of any part of speech", pairs);
  RecordProperty("irregular_any_part_percent", std::to_string(share));
  EXPECT_GE(share, kIrregularAnyPartFloor) << kStale;
}

TEST_F(Accuracy, RegularFormsFromTheHunspellAffixesGoThroughTheirBase) {
  if (!open_large()) GTEST_SKIP() << "no large dictionary in " << kDict << " (make large-dict)";
  std::ifstream aff(kHunspell / "en_US.aff"), dic(kHunspell / "en_US.dic");
  if (!aff || !dic) GTEST_SKIP() << "no Hunspell en_US affix data in " << kHunspell << " (package hunspell-en-us)";
  // The inflections measured, with the parts of speech of the bases they are made from: plural
  // and third person, past, -ing, comparative (or agent noun), superlative, possessive.
  struct Flag {
    char flag;
    const char* parts;
  };
  constexpr Flag kFlags[] = {{'S', "nv"}, {'D', "v"}, {'G', "v"}, {'R', "adv"}, {'T', "ad"}, {'M', "n"}};
  std::string flags;
  for (const Flag& f : kFlags) flags += f.flag;
  std::vector<accuracytest::SuffixRule> rules = accuracytest::read_suffix_rules(aff, flags);
  ASSERT_GE(rules.size(), 15u) << "the affix file lost its inflection flags";
  // A form counts when its base is a word entry of the chain in a part of speech that the
  // inflection is made from, as for the irregular forms: "alarmed" only where the chain knows
  // "alarm" as a verb. The share of forms whose bases are there in such a part of speech is the
  // dictionaries' coverage of the parts of speech that English uses its words in: a figure of
  // its own.
  FormBases fitting, lacking;
  for (const accuracytest::Stem& s : accuracytest::read_stems(dic)) {
    if (!accuracytest::plain_word(s.word) || s.word.size() < 2) continue;
    std::vector<accuracytest::Derived> forms = accuracytest::expand(s.word, s.flags, rules);
    std::string part, target;
    if (forms.empty() || !entry(s.word, part, target) || !target.empty()) continue;
    for (const auto& d : forms) {
      if (d.form == s.word || !accuracytest::plain_word(d.form)) continue;
      const char* parts = "";
      for (const Flag& f : kFlags)
        if (f.flag == d.flag) parts = f.parts;
      (part.find_first_of(parts) != std::string::npos ? fitting : lacking)[d.form].insert(s.word);
    }
  }
  for (const auto& fb : fitting) lacking.erase(fb.first);
  std::size_t headwords = 0;
  FormBases sample = sample_of(fitting, kRegularSample, headwords);
  const double coverage =
      100.0 * static_cast<double>(fitting.size()) / static_cast<double>(fitting.size() + lacking.size());
  char figure[200];
  std::snprintf(figure, sizeof figure,
                "regular forms: %zu with a base of a fitting part of speech (%zu of them headwords themselves), "
                "%zu whose bases have other parts of speech only (part-of-speech coverage %.2f %%)",
                fitting.size(), headwords, lacking.size(), coverage);
  std::cout << figure << "\n";
  RecordProperty("part_of_speech_coverage_percent", std::to_string(coverage));
  EXPECT_GE(coverage, kCoverageFloor) << kStale;
  ASSERT_GT(sample.size(), 1000u) << "too few regular forms with a base in the chain";
  double share = measure("regular forms (Hunspell en_US)", sample);
  RecordProperty("regular_percent", std::to_string(share));
  EXPECT_GE(share, kRegularFloor) << kStale;
}

}  // namespace
