// The line editor's text on its own, without a screen or keys: where display lines start at a
// width, the cursor's column and its moves across display lines, the edits, and the room a text
// may use.
#include "editor/edit_buffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/options.h"
#include "base/text.h"

namespace {

using editor::DisplayLine;
using editor::EditBuffer;
using editor::LineTable;
using editor::Span;

// Lays the whole text out for `width` columns from its first display line, as a redraw of all of
// it does, and gives the cursor's display line back as the redraw does; returns where each display
// line starts.
std::vector<int> lay_out(EditBuffer& b, int width) {
  LineTable& t = b.line_table();
  t.clear();
  std::vector<int> starts;
  for (;;) {
    starts.push_back(t.start(t.current()));
    const DisplayLine line = b.lay_out_line(t.current(), width);
    if (line.final_newline) b.drop_newline_at(line.next);
    if (line.ended) {
      t.end_at(b.end());
      break;
    }
    t.begin_next(line.next);
  }
  while (t.current() > 0 && b.cursor() < t.start(t.current())) t.step_up();
  return starts;
}

// The cursor moved right from the text's start to `pos`, the lines laid out after each step as
// the redraw after each key lays them out.
void move_to(EditBuffer& b, int width, int pos) {
  b.to_text_top();
  lay_out(b, width);
  while (b.cursor() < pos && b.step_right() > 0) lay_out(b, width);
  ASSERT_EQ(b.cursor(), pos);
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class EditBufferTest : public ::testing::Test {
 protected:
  void SetUp() override { base::reset_options(); }
  void TearDown() override { base::reset_options(); }
};

TEST_F(EditBufferTest, DisplayLinesWrapAtTheWidth) {
  const std::string w(40, 'w');
  const std::string hiragana = "\x82\xa0";
  struct Case {
    const char* name;
    std::string text;
    int width;
    std::vector<int> starts;
  } cases[] = {
      // A line holds up to column W - 3: "dddd" would end at column 19 of 20.
      {"a word that would end past the line starts the next", "aaaa bbbb cccc dddd", 20, {0, 15}},
      {"a newline ends a line", "ab\n cd", 80, {0, 3}},
      {"a TAB goes on to the next multiple of eight", "\t\tabcdefgh", 20, {0, 2}},
      {"a word of W - 4 in column 1 fits", w.substr(0, 16) + " xyz", 20, {0, 17}},
      // A word of W - 3 bytes or more that begins in column 1 is cut after W - 2 bytes, which may
      // take the blank after it, and leaves an empty last line when the text ends with it.
      {"a word of W - 3 in column 1 is cut with the blank after it", w.substr(0, 17) + " xyz", 20, {0, 18}},
      {"a word of W - 3 at the end leaves an empty last line", w.substr(0, 17), 20, {0, 17}},
      {"a longer word is cut after W - 2 bytes", w.substr(0, 25), 20, {0, 18}},
      {"a long token on a narrow screen is cut on every line", "./" + w, 10, {0, 2, 10, 18, 26, 34, 42}},
      // A double-byte character is never split: one that would pass the cut goes to the next line.
      {"a double-byte character at the cut goes on the next line", std::string(17, 'a') + hiragana + "b", 20, {0, 17}},
      {"a double-byte character after an odd byte at the cut", "a" + repeat(hiragana, 6), 10, {0, 7}},
      {"double-byte characters fill the line", repeat(hiragana, 6), 10, {0, 8}},
  };
  for (const Case& c : cases) {
    base::Text4256 buf(c.text);
    EditBuffer b(buf);
    EXPECT_EQ(lay_out(b, c.width), c.starts) << c.name;
    EXPECT_EQ(b.view(), c.text) << c.name;
  }
}

TEST_F(EditBufferTest, NewlinesEndDisplayLines) {
  base::Text4256 buf("ab\n cd");
  EditBuffer b(buf);
  DisplayLine first = b.lay_out_line(0, 80);
  EXPECT_EQ(first.next, 3);
  EXPECT_EQ(first.shown_to, 2);  // the newline is not shown
  EXPECT_FALSE(first.ended);
  lay_out(b, 80);
  // The line after a continuation break starts on its space, which the cursor never stands on.
  EXPECT_EQ(b.line_text_start(1), 4);

  // A prefilled text loses one newline at its end; a layout that meets another reports it and
  // the text drops it, the cursor after it standing at the new end.
  base::Text4256 two("ab\n\n");
  EditBuffer t(two);
  EXPECT_EQ(t.view(), "ab\n");
  const DisplayLine last = t.lay_out_line(0, 80);
  EXPECT_TRUE(last.ended);
  EXPECT_TRUE(last.final_newline);
  EXPECT_EQ(last.next, 2);
  EXPECT_EQ(last.cursor_col, 3);
  t.drop_newline_at(last.next);
  EXPECT_EQ(t.view(), "ab");
  EXPECT_EQ(t.cursor(), 2);
}

TEST_F(EditBufferTest, CursorColumnOnItsDisplayLine) {
  struct Case {
    const char* name;
    std::string text;
    int width;
    int pos;
    int line;
    int col;
  } cases[] = {
      {"inside a wrapped word", "aaaa bbbb cccc dddd", 20, 17, 1, 3},
      {"at the start of a wrapped word: on the next line", "aaaa bbbb cccc dddd", 20, 15, 1, 1},
      {"inside a word cut at the line's end", std::string(25, 'w'), 20, 20, 1, 3},
      {"after a TAB", "a\tb", 80, 2, 0, 9},
  };
  for (const Case& c : cases) {
    base::Text4256 buf(c.text);
    EditBuffer b(buf);
    move_to(b, c.width, c.pos);
    EXPECT_EQ(b.lines().current(), c.line) << c.name;
    EXPECT_EQ(b.lay_out_line(b.lines().current(), c.width).cursor_col, c.col) << c.name;
  }
}

TEST_F(EditBufferTest, CursorMovesUpAndDownAcrossDisplayLines) {
  // At 20 columns: display lines of 16, 5 and 15 bytes, starting at 0, 16 and 21.
  const std::string lines = "aaaaaaaaaaaaaaa bbbb ccccccccccccccc";
  struct Case {
    const char* name;
    std::string text;
    int width;
    std::string moves;  // u up, d down, w the text's start; the lines are laid out after each
    int cursor;
  } cases[] = {
      // From byte 15 of the last line, further in than the short line above is long: the cursor
      // stays on that line, in front of the blank at its wrap, not at the next line's start.
      {"up onto a shorter line", lines, 20, "u", 20},
      {"on up keeps the offset", lines, 20, "uu", 4},
      {"down from the short line", lines, 20, "ud", 25},
      {"up and down again", lines, 20, "uudd", 25},
      {"two lines up from the longest", "aaaaaaaaaaaaa bbbbbbbbbbbbb cccccccccccccccc", 20, "uu", 13},
      {"down from the start passes a break's space", "abcd\n ef", 80, "wd", 6},
      {"up to a line ending in a newline stays before it", "ab\n cdef", 80, "u", 2},
  };
  for (const Case& c : cases) {
    base::Text4256 buf(c.text);
    EditBuffer b(buf);
    lay_out(b, c.width);
    for (char m : c.moves) {
      if (m == 'w') b.to_text_top();
      if (m == 'u') {
        EXPECT_TRUE(b.line_up()) << c.name;
      }
      if (m == 'd') {
        EXPECT_TRUE(b.line_down()) << c.name;
      }
      lay_out(b, c.width);
    }
    EXPECT_EQ(b.cursor(), c.cursor) << c.name;
  }
  // No line above the first, none below the last: nothing moves.
  base::Text4256 buf(lines);
  EditBuffer b(buf);
  lay_out(b, 20);
  EXPECT_FALSE(b.line_down());
  b.to_text_top();
  EXPECT_FALSE(b.line_up());
  EXPECT_EQ(b.cursor(), 0);
}

TEST_F(EditBufferTest, EditsAtTheCursor) {
  struct Case {
    const char* name;
    std::string text;
    int width;
    int pos;  // where the cursor is moved first; -1 leaves it at the end
    std::function<void(EditBuffer&)> edit;
    std::string want;
    int cursor;
  } cases[] = {
      {"a break's newline and space go together", "ab\n cd", 80, 2, [](EditBuffer& b) { EXPECT_TRUE(b.delete_here()); },
       "abcd", 2},
      {"nothing to delete at the end", "ab", 80, -1, [](EditBuffer& b) { EXPECT_FALSE(b.delete_here()); }, "ab", 2},
      {"a line after a break joins without the break", "ab\n cd", 80, -1,
       [](EditBuffer& b) {
         b.to_line_start();
         b.join_line_above();
       },
       "abcd", 2},
      {"a wrapped line joins losing the character before it", "aaaa bbbb cccc dddd", 20, 15,
       [](EditBuffer& b) { b.join_line_above(); }, "aaaa bbbb ccccdddd", 14},
      {"delete to the line end takes only the rest of the row", "aaaa bbbb cccc dddd", 20, 2,
       [](EditBuffer& b) { b.delete_to_line_end(); }, "aadddd", 2},
      {"delete to the line end keeps the break", "ab\n cd", 80, 1, [](EditBuffer& b) { b.delete_to_line_end(); },
       "a\n cd", 1},
      {"one byte over a double-byte character replaces it whole", "\x82\xa0z", 80, 0,
       [](EditBuffer& b) { EXPECT_TRUE(b.type("x", 1, true)); }, "xz", 1},
      {"two bytes over a one-byte and a double-byte character", "a\x82\xa0z", 80, 0,
       [](EditBuffer& b) { EXPECT_TRUE(b.type("\x82\xa2", 2, true)); }, "\x82\xa2z", 2},
      {"overwrite stops at a newline", "ab\n cd", 80, 1,
       [](EditBuffer& b) { EXPECT_TRUE(b.type("\x82\xa0", 2, true)); }, "a\x82\xa0\n cd", 3},
      {"insert mode inserts", "ab", 80, 1, [](EditBuffer& b) { EXPECT_TRUE(b.type("x", 1, false)); }, "axb", 2},
  };
  for (const Case& c : cases) {
    base::Text4256 buf(c.text);
    EditBuffer b(buf);
    lay_out(b, c.width);
    if (c.pos >= 0) move_to(b, c.width, c.pos);
    c.edit(b);
    EXPECT_EQ(b.view(), c.want) << c.name;
    EXPECT_EQ(b.cursor(), c.cursor) << c.name;
    EXPECT_EQ(b.text()[b.end()], '\0') << c.name;
  }
}

TEST_F(EditBufferTest, TheTextKeepsToItsRoom) {
  // A buffer of 8 bytes: 7 bytes of text and the NUL.
  struct Case {
    const char* name;
    std::string text;
    std::function<bool(EditBuffer&)> edit;
    bool done;
    std::string want;
  } cases[] = {
      {"an insert fills the last byte", "abcdef", [](EditBuffer& b) { return b.insert("x"); }, true, "abcdefx"},
      {"an insert past the room changes nothing", "abcdefx", [](EditBuffer& b) { return b.insert("y"); }, false,
       "abcdefx"},
      {"a break takes two bytes", "abcdef", [](EditBuffer& b) { return b.insert("\n "); }, false, "abcdef"},
      {"one byte of room takes no double-byte character", "abcdef",
       [](EditBuffer& b) { return b.type("\x82\xa0", 2, false); }, false, "abcdef"},
      {"overwriting the last byte with two needs a byte of room", "abcdefg",
       [](EditBuffer& b) {
         b.step_left();
         return b.type("\x82\xa0", 2, true);
       },
       false, "abcdefg"},
      {"overwriting two bytes with two needs none", "abcdefg",
       [](EditBuffer& b) {
         b.to_text_top();
         return b.type("\x82\xa0", 2, true);
       },
       true,
       "\x82\xa0"
       "cdefg"},
      {"a replaced span grows into the room", "ab cd",
       [](EditBuffer& b) {
         return b.replace_span(Span{3, 5}, "wxyz");
       },
       true, "ab wxyz"},
      {"a replaced span grows no further", "ab cd",
       [](EditBuffer& b) {
         return b.replace_span(Span{3, 5}, "vwxyz");
       },
       false, "ab cd"},
      {"a replacing text is cut at a character boundary", "",
       [](EditBuffer& b) {
         b.replace("abcdef\x82\xa0");
         return true;
       },
       true, "abcdef"},
  };
  for (const Case& c : cases) {
    base::Text<8> buf(c.text);
    EditBuffer b(buf);
    EXPECT_EQ(c.edit(b), c.done) << c.name;
    EXPECT_EQ(b.view(), c.want) << c.name;
    EXPECT_EQ(b.text()[b.end()], '\0') << c.name;
  }
}

TEST_F(EditBufferTest, ATextIsTakenWhole) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  } cases[] = {
      {"one newline at the end is dropped", "ab\n\n", "ab\n"},
      {"a lead byte without its trail byte is shown as ?", "a\x82\n b\x82", "a?\n b?"},
      // The editor keeps 3999 bytes: a double-byte character across that end is left out.
      {"a longer text is cut at a character boundary", std::string(3998, 'a') + "\x82\xa0" + "bb",
       std::string(3998, 'a')},
  };
  for (const Case& c : cases) {
    base::Text4256 buf(c.text);
    EditBuffer b(buf);
    EXPECT_EQ(b.view(), c.want) << c.name;
    EXPECT_EQ(b.cursor(), b.end()) << c.name;
  }
}

// A file name that replaces a token begun on a display line above the cursor's shortens the text
// under lines that no edit at the cursor moves: they still start inside the text, so that the
// moves and the next layout read nothing past its end.
TEST_F(EditBufferTest, DisplayLinesStayInsideTheText) {
  const std::string text = "./" + std::string(40, 'w');
  base::Text<64> buf(text);
  EditBuffer b(buf);
  ASSERT_EQ(lay_out(b, 10), (std::vector<int>{0, 2, 10, 18, 26, 34, 42}));
  // From the empty last line to the end of the token's last piece, five lines below its start.
  ASSERT_TRUE(b.line_up());
  b.to_line_end();
  ASSERT_EQ(b.lines().current(), 5);
  const std::optional<Span> token = b.token_at_cursor();
  ASSERT_TRUE(token);
  EXPECT_EQ(token->from, 0);
  EXPECT_EQ(token->to, 42);
  ASSERT_TRUE(b.replace_span(*token, "./"));
  EXPECT_EQ(b.view(), "./");
  for (int line = 0; b.lines().known(line); ++line) EXPECT_LE(b.lines().start(line), b.end()) << "line " << line;
}

}  // namespace
