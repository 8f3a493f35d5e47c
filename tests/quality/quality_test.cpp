// Translation quality on ordinary English: sentences with the expected translation of the words
// that matter, translated end to end by the real program on the bundled chain (user -> tech ->
// basic) and on the large dictionary's chain. The large chain's cases skip when the large
// dictionary has not been made ("make large-dict"; CI makes it).
//
// Each case names a source word as it stands in the result's source line and a text that its
// translation block must hold; the result is read in layout 0 (source line, translation line),
// where a word's translation starts in the column of the word.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource(LEXIMO_SOURCE_DIR);

// The text translated: one paragraph per family of faults. Source words are unique where a case
// names them, so that the first block of a word is the one meant.
constexpr const char* kText =
    "He reached the town. She preached to them. The letter was unsealed. She sealed another.\n\n"
    "The hare fell fast asleep. At last he rose.\n\n"
    "He looked at it. She gave up the plan. They woke up early. He went on.\n\n"
    "All rights reserved. It was May 3rd. Send it to New York in the U.S. today.\n\n"
    "A two-year-old boy is well-known. Send an e-mail.\n\n"
    "The source code of the programs. The cat was petted, then plugged, slotted and spiralling.\n\n"
    "I know that he has gone. She had never been there. That is right.\n";

struct Case {
  const char* word;  // the source block, as the result's source line shows it
  const char* want;  // a text its translation holds
  const char* why;
  const char* unwanted = nullptr;  // a text it must not hold
  int nth = 0;                     // which block of the word (0: the first)
};

// Expected on both chains.
constexpr Case kCommon[] = {
    {"reached", "着いた", "one suffix rule to a known word wins over -d and the re- prefix"},
    {"preached", "説教した", "the same for pre-"},
    {"fell", "落ちた++>ぐっすり眠り込んだ", "idiom whose last element carries the sentence's period, in the past"},
    {"At", "++>ついに", "at+last, an idiom that does not end a sentence"},
    {"looked", "見た++>を見た", "a rule's ending goes on the word and on its idiom"},
    {"gave", "与えた++>あきらめた", "a reference's tense goes on the target's idiom"},
    {"woke", "目を覚ました++>目を覚ました", "the same for a reference whose idiom is the word itself"},
    {"went", "行った++>続けた", "went on: past on both"},
    {"rights", "権利", "the plural noun of the licences"},
    {"reserved", "予約した", "the bundled chain's reading by rule, not a large headword of its own"},
    {"unsealed", "開封された", "the passive of the verb unseal, not un- + the noun seal"},
    {"sealed", "封をした", "the verb's form of a noun-first entry (seal nv アザラシ 封をする)"},
    {"May", "5月", "the month: a capitalised headword before the modal may"},
    {"3rd", "3日", "a day number: the ordinal's ending after the digit"},
    {"All", "すべての", "all rights: a plural that is a word of its own is no form of right", "++>"},
    {"New", "++>ニューヨーク", "New York"},
    {"U.S", "米国", "an abbreviation with its periods"},
    {"two-year-old", "2歳の", "a hyphenated age by the rule for -year-old on the number"},
    {"well-known", "よく知られた", "a hyphenated headword"},
    {"e-mail", "電子メール", "a hyphenated technical word"},
    {"that", "ということ", "the conjunction before a subject", "その"},
    {"has", "(完了)", "the perfect: has before a past participle", "持つ"},
    {"had", "(過去完了)", "the past perfect, past an adverb", "持った"},
    {"been", "であった", "the participle keeps its own past reading"},
    {"That", "それは", "the pronoun before a verb", "その"},
};

// Sentences of real texts (the LGPL-2.1 preamble, the gzip manual, NEWS files and changelogs of
// Debian packages), one paragraph per family of readings by context, rules and idioms.
constexpr const char* kRealText =
    "The licenses for most software are designed to take away your freedom to share and change it. "
    "Whenever possible, each file is replaced by one with the extension. This feature is only intended to "
    "help conversion. These are used when decompressing the file. Please note that the SVN has been "
    "converted to Git. It is not known.\n\n"
    "To protect your rights, we need to make restrictions. You can use it too. They can relink them with "
    "the library after making changes to the library. It uses the extension instead of truncating a file.\n\n"
    "You must give the recipients all the rights that we gave you. Names are not truncated on systems which "
    "do not have a limit on file name length. When we speak of free software, we are referring to freedom "
    "of use. The message we issue now explains that the option is gone. The Japanese Era name will be "
    "changed on May 1, 2019.\n\n"
    "Bash now saves and restores state. This relieves me of the burden. The kernel believes the device.\n\n"
    "By default, disable method call timeouts. It leaves mode bits of existing files unchanged. "
    "Previously, the second name server was used. Do not reopen stdin on exec.\n\n"
    "Replacing a symlink with its linked file truncates... a lot. It loves to fail to load images\u2026 a "
    "lot.\n\n"
    "Use -t 0 to turn it off. Fix it (Closes: #271946) to users. We do not believe it is exploitable in "
    "practice. Start patching from the last possible starting point.\n";

