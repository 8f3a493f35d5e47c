#include "driver/layout.h"

#include <cstring>

#include "base/byteset.h"
#include "base/charclass.h"
#include "base/options.h"
#include "base/sjis.h"
#include "dictionary/chain.h"
#include "documents/units.h"
#include "driver/undefined.h"
#include "engine/idiom.h"
#include "engine/names.h"
#include "engine/translate.h"
#include "help/help.h"
#include "output/unit_model.h"

namespace driver {
namespace {

// The character right after the record's first word.
char after_first_word(const char* record) {
  const char* p = record;
  base::skipword(p);
  return *p;
}

// Edits a comment record for display by its ";" marks and tells whether it is to be shown.
// ";;" ends the shown part; ";[word]" keeps its section only when the level string matches the
// word; any other ";" makes the record shown (";=>" also names a help topic, whose page is shown
// at once and joins the comment). A shown record ends its line.
bool edit_comment(base::TextBuf& record) {
  bool shown = after_first_word(record.c_str()) == '+';
  char* start = record.data();
  char* p = start;
  while (*p) {
    if (base::sjis_length(p) == 2) {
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
      base::skipword(tag_end);
      if (tag_end != tag && *tag_end == ']') {
        if (base::wordcmp(dictionary::level_string().c_str(), tag)) {
          shown = true;
          ++p;
          continue;
        }
        char* next = base::sjis_strchr(p + 1, ';');
        if (next == nullptr) next = p + std::char_traits<char>::length(p);
        std::char_traits<char>::move(p, next, std::char_traits<char>::length(next) + 1);
        continue;
      }
    }
    // ";=>" with a topic shows that page of the dictionary's grammar help inline. Only the topic
    // word is handed on, so the rest of the comment can never name another help file.
    if (p[1] == '=' && p[2] == '>') {
      base::Text256 topic;
      const char* t = p + 3;
      base::gettoken(topic, t);
      if (!topic.empty() && base::sjis_strchr(topic.c_str(), '@') == nullptr) {
        base::Text256 file(dictionary::current_dictionary().base_path.view());
        file.append(".GRM");
        help::helpview(file.c_str(), topic.c_str(), help::kInline);
      }
    }
    shown = true;
    ++p;
  }
  record.sync();
  // A section removed up to the end takes the record's line feed with it; the shown text still
  // ends its line.
  if (shown && (record.empty() || record.view().back() != '\n')) record.push_back('\n');
  return shown;
}

// The unit model's comment reader: the comments due now, each edited for display.
void read_due_comments() {
  base::Text4256 record;
  for (int i = engine::next_due_comment(0); i >= 0; i = engine::next_due_comment(i + 1)) {
    engine::mark_comment_shown(i);
    if (!engine::read_comment_record(i, record)) continue;
    output::unit::add_comment(record, edit_comment);
  }
}

// Translates one word (`word`, which ends at `end` in the unit) and adds it to the unit.
void translate_word(output::unit::Unit& unit, const base::TextBuf& word, const char* end) {
  base::Text256 part, first, second;
  engine::reset_idiom_end();
  if (!engine::transword(word.c_str(), part, first, second)) handle_undefined_word(word.c_str(), part, first, second);
  output::unit::Word w;
  w.source = word.view();
  w.part = part.view();
  w.first = first.view();
  w.second = second.view();
  if (output::unit::entries_wanted()) w.entry = engine::word_entry().view();
  w.idiom_entry = engine::idiom_key().view();
  w.end = end;
  w.idiom_end = engine::idiom_end();
  unit.add_word(w);
}

// The separators after which the next word has no word before it in its sentence.
constexpr base::ByteSet kSentenceBreaks = base::ByteSet::of(".!?:*#>");

}  // namespace

void translate_source_unit() {
  const char* cursor = documents::unit_buffer().c_str();
  output::unit::Unit unit(read_due_comments);
  // Each word is taken into one of two buffers in turn, so the other still holds the word before
  // it: the word before the next one in its sentence, for the reading of names. There is none at
  // the unit's start and after a separator that ends a sentence or begins an item ("end: Next",
  // "* Add").
  base::Text257 words[2];
  int current = 0;
  std::string_view before = "";
  while (*cursor != '\0') {
    while (base::charclass(cursor) < base::kClassLetter) {
      if (*cursor == '\0') break;
      const std::size_t n = base::sjis_length(cursor);
      if (n == 1 && kSentenceBreaks.has(static_cast<unsigned char>(*cursor))) before = "";
      unit.add_separator(std::string_view(cursor, n));
      cursor += n;
    }
    if (*cursor == '\0') break;
    base::Text257& word = words[current];
    base::getword(word, cursor);
    engine::set_text_position(cursor);
    engine::set_word_before(before);
    translate_word(unit, word, cursor);
    before = word.view();
    current ^= 1;
  }
  unit.end();
  engine::set_text_position(nullptr);
  engine::set_word_before("");
}

}  // namespace driver
