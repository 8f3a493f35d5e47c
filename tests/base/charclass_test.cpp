#include "base/charclass.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/options.h"
#include "base/sjis.h"

namespace {

using base::charclass;

// Every test starts from the defaults: J off and no CHAR0..CHAR3 settings.
class CharClassTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    base::reset_options();
    base::set_char_sets("", "", "", "");
  }
  static void hiragana(bool on) { base::set_option(&base::OptionSet::hiragana, on ? 1 : 0); }
};

struct ClassCase {
  std::string text;
  std::size_t pos;
  int cls;
};

void expect_classes(const std::vector<ClassCase>& cases) {
  for (const ClassCase& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\" at " + std::to_string(c.pos));
    EXPECT_EQ(charclass(c.text.c_str() + c.pos), c.cls);
  }
}

TEST_F(CharClassTest, PeriodsCommasAndNewlines) {
  expect_classes({
      {"end.  Next", 3, 0},  // two blanks after the period end the sentence
      {"end. \tNext", 3, 0}, {"end. \nNext", 3, 0}, {"end. ", 3, 0},   {"end. \"x", 3, 0},
      {"Mr. Smith", 2, 2},  // one blank: the period stays in the word
      {"e.g. this", 1, 2},   {"e.g. this", 3, 2},   {"end.", 3, 0},    {"end.\"", 3, 0},
      {"end.'", 3, 0},       {"end.\n", 3, 0},      {"end.\tx", 3, 0}, {"3.14", 1, 2},
      {"a.b", 1, 2},         {"1,000", 1, 2},       {"a, b", 1, 1},    {"a,b", 1, 1},
      {"a\nb", 1, 1},    // a line break inside a paragraph
      {"a\n\nb", 1, 0},  // a blank line
      {"a\n b", 1, 0},       {"a\n\tb", 1, 0},      {"a\n", 1, 0},
  });
}

TEST_F(CharClassTest, SingleBytes) {
  expect_classes({
      {"", 0, 0},     {"\x01", 0, 0}, {"\r", 0, 0},   {"\x1F", 0, 0}, {" ", 0, 1},    {"\t", 0, 1},   {"+", 0, 1},
      {"!", 0, 1},    {"'", 0, 1},    {"-", 0, 1},    {"\x7F", 0, 1}, {"A", 0, 3},    {"Z", 0, 3},    {"a", 0, 3},
      {"z", 0, 3},    {"0", 0, 2},    {"9", 0, 2},    {"\xA1", 0, 0},  // half-width ideographic full stop
      {"\xA5", 0, 1},                                                  // half-width punctuation
      {"\xA6", 0, 3},                                                  // half-width katakana letters
      {"\xB1", 0, 3}, {"\xDF", 0, 3}, {"\x80", 0, 1}, {"\xA0", 0, 1}, {"\xFD", 0, 1}, {"\xFF", 0, 1},
  });
}

TEST_F(CharClassTest, DoubleByteCharacters) {
  expect_classes(
      {
          {"〆", 0, 3},       {"〇", 0, 1},       {"ー", 0, 2},       {"々", 0, 2},
          {"\x81\x52", 0, 2},  // ヽ, first of the inner marks
          {"\x81\x5C", 0, 2},  // ―, last of them
          {"\x81\x51", 0, 1},  // ＿ just before them
          {"\x81\x5D", 0, 1},  // ‐ just after them
          {"　", 0, 1},       {"、", 0, 1},       {"。", 0, 1},       {"\x81\xFC", 0, 1},  // ◯, the last symbol
          {"\x87\x90", 0, 1},  // ≒ among the machine-specific symbols
          {"\x87\x9C", 0, 1}, {"\x87\x8F", 0, 3}, {"\x87\x9D", 0, 3}, {"ア", 0, 3},
          {"ヒ", 0, 3},       {"日", 0, 3},       {"Ａ", 0, 3},       {"０", 0, 3},
          {"\x84\x9F", 0, 3},  // box drawing
          {"あ", 0, 1},        // hiragana with J off
          {"\x82", 0, 1},      // a lead byte just before the end is a broken character
          {"a\x93", 1, 1},
      });
}