// Expected on both chains, in kRealText.
constexpr Case kInContext[] = {
    // be, get + a past participle: the passive, in the sense of the verb
    {"are", "(受身)", "are designed: the passive", "である"},
    {"designed", "設計され", "are designed", "設計した"},
    {"replaced", "られる", "is replaced by: the passive, present", "った"},
    {"intended", "意図され", "is only intended: the adverb passed over", "つもり"},
    {"used", "使われる", "are used: the adjective entry used, read as use + -ed", "慣れた"},
    {"been", "(受身)", "has been converted"},
    {"converted", "された", "has been converted"},
    {"known", "知られる", "is not known: 知っている has no passive, 知る has"},
    {"changed", "変えられる", "will be changed"},
    // to before a verb, a modal before a verb
    {"to", "(不定詞)", "designed to take: the infinitive", "へ"},
    {"help", "助ける", "to help: the verb's sense of a noun-first entry", "助け "},
    {"use", "使う", "can use", "使用"},
    {"to", "へ", "changes to the library: the preposition", nullptr, 5},
    // a preposition before -ing: the gerund
    {"making", "作ること", "after making changes"},
    {"truncating", "切り詰めること", "instead of truncating"},
    // that, which, when
    {"that", "ところの", "the rights that we gave you: the relative pronoun", "ということ", 1},
    {"that", "ということ", "explains that the option: the conjunction", nullptr, 2},
    {"which", "ところの", "systems which do not have", "どちら"},
    {"When", "とき", "When we speak: the conjunction", "いつ"},
    // Please at the start of a sentence; on before a month
    {"Please", "どうぞ", "Please note", "喜ばせる"},
    {"on", "に", "on May 1", "の上に", 2},
    // verbs in -ves
    {"saves", nullptr, "Bash now saves: the verb save", "安全"},
    {"relieves", nullptr, "This relieves me: the verb relieve", "安心"},
    {"believes", "信じる", "The kernel believes: the verb believe", "信念"},
    // prefixes only where the result reads as a word
    {"disable", "無効", "disable: not dis- + able", "不"},
    {"unchanged", nullptr, "unchanged: not un- + changed", "不変え"},
    {"Previously", nullptr, "Previously: the adverb of previous", "前的に"},
    {"reopen", "再び開", "re- before a verb"},
    // an ellipsis ends a word like a period, written as three periods or as one character
    {"truncates", "切り詰める", "truncates... a lot (the block without its periods)"},
    {"images", nullptr, "images\u2026: the ellipsis character ends the word"},
    // idioms
    {"turn", "++>消す", "turn it off: the particle after a pronoun"},
    {"(Closes:", nullptr, "Closes: #271946) to: no close+to across the bracket", "++>"},
    {"do", nullptr, "do not believe it is exploitable in: no do+*+in across six words", "++>", 1},
    {"starting", "始め", "starting point: its own reading before the idiom's"},
};

// Expected on the large chain: its technical vocabulary, and verb senses that WordNet gives
// words its entries hold as nouns (a null `want`: translated, not left as the source word).
constexpr Case kLarge[] = {
    {"source", "++>ソースコード", "the technical dictionary's idiom, before the basic and large ones"},
    {"programs", "プログラム", "the technical dictionary's word wins over the basic one's"},
    {"petted", nullptr, "pet, a noun first, with a verb sense"},
    {"plugged", nullptr, "plug as a verb"},
    {"slotted", nullptr, "slot as a verb"},
    {"spiralling", nullptr, "spiral as a verb, with the doubled l"},
};

