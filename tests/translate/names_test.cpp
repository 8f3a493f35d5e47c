// Names: a capitalised word inside a sentence reads as a name, shown as written, when the chain
// knows it only as a verb, writes it as a bare name, or when a title stands before it;
// capitalised common words, entries written with the capital, idioms and a sentence's first word
// keep the dictionaries' reading.
#include "engine/names.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/translate/translate_fixture.h"

namespace translatetest {
namespace {

constexpr char kDictionary[] =
    "bash\tv\t叩く\t_\n"
    "brown\ta\t茶色の\t_\n"
    "general\tan\t一般的な\t将軍\n"
    "essential\ta\t必須の\t_\n"
    "public\tan\t公の\t公衆\n"
    "license\tn\t免許\t_\n"
    "run\tv\t走る\t_\n"
    "lee\tn\t風下\t_\n"
    "Lee\ton\tLee\tLee\n"
    "mark\tvn\t印をつける\t印\n"
    "Mark\ton\tMark\tMark\n"
    "York\tno\tヨーク\t_\n"
    "may\tx\tかもしれない\t_\n"
    "May\tno\t5月\t_\n"
    "new\ta\t新しい\t_\n"
    "New+York\tニューヨーク\t_\n"
    "Dr.\tn\t博士\t_\n"
    "use\tvn\t使う\t_\n"
    "GNU\tn\tGNU\t_\n";

class NamesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    open_chain(kDictionary);
  }
  void TearDown() override {
    engine::set_word_before("");
    EngineTest::TearDown();
  }

  // transword of the first word of `text` with `before` as the word before it in its sentence.
  Word tw_after(const char* before, const char* text) {
    engine::set_word_before(before);
    Word w = tw_in(text);
    engine::set_word_before("");
    return w;
  }
};

TEST_F(NamesTest, CapitalisedWordsReadAsNamesOrAsWordsByTheEvidence) {
  struct Case {
    const char* before;  // "" at a sentence's start
    const char* text;
    const char* first;  // the first translation, the word itself for a name
    bool name;
  };
  const Case cases[] = {
      // names
      {"use", "Bash daily", "Bash", true},  // verb-only word inside a sentence
      {"Dr.", "Brown met", "Brown", true},  // after a title, whatever the word reads as
      {"met", "Lee there", "Lee", true},    // the chain's bare name entry before its noun
      {"met", "Mark and", "Mark", true},    // the same for a verb-noun word
      {"Dr.", "Brown.", "Brown", true},     // ... a sentence's last word, shown without its period
      // words
      {"the", "General Public", "一般的な", false},  // a capitalised adjective that is also a noun
      {"General", "Public License", "公の", false},
      {"or", "Essential packages", "必須の", false},       // an adjective only: a term in title case
      {"met", "Brown there", "茶色の", false},             // ... also where it is a name: only a title tells
      {"Public", "License is", "免許", false},             // a noun
      {"", "Run the", "走る", false},                      // a sentence's first word
      {"done.", "Run it", "走る", false},                  // after a sentence's end
      {"", "Mark the", "印をつける", false},               // the first word's common reading before the name
      {"to", "New York", "新しい++>ニューヨーク", false},  // the first word of an idiom of the text
      {"New", "York today", "ヨーク", false},              // an entry written with the capital
      {"in", "May 3rd", "5月", false},                     // the entry written with the capital, not may
      {"", "May I", "5月", false},                         // ... wherever the word stands
      {"you", "may go", "かもしれない", false},
      {"brown", "bash it", "叩く", false},  // a small letter
      {"the", "GNU system", "GNU", false},  // an acronym reads as its entry
  };
  for (const Case& c : cases) {
    const Word w = tw_after(c.before, c.text);
    EXPECT_EQ(w.result, 1) << c.text;
    EXPECT_EQ(w.first, c.first) << c.before << " | " << c.text;
    EXPECT_EQ(w.part == std::string(engine::kNamePart), c.name) << c.before << " | " << c.text << ": " << w.part;
  }
}

TEST_F(NamesTest, TheReadingFollowsAChangedChain) {
  // What the chain holds for a capitalised word is kept for the run, and forgotten when a file of
  // the chain changes: opened again with bash as a noun, Bash is that noun.
  ASSERT_EQ(tw_after("use", "Bash daily").first, "Bash");
  open_chain("bash\tn\tバッシュ\t_\nuse\tvn\t使う\t_\n");
  EXPECT_EQ(tw_after("use", "Bash daily").first, "バッシュ");
}

TEST_F(NamesTest, AWordLookedUpOnItsOwnReadsAsTheDictionariesSay) {
  // No word before it (the editor's word check, a list of words): no name reading.
  const Word w = tw_in("Bash");
  EXPECT_EQ(w.first, "叩く");
  EXPECT_EQ(w.part, "v");
}

}  // namespace
}  // namespace translatetest