TEST_F(CharClassTest, HiraganaFollowTheJSwitch) {
  const std::string text = "日本の";
  base::Text257 word;
  const char* cur = text.c_str();
  base::getword(word, cur);
  EXPECT_EQ(word.view(), "日本");
  EXPECT_EQ(charclass(cur), 1);

  hiragana(true);
  cur = text.c_str();
  base::getword(word, cur);
  EXPECT_EQ(word.view(), "日本の");
  EXPECT_EQ(*cur, '\0');
  EXPECT_EQ(charclass("ぁ"), 3);
  EXPECT_EQ(charclass("ん"), 3);
  EXPECT_EQ(charclass("ー"), 2);  // the switch touches hiragana only
}

TEST_F(CharClassTest, CharacterSets) {
  struct Case {
    const char* sets[4];
    ClassCase c;
  } cases[] = {
      {{"!?", "", "", ""}, {"Stop!", 4, 0}},
      {{"!?", "", "", ""}, {"Why?", 3, 0}},
      {{"", "", "", "_"}, {"_init", 0, 3}},
      {{"", "#", "", "#"}, {"a#b", 1, 1}},  // the lower set wins
      {{"", "", "-", ""}, {"well-known", 4, 2}},
      {{"", ".", "", ""}, {"3.14", 1, 1}},      // sets come before the period rule
      {{" ", "", "", ""}, {"a\tb", 1, 0}},      // a TAB is looked up as a space
      {{"", "", "", "+"}, {"in+order", 2, 1}},  // '+' is never looked up
      {{"", "", "", "\n"}, {"a\nb", 1, 1}},
      {{"", "", "", "\x01"}, {"\x01", 0, 0}},  // nor are control characters
      {{"", "", "", "\xA5"}, {"\xA5", 0, 3}},  // half-width bytes are
      {{"", "", "ー", ""}, {"[", 0, 1}},       // ー ends in 0x5B, which is no '[' member
      {{"", "", "", "ー"}, {"ー", 0, 2}},      // nor are double-byte characters looked up
      {{"", "", "", "[ー"}, {"[", 0, 3}},
  };
  for (const Case& k : cases) {
    base::set_char_sets(k.sets[0], k.sets[1], k.sets[2], k.sets[3]);
    expect_classes({k.c});
  }

  // The sets are copies: the caller's buffer may change afterwards.
  std::string value = "_";
  base::set_char_sets("", "", "", value);
  value = "x";
  EXPECT_EQ(charclass("_"), 3);
  base::set_char_sets("", "", "", "");
  EXPECT_EQ(charclass("_"), 1);
}

