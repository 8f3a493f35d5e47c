#include "driver/layout.h"

#include <algorithm>
#include <cstdint>

#include "dictionary/chain.h"
#include "output/html_result.h"
#include "output/message.h"
#include "driver/undefined.h"
#include "documents/units.h"
#include "base/charclass.h"
#include "engine/idiom.h"
#include "base/sjis.h"
#include "engine/translate.h"
#include "help/help.h"
#include "base/options.h"

namespace driver {
namespace {

// The three parallel output lines; they always hold the same number of columns.
engine::Text256 g_source_line;
engine::Text256 g_translation_line;
engine::Text256 g_second_line;
std::int16_t g_column = 0;

// Working texts of one word: a marked word or translation may grow past the 256-byte word buffers,
// and the layout splits whatever does not fit a line, so nothing of it is lost.
using WordText = engine::Text<1024>;

// The line length in use. The switch is kept within 20..255 by apply_options; the floor here only
// guarantees that splitting an over-long block always makes progress.
int line_length() { return std::clamp<int>(settings::options().line_length, 4, 255); }

// A separator goes into all three lines alike.
void add_to_lines(std::string_view ch) {
  g_source_line.append(ch);
  g_translation_line.append(ch);
  g_second_line.append(ch);
}

void pad_to(WordText& t, std::size_t width) {
  while (t.size() < width && t.push_back(' ')) {
  }
}

// Adds the part-of-speech marks of the P switch.
void add_marks(const char* mark, WordText& source, WordText& translation) {
  auto bracket = [mark](WordText& t) { t.appendf("[%s]", mark); };
  auto tilde = [mark](WordText& t) {
    WordText old(t.view());
    t.assignf("%s~", mark);
    t.append(old.view());
  };
  switch (settings::options().part) {
    case 1:
      bracket(translation);
      break;
    case 2:
      bracket(source);
      break;
    case 3:
      bracket(source);
      bracket(translation);
      break;
    case 4:
      tilde(translation);
      break;
    case 5:
      tilde(source);
      break;
    case 6:
      tilde(source);
      tilde(translation);
      break;
    default:
      break;
  }
}

// Places the three texts of one word at the output column, flushing and splitting as needed.
void place_block(WordText& source, WordText& translation, WordText& second_translation) {
  WordText* texts[3] = {&source, &translation, &second_translation};
  engine::TextBuf* lines[3] = {&g_source_line, &g_translation_line, &g_second_line};
  const int length = line_length();
  for (;;) {
    const std::size_t width = std::max({source.size(), translation.size(), second_translation.size()});
    for (WordText* t : texts) pad_to(*t, width);
    if (g_column + static_cast<int>(width) >= length) flush_lines();
    if (static_cast<int>(width) < length - 1) {
      for (int i = 0; i < 3; ++i) lines[i]->append(texts[i]->view());
      g_column = static_cast<std::int16_t>(g_column + width);
      return;
    }
    // Longer than a line (the column is 0 here): the first line_length - 1 columns of each text
    // make a line group of their own. A cut that would fall inside a double-byte character moves
    // one byte back, and a blank in place of that character keeps the column count.
    const std::size_t cut = static_cast<std::size_t>(length - 1);
    for (int i = 0; i < 3; ++i) {
      WordText& t = *texts[i];
      const bool inside = engine::istrailpos(t.c_str(), t.c_str() + cut) != 0;
      const std::size_t take = inside ? cut - 1 : cut;
      lines[i]->append(t.view().substr(0, take));
      if (inside) lines[i]->push_back(' ');
      WordText rest(t.view().substr(take));
      t = rest;
    }
    g_column = static_cast<std::int16_t>(cut);
    flush_lines();
  }
}

// `end` is where the word ends in the unit.
void translate_and_place(const char* word, const char* end) {
  engine::Text256 part, first, second;
  engine::reset_idiom_end();
  if (!engine::transword(word, part, first, second)) handle_undefined_word(word, part, first, second);
  html::add_word(word, part.c_str(), first.c_str(), second.c_str(), end, engine::idiom_end());
  WordText source(word), translation(first.view()), second_translation(second.view());
  add_marks(part.c_str(), source, translation);
  place_block(source, translation, second_translation);
}

// The character right after the record's first word.
char after_first_word(const char* record) {
  const char* p = record;
  engine::skipword(p);
  return *p;
}

// Edits a comment record for display by its ";" marks and tells whether it is to be shown.
// ";;" ends the shown part; ";[word]" keeps its section only when the level string matches the
// word; any other ";" makes the record shown (";=>" also names a help topic).
bool edit_comment(engine::TextBuf& record) {
  bool shown = after_first_word(record.c_str()) == '+';
  char* start = record.data();
  char* p = start;
  while (*p) {
    if (engine::sjis_length(p) == 2) {
      p += 2;
      continue;
    }
    if (*p != ';') {
      ++p;
      continue;
    }
    if (p[1] == ';') {
      *p = '\0';
      break;
    }
    if (p[1] == '[') {
      const char* tag = p + 2;
      const char* tag_end = tag;
      engine::skipword(tag_end);
      if (tag_end != tag && *tag_end == ']') {
        if (engine::wordcmp(dictionary::level_string().c_str(), tag)) {
          shown = true;
          ++p;
          continue;
        }
        char* next = engine::sjis_strchr(p + 1, ';');
        if (next == nullptr) next = p + std::char_traits<char>::length(p);
        std::char_traits<char>::move(p, next, std::char_traits<char>::length(next) + 1);
        continue;
      }
    }
    // ";=>" with a topic shows that page of the dictionary's grammar help inline. Only the topic
    // word is handed on, so the rest of the comment can never name another help file.
    if (p[1] == '=' && p[2] == '>') {
      engine::Text256 topic;
      const char* t = p + 3;
      engine::gettoken(topic, t);
      if (!topic.empty() && engine::sjis_strchr(topic.c_str(), '@') == nullptr) {
        engine::Text256 file(dictionary::current_dictionary().base_path.view());
        file.append(".GRM");
        help::helpview(file.c_str(), topic.c_str(), help::kInline);
      }
    }
    shown = true;
    ++p;
  }
  record.sync();
  return shown;
}

void show_due_comments() {
  engine::Text4256 record;
  for (int i = engine::next_due_comment(0); i >= 0; i = engine::next_due_comment(i + 1)) {
    engine::mark_comment_shown(i);
    if (!engine::read_comment_record(i, record)) continue;
    bool shown;
    {
      const html::CommentsScope comments;  // a help page it opens
      shown = edit_comment(record);
    }
    if (!shown) continue;
    // A section removed up to the end takes the record's line feed with it; the shown text still
    // ends its line.
    if (record.empty() || record.view().back() != '\n') record.push_back('\n');
    html::add_comment(record.view());
    const html::LayoutScope layout;
    put_message(kSystemClass, record.c_str());
  }
}

}  // namespace

void flush_lines() {
  if (g_column <= 0) return;
  const std::size_t column = static_cast<std::size_t>(g_column);
  g_source_line.truncate(column);
  g_translation_line.truncate(column);
  g_second_line.truncate(column);

  // Three lines of up to 255 columns, or a source line padded to line_length + 9 and a translation
  // line: well within 1024 bytes, so a group is always written whole.
  engine::Text<1024> group;
  const char* src = g_source_line.c_str();
  const char* tr = g_translation_line.c_str();
  const char* tr2 = g_second_line.c_str();
  const int format = settings::options().format;
  bool comments = true;
  switch (format) {
    case 1:
      group.appendf("%s\n", tr);
      comments = false;
      break;
    case 2:
      group.appendf("%s\n", src);
      comments = false;
      break;
    case 3:
      group.appendf("%s\n%s\n", tr, src);
      break;
    case 4: {
      group.append(src);
      const std::size_t target = static_cast<std::size_t>(std::max(0, settings::options().line_length + 9));
      while (group.size() < target && group.push_back(' ')) {
      }
      group.append(tr);
      comments = false;
      break;
    }
    case 5:
      group.appendf("%s\n%s\n%s\n", src, tr, tr2);
      break;
    case 6:
      group.appendf("%s\n%s\n%s\n", tr, src, tr2);
      break;
    case 7:
      group.appendf("%s\n%s\n%s\n", tr, tr2, src);
      break;
    case 8:
      group.appendf("%s\n", tr2);
      comments = false;
      break;
    default:
      group.appendf("%s\n%s\n", src, tr);
      break;
  }
  {
    const html::LayoutScope layout;
    put_message(kResultClass, group.c_str());
  }

  g_column = 0;
  g_source_line.clear();
  g_translation_line.clear();
  g_second_line.clear();
  if (comments) show_due_comments();
  const html::LayoutScope layout;
  put_message(kResultClass, "\n");
}

void translate_source_unit() {
  const char* cursor = unit_buffer().c_str();
  g_column = 0;
  g_source_line.clear();
  g_translation_line.clear();
  g_second_line.clear();
  const int length = line_length();

  while (*cursor != '\0') {
    while (engine::charclass(cursor) < engine::kClassLetter) {
      if (*cursor == '\0') break;
      if (*cursor == '\n') {
        html::add_separator("\n");
        flush_lines();
        ++cursor;
        continue;
      }
      const std::size_t n = engine::sjis_length(cursor);
      if (g_column + static_cast<int>(n) > length) flush_lines();
      add_to_lines(std::string_view(cursor, n));
      html::add_separator(std::string_view(cursor, n));
      g_column = static_cast<std::int16_t>(g_column + n);
      cursor += n;
    }
    if (*cursor == '\0') break;
    engine::Text257 word;
    engine::getword(word, cursor);
    engine::set_text_position(cursor);
    translate_and_place(word.c_str(), cursor);
  }
  flush_lines();
  html::end_unit();
  engine::set_text_position(nullptr);
}

}  // namespace driver
