#include "base/sjis.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <set>
#include <string>

namespace {

using base::ascii_to_fullwidth;
using base::fullwidth_to_ascii;

TEST(Sjis, CodeAndLengthNeverStepPastTheEnd) {
  struct Case {
    const char* text;
    unsigned code;
    std::size_t length;
  } cases[] = {
      {"A", 0x41, 1},    {"あ", 0x82A0, 2}, {"\xB1", 0xB1, 1},  // half-width katakana is one byte
      {"\x82", 0x82, 1},                                        // a lead byte just before the end stands alone
      {"", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(base::sjis_code(c.text), c.code);
    EXPECT_EQ(base::sjis_length(c.text), c.length);
  }
}

TEST(Sjis, LengthInAViewEndsAtItsEnd) {
  const std::string_view s("a\x82\xA0\x82", 4);  // a, あ, then a lead byte cut off by the end
  EXPECT_EQ(base::sjis_length(s, 0), 1u);
  EXPECT_EQ(base::sjis_length(s, 1), 2u);
  EXPECT_EQ(base::sjis_length(s, 3), 1u);
}

TEST(Sjis, AsciiCaseAndClassesTakeWholeValues) {
  struct Case {
    unsigned value;
    bool digit, letter;
    unsigned lower, upper;
  } cases[] = {
      {'0', true, false, '0', '0'},
      {'9', true, false, '9', '9'},
      {'/', false, false, '/', '/'},
      {'A', false, true, 'a', 'A'},
      {'Z', false, true, 'z', 'Z'},
      {'@', false, false, '@', '@'},
      {'[', false, false, '[', '['},
      {'a', false, true, 'a', 'A'},
      {'z', false, true, 'z', 'Z'},
      {'`', false, false, '`', '`'},
      {'{', false, false, '{', '{'},
      {0x8241, false, false, 0x8241, 0x8241},  // a double-byte code whose low byte is 'A'
      {0x161, false, false, 0x161, 0x161},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(base::is_digit(c.value), c.digit);
    EXPECT_EQ(base::is_ascii_letter(c.value), c.letter);
    EXPECT_EQ(base::ascii_lower(c.value), c.lower);
    EXPECT_EQ(base::ascii_upper(c.value), c.upper);
  }
  // Bytes above 0x7F are no letters, whether char is signed or not.
  EXPECT_FALSE(base::is_ascii_letter('\xC1'));
  EXPECT_EQ(base::ascii_lower('\xC1'), '\xC1');
}

TEST(Sjis, TextCaseLeavesTrailBytesAlone) {
  // ア is 0x83 0x41 and ャ 0x83 0x61: their trail bytes look like A and a.
  char text[] = "アBcャ\x82";
  base::ascii_lower_text(text);
  EXPECT_STREQ(text, "アbcャ\x82");
  base::ascii_upper_text(text);
  EXPECT_STREQ(text, "アBCャ\x82");
  EXPECT_TRUE(base::equal_ignoring_case("Leximo.CFG", "leximo.cfg"));
  EXPECT_FALSE(base::equal_ignoring_case("leximo.cfg", "leximo.cf"));
  EXPECT_FALSE(base::equal_ignoring_case("a", "b"));
}

TEST(Sjis, KanaRangesAndFullWidthCase) {
  struct Case {
    unsigned code;
    bool hiragana;
    bool katakana;
  } cases[] = {
      {0x829E, false, false}, {0x829F, true, false}, {0x82F1, true, false},  {0x82F2, false, false},
      {0x833F, false, false}, {0x8340, false, true}, {0x837E, false, true},  {0x837F, false, false},
      {0x8380, false, true},  {0x8396, false, true}, {0x8397, false, false}, {0x41, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(base::is_hiragana(c.code), c.hiragana);
    EXPECT_EQ(base::is_katakana(c.code), c.katakana);
  }
  // The compiler's own code-page 932 gives the same ends of the ranges.
  EXPECT_TRUE(base::is_hiragana(base::sjis_code("ぁ")));
  EXPECT_TRUE(base::is_hiragana(base::sjis_code("ん")));
  EXPECT_TRUE(base::is_katakana(base::sjis_code("ァ")));
  EXPECT_TRUE(base::is_katakana(base::sjis_code("ヶ")));
  EXPECT_FALSE(base::is_katakana(base::sjis_code("ー")));

  EXPECT_TRUE(base::is_fullwidth_space(base::sjis_code("　")));
  EXPECT_FALSE(base::is_fullwidth_space(0x20));

  EXPECT_EQ(base::fullwidth_upper_to_lower(0x8260), 0x8281u);  // Ａ -> ａ
  EXPECT_EQ(base::fullwidth_upper_to_lower(0x8279), 0x829Au);  // Ｚ -> ｚ
  for (unsigned unchanged : {0x825Fu, 0x827Au, 0x8281u, 0x41u, 0x82A0u})
    EXPECT_EQ(base::fullwidth_upper_to_lower(unchanged), unchanged);
}

TEST(Sjis, FullWidthAsciiKnownAnswers) {
  struct Case {
    unsigned code;
    char ascii;
  } cases[] = {
      {0x8140, ' '},
      {0x8149, '!'},
      {0x818F, '\\'},
      {0x8150, '~'},
      {0x824F, '0'},
      {0x8258, '9'},
      {0x8260, 'A'},
      {0x8279, 'Z'},
      {0x8281, 'a'},
      {0x829A, 'z'},
      {0x8168, '"'},
      {0x8166, '\''},
      {0x8165, '`'},
      {0x8151, '_'},
      {0x8162, '|'},
      // Look-alikes and neighbours that are not the ASCII forms.
      {0x815F, 0},
      {0x8160, 0},
      {0x8141, 0},
      {0x82A0, 0},
      {0x829B, 0},
      {0x41, 0},
      {0, 0},
      {0x8040, 0},
      {0x8340, 0},
      {0x18140, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(fullwidth_to_ascii(c.code), c.ascii);
  }
  EXPECT_EQ(fullwidth_to_ascii(base::sjis_code("ｔ")), 't');
  EXPECT_EQ(ascii_to_fullwidth('\x1F'), 0u);
  EXPECT_EQ(ascii_to_fullwidth('\x7F'), 0u);
}

TEST(Sjis, FullWidthTableIsExactlyTheNinetyFiveForms) {
  std::set<char> seen;
  int mapped = 0;
  for (unsigned code = 0; code <= 0xFFFF; ++code) {
    char c = fullwidth_to_ascii(code);
    if (c == 0) continue;
    ++mapped;
    EXPECT_TRUE(seen.insert(c).second) << "two codes for " << c;
    EXPECT_EQ(ascii_to_fullwidth(c), code);
  }
  EXPECT_EQ(mapped, 95);
  EXPECT_EQ(seen.size(), 95u);
}

// The table agrees with the C library's CP932 converter, both ways, for every printable ASCII
// character and the JIS X 0208 form it corresponds to.
TEST(Sjis, FullWidthTableMatchesIconv) {
  const char32_t forms[] =
      U"　！”＃＄％＆’（）＊＋，－．／０１２３４５６７８９：；＜＝＞？"
      U"＠ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ［￥］＾＿"
      U"‘ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ｛｜｝￣";
  ASSERT_EQ(sizeof forms / sizeof forms[0], 96u);  // 95 forms and the terminator

  iconv_t to_unicode = iconv_open("UTF-32LE", "CP932");
  iconv_t to_sjis = iconv_open("CP932", "UTF-32LE");
  ASSERT_NE(to_unicode, reinterpret_cast<iconv_t>(-1));
  ASSERT_NE(to_sjis, reinterpret_cast<iconv_t>(-1));
  for (int c = 0x20; c <= 0x7E; ++c) {
    SCOPED_TRACE(c);
    unsigned code = ascii_to_fullwidth(static_cast<char>(c));
    char sjis[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    unsigned char utf32[8] = {};
    char* in = sjis;
    size_t in_left = 2;
    char* out = reinterpret_cast<char*>(utf32);
    size_t out_left = sizeof utf32;
    ASSERT_NE(iconv(to_unicode, &in, &in_left, &out, &out_left), static_cast<size_t>(-1));
    ASSERT_EQ(out_left, sizeof utf32 - 4);
    char32_t got = utf32[0] | (utf32[1] << 8) | (utf32[2] << 16) | (static_cast<char32_t>(utf32[3]) << 24);
    EXPECT_EQ(static_cast<unsigned>(got), static_cast<unsigned>(forms[c - 0x20]));

    unsigned char back[4] = {};
    char32_t u = forms[c - 0x20];
    unsigned char u_le[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                             static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
    in = reinterpret_cast<char*>(u_le);
    in_left = 4;
    out = reinterpret_cast<char*>(back);
    out_left = sizeof back;
    ASSERT_NE(iconv(to_sjis, &in, &in_left, &out, &out_left), static_cast<size_t>(-1));
    ASSERT_EQ(out_left, sizeof back - 2);
    EXPECT_EQ(fullwidth_to_ascii((static_cast<unsigned>(back[0]) << 8) | back[1]), static_cast<char>(c));
  }
  iconv_close(to_unicode);
  iconv_close(to_sjis);
}

TEST(Sjis, StrchrStepsByCharacter) {
  // 表 and ソ end in 0x5C, the backslash byte; that trail byte must not be found.
  const std::string text = std::string("表ソ\\x") + "ab\x81";
  const char* s = text.c_str();
  struct Case {
    unsigned ch;
    long offset;  // -1: not found
  } cases[] = {
      {'\\', 4}, {'x', 5},     {0x955C, 0}, {0x835C, 2},
      {'z', -1}, {0x5C5C, -1}, {0x81, 8},  // a lone lead byte at the end is a character of its own
      {0, 9},                              // the terminator
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ch);
    const char* r = base::sjis_strchr(s, c.ch);
    if (c.offset < 0)
      EXPECT_EQ(r, nullptr);
    else
      EXPECT_EQ(r - s, c.offset);
  }
  std::string writable = "a表\\";
  char* w = base::sjis_strchr(writable.data(), '\\');
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w - writable.data(), 3);
}

TEST(Sjis, JisToSjis) {
  struct Case {
    unsigned jis;
    unsigned sjis;
  } cases[] = {
      {0x2121, 0x8140},  // ideographic space
      {0x2422, 0x82A0},  // あ
      {0x2521, 0x8340},  // ァ
      {0x235F, 0x827E},  // an odd row, last cell before the 0x7F gap
      {0x2360, 0x8280},  // ... and the first after it
      {0x3021, 0x889F},  // 亜
      {0x5E7E, 0x9FFC},  // last cell of the first lead range
      {0x5F21, 0xE040},  // first cell of the second lead range
      {0x7426, 0xEAA4},
      {0x7E7E, 0xEFFC},
      // Not row-cell codes.
      {0x2020, 0},
      {0x217F, 0},
      {0x7F21, 0},
      {0x0041, 0},
      {0, 0},
      {0x12121, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jis);
    EXPECT_EQ(base::jis_to_sjis(c.jis), c.sjis);
  }
  EXPECT_EQ(base::jis_to_sjis(0x3021), base::sjis_code("亜"));

  // Every row-cell pair gives a distinct, well-formed double-byte code.
  std::set<unsigned> codes;
  for (unsigned row = 0x21; row <= 0x7E; ++row)
    for (unsigned cell = 0x21; cell <= 0x7E; ++cell) {
      unsigned s = base::jis_to_sjis(row << 8 | cell);
      ASSERT_TRUE(base::is_lead(static_cast<unsigned char>(s >> 8))) << std::hex << (row << 8 | cell);
      ASSERT_TRUE(base::is_trail(static_cast<unsigned char>(s & 0xFF))) << std::hex << (row << 8 | cell);
      codes.insert(s);
    }
  EXPECT_EQ(codes.size(), 94u * 94u);
}

}  // namespace