// The classification written out rule by rule, in the order the rules apply, searching the sets
// (as kept: each cut to 255 bytes) character by character on every call.
int classify_by_rules(const unsigned char* p, const std::string (&sets)[4], bool hiragana) {
  unsigned ch = p[0];
  auto blank = [](unsigned c) { return c == ' ' || c == '\t'; };
  if (ch == '\n') return (blank(p[1]) || p[1] == '\n' || p[1] == 0) ? 0 : 1;
  if (ch == '\t') ch = ' ';
  if (ch < 0x20) return 0;
  if (base::is_lead(static_cast<unsigned char>(ch))) {
    if (p[1] == 0) return 1;
    const unsigned k = ch << 8 | p[1];
    if (k == 0x8159) return 3;
    if (k == 0x815A) return 1;
    if (k >= 0x8152 && k <= 0x815C) return 2;
    if (k <= 0x81FC) return 1;
    if (k >= 0x8790 && k <= 0x879C) return 1;
    if (k >= 0x829F && k <= 0x82F1) return hiragana ? 3 : 1;
    return 3;
  }
  if (ch == '+') return 1;
  for (int k = 0; k < 4; ++k) {
    const std::string& set = sets[k];
    for (std::size_t i = 0; i < set.size(); ++i) {
      if (base::is_lead(set[i]) && i + 1 < set.size()) {
        ++i;  // a double-byte member: neither of its bytes is a single-byte member
        continue;
      }
      if (static_cast<unsigned char>(set[i]) == ch) return k;
    }
  }
  auto quote = [](unsigned c) { return c == '"' || c == '\''; };
  if (ch == '.') {
    const unsigned n = p[1];
    if (n == 0 || n == '\t' || n == '\n' || quote(n)) return 0;
    if (n != ' ') return 2;
    const unsigned m = p[2];
    return (blank(m) || m == '\n' || quote(m) || m == 0) ? 0 : 2;
  }
  if (ch == ',') return (p[1] >= '0' && p[1] <= '9') ? 2 : 1;
  if (ch == 0xA1) return 0;
  if (ch >= '0' && ch <= '9') return 2;
  if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= 0xA6 && ch <= 0xDF)) return 3;
  return 1;
}

// Every first byte, with every second byte and the third bytes that matter, under set contents
// that touch each rule: the class looked up must be the class the rules give.
TEST_F(CharClassTest, ByteTableAgreesWithTheRules) {
  std::string long_set(254, '#');
  long_set += "ア!";  // cut to 255 bytes, ア does not fit: neither it nor the ! is a member
  const std::string contents[][4] = {
      {"", "", "", ""},
      {"!?", "", "", "_"},
      {"", "#", "", "#"},
      {".,", " ", "+\n\x01", "\t"},
      {"aZ", "09", "\xA1\xA0\x80", "\xFD\xFE\xFF"},
      {"", "", "ア", ""},     // 0x83 0x41: the 'A' is a trail byte, no member
      {"", "x\x83", "", ""},  // a lone lead byte at the end
      {"", "", long_set, ""},
      {"", "", " !\"#$%&'()*,-./0123456789:;<=>?@[\\]^_`{|}~", "ABCxyz\xA6\xDF"},
  };
  // The third byte is read only after a period and a blank.
  const std::vector<unsigned char> after_blank = {0, ' ', '\t', '\n', '"', '\'', 'a', '1', 0x83};
  const std::vector<unsigned char> otherwise = {0, 'a'};
  for (const auto& given : contents) {
    base::set_char_sets(given[0], given[1], given[2], given[3]);
    std::string sets[4];
    for (int k = 0; k < 4; ++k) sets[k] = base::Text256(given[k]).c_str();
    for (bool on : {false, true}) {
      hiragana(on);
      int mismatches = 0;
      for (unsigned b = 0; b < 256; ++b)
        for (unsigned n = 0; n < 256; ++n)
          for (unsigned char m : n == ' ' ? after_blank : otherwise) {
            const unsigned char text[] = {static_cast<unsigned char>(b), static_cast<unsigned char>(n), m, 0};
            const int want = classify_by_rules(text, sets, on);
            const int got = charclass(reinterpret_cast<const char*>(text));
            if (got != want && ++mismatches <= 5)
              ADD_FAILURE() << "bytes " << b << " " << n << " " << int{m} << " sets \"" << sets[0] << "\" \"" << sets[1]
                            << "\" \"" << sets[2] << "\" \"" << sets[3] << "\" J " << on << ": " << got
                            << " instead of " << want;
          }
    }
  }
}

struct WordCase {
  std::string text;
  std::string word;
  std::size_t rest;  // offset of the cursor afterwards
};