// The translation blocks of a layout-0 result: source word -> its translation, first block first.
std::multimap<std::string, std::string> blocks_of(const std::string& result) {
  std::multimap<std::string, std::string> blocks;
  std::vector<std::string> lines;
  std::istringstream in(result);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string& src = lines[i];
    const std::string& tr = lines[i + 1];
    // A source line is followed by a translation line of about its length; headers are not.
    if (src.empty() || tr.empty() || src[0] == ' ' || src.find('\t') != std::string::npos) continue;
    std::vector<std::size_t> starts;
    for (std::size_t c = 0; c < src.size(); ++c)
      if (src[c] != ' ' && (c == 0 || src[c - 1] == ' ')) starts.push_back(c);
    for (std::size_t k = 0; k < starts.size(); ++k) {
      const std::size_t from = starts[k];
      const std::size_t to = k + 1 < starts.size() ? starts[k + 1] : std::string::npos;
      std::string word = src.substr(from, to == std::string::npos ? to : to - from);
      // The word without the blanks and the punctuation that may follow it in its block.
      // (and an ellipsis character after it)
      const std::string ellipsis = "\u2026";
      for (bool cut = true; cut;) {
        cut = false;
        while (!word.empty() && (word.back() == ' ' || word.back() == ',' || word.back() == '.')) word.pop_back();
        if (word.size() > ellipsis.size() &&
            word.compare(word.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0) {
          word.resize(word.size() - ellipsis.size());
          cut = true;
        }
      }
      std::string translation = from < tr.size() ? tr.substr(from, to == std::string::npos ? to : to - from) : "";
      blocks.emplace(word, translation);
    }
  }
  return blocks;
}

class Quality : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lxm_quality_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    testsupport::write_program_config(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Copies the chain's files; false when one is missing.
  bool copy_chain(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      if (!fs::exists(kSource / "dict" / name)) return false;
      fs::copy_file(kSource / "dict" / name, dir_ / name, fs::copy_options::overwrite_existing);
    }
    return true;
  }

  // Translates kText with the chain of `user` and returns the result file.
  std::string translate(const char* user) {
    {
      std::ofstream text(dir_ / "text.txt", std::ios::binary);
      text << kText;
    }
    return translate_file(user, dir_ / "text.txt", "");
  }

  // Translates a document with the chain of `user` and the options, and returns the result file.
  std::string translate_file(const char* user, const fs::path& document, const std::string& options) {
    const fs::path result = dir_ / "text.out";
    fs::remove(result);
    const std::string cmd = "cd '" + dir_.string() + "' && LEXIMOCFG='" + (dir_ / "test.cfg").string() + "' '" +
                            LEXIMO_BINARY + "' " + user + " '" + document.string() + "' text.out -q -l250 " + options +
                            " </dev/null >'" + (dir_ / "screen.txt").string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd << "\n"
                                                               << testsupport::read_file(dir_ / "screen.txt");
    return testsupport::read_file(result);
  }

  template <std::size_t N>
  void expect_cases(const std::string& result, const char* chain, const Case (&cases)[N]) {
    const auto blocks = blocks_of(result);
    for (const Case& c : cases) {
      auto [it, end] = blocks.equal_range(c.word);
      for (int i = 0; i < c.nth && it != end; ++i) ++it;
      if (it == end) {
        ADD_FAILURE() << chain << ": no block for " << c.word << "\n" << result;
        continue;
      }
      if (c.want == nullptr) {
        EXPECT_EQ(it->second.find(c.word), std::string::npos)
            << chain << ": " << c.word << " -> " << it->second << " (" << c.why << ")";
      } else {
        EXPECT_NE(it->second.find(c.want), std::string::npos)
            << chain << ": " << c.word << " -> " << it->second << " (" << c.why << ")";
      }
      if (c.unwanted != nullptr) {
        EXPECT_EQ(it->second.find(c.unwanted), std::string::npos)
            << chain << ": " << c.word << " -> " << it->second << " (" << c.why << ")";
      }
    }
  }

  fs::path dir_;
};

// The words of a P1 result (part-of-speech marks on) that came out undefined: the source word
// stands as its translation, marked "[?]".
std::set<std::string> undefined_words(const std::string& result) {
  std::set<std::string> words;
  const std::string mark = "[?]";
  for (std::size_t at = result.find(mark); at != std::string::npos; at = result.find(mark, at + mark.size())) {
    std::size_t from = at;
    while (from > 0) {
      const char c = result[from - 1];
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '\'' || c == '-' || c == '.')) break;
      --from;
    }
    if (from < at) words.insert(result.substr(from, at - from));
  }
  return words;
}

