// The PC-9801 function-key tables, the installed keys and labels, and the screen cells read off
// the copy of the screen (the terminal-side behaviour is in tests/pc98).
#include "console/function_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/options.h"
#include "console/keyboard.h"
#include "output/console.h"
#include "platform/keyboard.h"
#include "platform/shadow_screen.h"

namespace {

class FunctionKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    output::reset_console_state();
    console::reset_function_key_state();
    platform::write_key_table(platform::KeyTable{});
  }
  void TearDown() override {
    base::set_option(&base::OptionSet::quiet, 0);
    platform::write_key_table(platform::KeyTable{});
    console::reset_function_key_state();
    output::reset_console_state();
    platform::keyboard_source_reset();
  }
  static std::string entry(const platform::KeyTable& t, int key) {
    return std::string(reinterpret_cast<const char*>(t.data()) + (key - 1) * 16, 16);
  }
  // What the terminal's key sequence delivers now.
  static std::string sent_by(const char* sequence) {
    platform::KeyDecoder d;
    std::string out;
    d.feed(sequence, out);
    return out;
  }
};

std::string padded(const std::string& s) { return s + std::string(16 - s.size(), '\0'); }

TEST_F(FunctionKeysTest, TablesHoldTheCommandKeysAndTheirLabels) {
  const platform::KeyTable& p = console::program_key_table();
  const platform::KeyTable& s = console::shift_key_table();
  EXPECT_EQ(entry(p, 1), padded("\xFE"
                                "辞書 \x02"
                                "dic "));
  EXPECT_EQ(entry(p, 10), padded("\xFE"
                                 "HELP \x02"
                                 "help "));
  EXPECT_EQ(entry(p, 11), padded("\x02"
                                 "sys "));
  EXPECT_EQ(entry(p, 19), padded(".edit "));
  EXPECT_EQ(entry(p, 20), padded("\x02"
                                 "end"));
  EXPECT_EQ(entry(s, 1), padded("MSDOS"));
  EXPECT_EQ(entry(s, 6), padded("レベル"));
  // SHIFT+f1..f10 and the editing keys are the same in both tables.
  EXPECT_EQ(std::memcmp(p.data() + 160, s.data() + 160, 386 - 160), 0);
  const unsigned char editing[] = {0x11, 0x12, 0x10, 0x07, 0x05, 0x13, 0x04, 0x18, 0x14, 0x0B, 0x17};
  for (std::size_t k = 0; k < sizeof editing; ++k) EXPECT_EQ(p[320 + 6 * k], editing[k]) << k;

  EXPECT_EQ(platform::key_label(p.data()), "辞書 ");
  EXPECT_EQ(platform::key_label(s.data() + 16 * 7), "表示色");  // six bytes, no 0xFE label
  EXPECT_EQ(platform::key_string(p.data()),
            "\x02"
            "dic ");
  // A label cut in the middle of a double-byte character shows a blank for that half.
  const std::uint8_t cut[16] = {'a', 'b', 'c', 'd', 'e', 0x95, 0x5C, 0};
  EXPECT_EQ(platform::key_label(cut), "abcde ");
}

TEST_F(FunctionKeysTest, InstallSaveAndPutBackThePc9801Keys) {
  console::set_function_keys(-1);  // the user's (empty) keys
  console::set_function_keys(1);
  EXPECT_EQ(sent_by("\x1bOP"),
            "\x02"
            "dic ");
  EXPECT_EQ(sent_by("\x1b[21;2~"),
            "\x02"
            "end");
  console::set_function_keys(2);
  EXPECT_EQ(sent_by("\x1bOP"), "MSDOS");
  EXPECT_EQ(sent_by("\x1b[23~"),
            "\x02"
            "sys ");
  {
    // The shell's SHIFT+f1 leaves it; the saved table gets its own entry back afterwards.
    const console::ShellExitKey exit_key(true);
    EXPECT_EQ(entry(console::saved_key_table(), 11), padded(" EXIT\r"));
    console::set_function_keys(0);
    EXPECT_EQ(sent_by("\x1b[1;2P"), " EXIT\r");
    EXPECT_EQ(sent_by("\x1bOP"), "");
  }
  EXPECT_EQ(entry(console::saved_key_table(), 11), padded(""));

  // Quiet, or another machine type: nothing is installed.
  console::set_function_keys(0);
  base::set_option(&base::OptionSet::quiet, 1);
  console::set_function_keys(1);
  EXPECT_EQ(sent_by("\x1bOP"), "");
  base::set_option(&base::OptionSet::quiet, 0);
  output::set_machine_type(output::kIbm);
  console::set_function_keys(1);
  EXPECT_EQ(sent_by("\x1bOP"), "");
  EXPECT_FALSE(console::track_shift_keys());
}