TEST_F(CharClassTest, GetwordTakesOneWord) {
  const WordCase cases[] = {
      {"hello world", "hello", 5},
      {"Mr. Smith", "Mr.", 3},
      {"e.g. this", "e.g.", 4},
      {"end.  Next", "end", 3},
      {"3.14 is pi", "3.14", 4},
      {"1,000 men", "1,000", 5},
      {"a, b", "a", 1},
      {"run's", "run", 3},
      {"コーヒー。", "コーヒー", 8},
      {"〆切", "〆切", 4},
      {"〇x", "", 0},
      {" x", "", 0},
      {"", "", 0},
      {"abc\x82", "abc", 3},  // a broken last character is left behind
      {"\xB1\xB2 x", "\xB1\xB2", 2},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE(c.text);
    base::Text257 word("stale");
    const char* cur = c.text.c_str();
    base::getword(word, cur);
    EXPECT_EQ(word.view(), c.word);
    EXPECT_EQ(static_cast<std::size_t>(cur - c.text.c_str()), c.rest);
  }
}

TEST_F(CharClassTest, GetwordIsBounded) {
  struct Case {
    std::string text;
    std::size_t copied;
  } cases[] = {
      {std::string(300, 'a'), 256},
      {std::string(255, 'a') + "日", 255},  // the kanji would make 257
      {std::string(254, 'a') + "日本", 256},
      {std::string(256, 'a') + "x", 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    base::Text<512> word;  // the 256-byte limit holds in a larger buffer too
    const char* cur = c.text.c_str();
    base::getword(word, cur);
    EXPECT_EQ(word.size(), c.copied);
    EXPECT_EQ(word.view(), c.text.substr(0, c.copied));
    EXPECT_EQ(static_cast<std::size_t>(cur - c.text.c_str()), c.copied);
  }

  // A smaller buffer bounds the copy as well, still in whole characters.
  base::Text<8> small;
  std::string text = "abcdef日";
  char* cur = text.data();
  base::getword(small, cur);
  EXPECT_EQ(small.view(), "abcdef");
  EXPECT_EQ(cur - text.data(), 6);
}

TEST_F(CharClassTest, GettokenStopsAtBlanks) {
  const WordCase cases[] = {
      {"abc def", "abc", 3},
      {"a.b,c\td", "a.b,c", 5},
      {"x\ny", "x", 1},
      {"日本 x", "日本", 4},
      {" x", "", 0},
      {"", "", 0},
      {std::string(300, 'x'), std::string(255, 'x'), 255},
      {std::string(254, 'x') + "日", std::string(254, 'x'), 254},  // never half a character
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE(c.text);
    base::Text256 tok;
    const char* cur = c.text.c_str();
    base::gettoken(tok, cur);
    EXPECT_EQ(tok.view(), c.word);
    EXPECT_EQ(static_cast<std::size_t>(cur - c.text.c_str()), c.rest);
  }
}

TEST_F(CharClassTest, Wordcmp) {
  struct Case {
    std::string a;
    std::string b;
    int match;
  } cases[] = {
      // One-sided case folding.
      {"colour", "colour", 1},
      {"colour", "Colour", 1},
      {"colour", "COLOUR", 1},
      {"Colour", "colour", 0},
      {"USA", "usa", 0},
      {"usa", "USA", 1},
      // The text word must end where the pattern does.
      {"run", "run's", 1},
      {"run", "runs", 0},
      {"run", "ru", 0},
      {"abc", "abc,d", 1},
      {"abc", "abcd", 0},
      {"abc", "abc def", 1},
      {"abc", "", 0},
      {"", "", 1},
      {"", "abc", 0},
      // Idiom keys compare their first element only.
      {"in+order", "in order", 1},
      {"in+order", "in", 1},
      {"in+order", "inside", 0},
      // Wildcards.
      {"inter*", "international", 1},
      {"inter~", "interval", 1},
      {"inter*", "inte", 0},
      {"ab?", "abx", 1},
      {"ab?", "abxy", 0},
      {"ab?", "ab", 0},  // a '?' facing the end of the text matches nothing
      {"a?c", "a日c", 1},
      {"abx", "ab?", 1},
      {"a日c", "a?c", 1},
      {"abc", "a*", 1},
      // Double-byte words.
      {"日本", "日本", 1},
      {"日本", "日本語", 0},
      {"日本", "日本の", 1},  // hiragana separate with J off
      {"日本", "日付", 0},
      {"日", "\x93", 0},  // the text ends after a lead byte
      {"コーヒー", "コーヒー", 1},
      // Numbers: a comma before a digit belongs to the word.
      {"1,000", "1,000", 1},
      {"3.14", "3.14", 1},
      {"12,12", "12", 1},  // after a mismatch at such a comma the text is compared again from its start
      {"1,000", "1000", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(base::wordcmp(c.a.c_str(), c.b.c_str()), c.match);
  }
  hiragana(true);
  EXPECT_EQ(base::wordcmp("日本", "日本の"), 0);
  EXPECT_EQ(base::wordcmp("日本の", "日本の"), 1);
}

// Whenever wordcmp matches and both word keys are made, the keys are the same: the idiom search
// passes over an element whose key no form of the text word has. Every pair of a set of words
// with periods, commas, wildcards, capitals and double-byte characters, after them a few
// following texts, under the plain classes, hiragana as letters and character sets that make
// "." and "'" word characters.
TEST_F(CharClassTest, WordKeysAreEqualWheneverWordcmpMatches) {
  const std::vector<std::string> words = {"run",      "Run",  "RUN",    "runs",  "run's",  "Dr.",    "Dr",       "dr.",
                                          "e.g",      "e.g.", "3.14",   "1,000", "1000",   "12,12",  "12",       "ab?",
                                          "abx",      "a*",   "inter*", "日本",  "日本の", "日本語", "コーヒー", "in",
                                          "in+order", "In",   "",       "?",     "~x",     "U.S.A."};
  const std::vector<std::string> after = {"", " ", "+x", ". ", ".  x", ",1", "\n", "\n\n", "'s", "の"};
  const struct {
    bool hiragana;
    const char* char2;
  } settings[] = {{false, ""}, {true, ""}, {false, ".'"}};
  int compared = 0, keyed_matches = 0;
  for (const auto& setting : settings) {
    hiragana(setting.hiragana);
    base::set_char_sets("", "", setting.char2, "");
    for (const std::string& a : words)
      for (const std::string& b : words)
        for (const std::string& ta : after)
          for (const std::string& tb : after) {
            const std::string pa = a + ta, pb = b + tb;
            std::uint32_t ka = 0, kb = 0;
            if (!base::wordcmp(pa.c_str(), pb.c_str())) continue;
            ++compared;
            if (!base::word_key(pa.c_str(), true, ka) || !base::word_key(pb.c_str(), false, kb)) continue;
            ++keyed_matches;
            ASSERT_EQ(ka, kb) << "pattern [" << pa << "] text [" << pb << "] hiragana " << setting.hiragana << " CHAR2 "
                              << setting.char2;
          }
  }
  EXPECT_GT(keyed_matches, 1000);
  EXPECT_GT(compared, keyed_matches);  // some matches have no key (wildcards, periods) and are never ruled out
  // Keys tell different words apart.
  hiragana(false);
  base::set_char_sets("", "", "", "");
  std::uint32_t k1 = 0, k2 = 0;
  ASSERT_TRUE(base::word_key("run", true, k1));
  ASSERT_TRUE(base::word_key("ran", false, k2));
  EXPECT_NE(k1, k2);
  // Capitals in the text take the small letters' key; no key while the sets tell the cases apart.
  ASSERT_TRUE(base::word_key("RUN's", false, k2));
  EXPECT_EQ(k1, k2);
  base::set_char_sets("", "", "R", "");
  EXPECT_FALSE(base::word_key("run", true, k1));
  base::set_char_sets("", "", "", "");
}

struct StepCase {
  std::string text;
  std::size_t stop;
  int result;
};

TEST_F(CharClassTest, Nextword) {
  const StepCase cases[] = {
      {"  , 123 abc", 8, 3}, {"  .", 2, 0},     {"   ", 3, 0},    {"", 0, 0},
      {"abc", 0, 3},         {"12abc", 2, 3},   {"ーヒー", 2, 3},  // a word cannot start with ー
      {"の日", 2, 3},        {", \n\nx", 2, 0},                    // a paragraph break
      {", \nx", 3, 3},       {" \x82", 2, 0},  // a broken last character is stepped over by one byte
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.text);
    const char* cur = c.text.c_str();
    EXPECT_EQ(base::nextword(cur), c.result);
    EXPECT_EQ(static_cast<std::size_t>(cur - c.text.c_str()), c.stop);
  }
}

TEST_F(CharClassTest, Skipword) {
  const StepCase cases[] = {
      {"hello world", 5, 1}, {"end.  x", 3, 0}, {"3.14.", 4, 0},  {"Mr. Smith", 3, 1}, {"コーヒー、", 8, 1},
      {"abc", 3, 0},         {" abc", 0, 1},    {"ab\x82", 2, 1}, {"", 0, 0},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::string buf = c.text;
    char* cur = buf.data();
    EXPECT_EQ(base::skipword(cur), c.result);
    EXPECT_EQ(static_cast<std::size_t>(cur - buf.data()), c.stop);
  }
}

TEST_F(CharClassTest, LeadAndTrailPositions) {
  struct Case {
    std::string text;
    std::string kind;  // per byte and the terminator: L lead, T trail, - single
  } cases[] = {
      {"a日本b", "-LTLT--"},  // 0xFA and 0x96 are also lead bytes
      {"ーー", "LTLT-"},        {"\x81\x81\x81\x81", "LTLT-"},
      {"\x81\x81\x81", "LT--"},                         // the last lead byte has no partner
      {"\xB1日", "-LT-"},       {"\x81 \x81", "----"},  // a lead byte before a non-trail byte stands alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const char* s = c.text.c_str();
    ASSERT_EQ(c.kind.size(), c.text.size() + 1);
    for (std::size_t i = 0; i < c.kind.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(base::isleadpos(s, s + i), c.kind[i] == 'L' ? 1 : 0);
      EXPECT_EQ(base::istrailpos(s, s + i), c.kind[i] == 'T' ? 1 : 0);
    }
  }
}

// The backward tests agree with a forward walk from the start on texts full of bytes that are both
// lead and trail bytes.
TEST_F(CharClassTest, LeadAndTrailPositionsMatchForwardWalk) {
  const unsigned char alphabet[] = {'a', ' ', 0x81, 0x93, 0xFA, 0x5B, 0x40, 0xB1, 0xE0, 0x7F};
  std::uint32_t seed = 12345;
  for (int round = 0; round < 500; ++round) {
    std::string text;
    int len = 1 + round % 24;
    for (int i = 0; i < len; ++i) {
      seed = seed * 1103515245u + 12345u;
      text.push_back(static_cast<char>(alphabet[(seed >> 16) % sizeof alphabet]));
    }
    std::vector<char> kind(text.size() + 1, '-');
    for (std::size_t i = 0; i < text.size();) {
      if (base::is_lead(text[i]) && base::is_trail(text[i + 1])) {
        kind[i] = 'L';
        kind[i + 1] = 'T';
        i += 2;
      } else {
        ++i;
      }
    }
    const char* s = text.c_str();
    for (std::size_t i = 0; i <= text.size(); ++i) {
      ASSERT_EQ(base::isleadpos(s, s + i), kind[i] == 'L' ? 1 : 0) << "round " << round << " at " << i;
      ASSERT_EQ(base::istrailpos(s, s + i), kind[i] == 'T' ? 1 : 0) << "round " << round << " at " << i;
    }
  }
}

}  // namespace