// "an" carries the comment ";=>articles": the result shows that page of the grammar help of the
// dictionary that holds the entry, and no message of a missing help file.
void expect_grammar_help(const std::string& result, const char* chain) {
  EXPECT_NE(result.find("articles 冠詞"), std::string::npos) << chain << "\n" << result;
  EXPECT_EQ(result.find("[FILE002]"), std::string::npos) << chain << "\n" << result;
}

TEST_F(Quality, BundledChain) {
  ASSERT_TRUE(copy_chain({"user.dic", "user.syn", "tech.dic", "tech.syn", "basic.dic", "basic.syn", "basic.grm"}));
  const std::string result = translate("user");
  expect_cases(result, "bundled chain", kCommon);
  expect_grammar_help(result, "bundled chain");
}

TEST_F(Quality, LargeChain) {
  if (!copy_chain({"largeuser.dic", "largeuser.syn", "largebase.dic", "largebase.syn", "large.dic", "large.syn"}))
    GTEST_SKIP() << "no large dictionary in " << kSource / "dict"
                 << " (make large-dict)";
  copy_chain({"largebase.grm"});  // made with the others; without it the help check fails
  const std::string result = translate("largeuser");
  expect_cases(result, "large chain", kCommon);
  expect_cases(result, "large chain", kLarge);
  expect_grammar_help(result, "large chain");
}

TEST_F(Quality, ReadingsInContextOnBothChains) {
  ASSERT_TRUE(copy_chain({"user.dic", "user.syn", "tech.dic", "tech.syn", "basic.dic", "basic.syn", "basic.grm"}));
  {
    std::ofstream text(dir_ / "real.txt", std::ios::binary);
    text << kRealText;
  }
  expect_cases(translate_file("user", dir_ / "real.txt", ""), "bundled chain", kInContext);
  if (!copy_chain({"largeuser.dic", "largeuser.syn", "largebase.dic", "largebase.syn", "large.dic", "large.syn"}))
    GTEST_SKIP() << "no large dictionary in " << kSource / "dict"
                 << " (make large-dict)";
  expect_cases(translate_file("largeuser", dir_ / "real.txt", ""), "large chain", kInContext);
}

}  // namespace

namespace {

TEST_F(Quality, LargeChainLeavesNoWordUndefinedThatTheBundledChainTranslates) {
  // The samples and the licence texts of the machine, word by word: every word that the bundled
  // chain translates, the large chain translates too. The licences also hold "rights" (権利).
  if (!copy_chain({"user.dic", "user.syn", "tech.dic", "tech.syn", "basic.dic", "basic.syn", "largeuser.dic",
                   "largeuser.syn", "largebase.dic", "largebase.syn", "large.dic", "large.syn"}))
    GTEST_SKIP() << "no large dictionary in " << kSource / "dict"
                 << " (make large-dict)";
  std::vector<fs::path> texts = {kSource / "samples" / "fable.txt", kSource / "samples" / "prose.txt",
                                 kSource / "samples" / "technical.txt"};
  for (const char* name : {"GPL-3", "LGPL-3", "Apache-2.0", "Artistic", "BSD", "MPL-2.0", "GFDL-1.3", "CC0-1.0"})
    if (fs::exists(fs::path("/usr/share/common-licenses") / name))
      texts.push_back(fs::path("/usr/share/common-licenses") / name);
  ASSERT_GT(texts.size(), 3u) << "no licence texts in /usr/share/common-licenses";
  bool rights_seen = false;
  for (const fs::path& text : texts) {
    const std::string bundled = translate_file("user", text, "-p1");
    const std::string large = translate_file("largeuser", text, "-p1");
    ASSERT_FALSE(bundled.empty() || large.empty()) << text;
    const std::set<std::string> bundled_undefined = undefined_words(bundled);
    std::vector<std::string> worse;
    for (const std::string& w : undefined_words(large))
      if (bundled_undefined.count(w) == 0) worse.push_back(w);
    std::printf("%s: %zu words undefined on the bundled chain, %zu on the large chain\n", text.filename().c_str(),
                bundled_undefined.size(), undefined_words(large).size());
    EXPECT_TRUE(worse.empty()) << text << ": translated by the bundled chain only: " << testing::PrintToString(worse);
    if (std::string(testsupport::read_file(text)).find(" rights") != std::string::npos) {
      rights_seen = true;
      EXPECT_NE(bundled.find("権利[n]"), std::string::npos) << text;
      EXPECT_NE(large.find("権利[n]"), std::string::npos) << text;
    }
  }
  EXPECT_TRUE(rights_seen);
}

}  // namespace
