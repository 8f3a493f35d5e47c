#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Expected UTF-8 is written as escapes, since the test source itself is compiled to Shift-JIS.
TEST(Cp932ToUtf8, ConvertsAndKeepsStateAcrossWrites) {
  platform::Cp932ToUtf8 conv;
  std::string out;
  const std::string sjis = "日本";  // Shift-JIS bytes at run time
  conv.feed(sjis.substr(0, 1), out);
  EXPECT_EQ(out, "");  // the lead byte waits for its trail byte
  conv.feed(sjis.substr(1), out);
  EXPECT_EQ(out, "\xE6\x97\xA5\xE6\x9C\xAC");
}

TEST(Cp932ToUtf8, EscapesPassAndColumnsHold) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  } cases[] = {
      {"escape with a high byte inside", std::string("\x1B[0;7;31m") + "ｱ", "\x1B[0;7;31m\xEF\xBD\xB1"},
      {"ascii untouched", "abc\r\n", "abc\r\n"},
      // α is drawn one column wide, so a blank keeps the two columns of the character.
      {"ambiguous width padded", "α", "\xCE\xB1 "},
      {"box drawing padded", "─", "\xE2\x94\x80 "},
      {"lone lead byte", "\x88\n", "?\n"},
      {"unassigned pair keeps two columns", "\x85\x40", "\xE3\x80\x93"},
      {"invalid single byte", "\xFD", "?"},
  };
  for (const Case& c : cases) {
    platform::Cp932ToUtf8 conv;
    std::string out;
    conv.feed(c.in, out);
    EXPECT_EQ(out, c.want) << c.name;
  }
}

TEST(Utf8ToCp932, ConvertsSplitSequences) {
  platform::Utf8ToCp932 conv;
  std::string out;
  conv.feed("a\xE6\x97", out);
  conv.feed("\xA5z", out);
  EXPECT_EQ(out, std::string("a") + "日" + "z");
}

TEST(Terminal, CaptureIsByteForByteInShiftJisMode) {
  std::string sink;
  platform::terminal_capture(&sink, platform::TermCode::sjis);
  platform::terminal_write("\x1B[0;32m漢字\n");
  platform::terminal_capture(nullptr);
  EXPECT_EQ(sink, "\x1B[0;32m漢字\n");
}

}  // namespace