TEST_F(FunctionKeysTest, ScreenCellsGiveWholeDoubleByteCharactersOnce) {
  platform::shadow_reset(25, 80);
  platform::shadow_feed(
      "a\x93\xfa"
      "b\x1b[2;79H\x96\xec");  // a 日 b on row 1, 野 in the last two cells of row 2
  EXPECT_EQ(console::read_screen_char(1, 1), 'a');
  EXPECT_EQ(console::read_screen_char(1, 2), 0x93);
  EXPECT_EQ(console::read_screen_char(1, 3), 0xFA);  // the pending second byte, not the cell
  EXPECT_EQ(console::read_screen_char(1, 4), 'b');
  // Starting on the right half gives the character too; its second byte is what comes next,
  // whichever cell is asked for.
  EXPECT_EQ(console::read_screen_char(1, 3), 0x93);
  EXPECT_EQ(console::read_screen_char(1, 4), 0xFA);
  // Outside the screen a space, even with a second byte pending; the next cell inside gives it.
  EXPECT_EQ(console::read_screen_char(2, 80), 0x96);
  EXPECT_EQ(console::read_screen_char(2, 81), ' ');
  EXPECT_EQ(console::read_screen_char(1, 1), 0xEC);
  EXPECT_EQ(console::read_screen_char(1, 1), 'a');
  // Other machine types have no screen to read: a space.
  EXPECT_EQ(console::read_screen_char(0, 1), ' ');
  EXPECT_EQ(console::read_screen_char(25, 1), ' ');  // below the 24 display lines
  output::set_machine_type(output::kJ3100);
  EXPECT_EQ(console::read_screen_char(1, 1), ' ');
}

TEST(ShadowScreenTest, FollowsCursorMovesScrollingAndErasing) {
  platform::shadow_reset(5, 10);
  // Origin mode inside rows 1..4, a line deleted at the top of the region, a row erased.
  platform::shadow_feed(
      "\x1b[1;4r\x1b[?6h"
      "r1\r\nr2\r\nr3\x1b[1;1H\x1b[M\x1b[4;1Hlast\x1b[2;1H\x1b[K");
  platform::ShadowCell c;
  ASSERT_TRUE(platform::shadow_cell(1, 1, c));
  EXPECT_EQ(c.first, 'r');
  ASSERT_TRUE(platform::shadow_cell(1, 2, c));
  EXPECT_EQ(c.first, '2');
  ASSERT_TRUE(platform::shadow_cell(2, 1, c));
  EXPECT_EQ(c.first, ' ');
  ASSERT_TRUE(platform::shadow_cell(4, 1, c));
  EXPECT_EQ(c.first, 'l');
  // The cursor saved and restored around a write outside the region.
  platform::shadow_feed(
      "\x1b"
      "7\x1b[?6l\x1b[5;1HK\x1b[?6h\x1b"
      "8X");
  ASSERT_TRUE(platform::shadow_cell(5, 1, c));
  EXPECT_EQ(c.first, 'K');
  ASSERT_TRUE(platform::shadow_cell(2, 1, c));
  EXPECT_EQ(c.first, 'X');
  // A double-byte character overwritten on one half loses the other.
  platform::shadow_feed("\x1b[3;1H\x93\xfa\x1b[3;2Hz");
  ASSERT_TRUE(platform::shadow_cell(3, 1, c));
  EXPECT_EQ(c.first, ' ');
  EXPECT_EQ(c.half, 0);
  EXPECT_FALSE(platform::shadow_cell(6, 1, c));
}

}  // namespace
