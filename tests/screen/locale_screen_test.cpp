// A UTF-8 terminal with no locale set: the program asks the terminal and shows readable Japanese;
// TERMCODE still decides over the terminal's answer.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/screen_session.h"

namespace {

using screentest::Session;
using screentest::SessionOptions;
using screentest::utf8;

const char8_t* const kPrompt = u8"制御命令は、行頭の半角ピリオド";

TEST(LocaleScreen, NoLocaleOnAUtf8TerminalStillShowsJapanese) {
  for (const char* locale : {"C", "POSIX"}) {
    SCOPED_TRACE(locale);
    SessionOptions o;
    o.args = {"user"};
    o.locale = locale;
    Session s(o);
    ASSERT_TRUE(s.wait_for_text(utf8(kPrompt))) << s.screen_text();
    EXPECT_NE(s.screen_text().find(utf8(u8"ＬＥＸＩＭＯ　英日逐語翻訳システム")), std::string::npos) << s.screen_text();
    s.type(".end\r");
    EXPECT_EQ(s.wait_exit(), 0);
  }
}

TEST(LocaleScreen, TermcodeDecidesOverTheTerminalsAnswer) {
  SessionOptions o;
  o.args = {"user"};
  o.locale = "C";
  o.env = {{"TERMCODE", "SJIS"}};
  Session s(o);
  ASSERT_TRUE(s.wait_for_text("LEXIMO   English-Japanese Word Translator")) << s.screen_text();
  // Shift-JIS bytes shown on a UTF-8 terminal: the Japanese never appears as such.
  EXPECT_FALSE(s.wait_for_text(utf8(kPrompt), 1500)) << s.screen_text();
  s.type(".end\r");
  EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace
