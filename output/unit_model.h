// The model of a translated unit: its words (source word, part of speech, first and second
// translation, where the word ends in the unit, where its idioms end), its separators, the idiom
// spans over its words, its comments, and the messages that arise while it is translated. The
// layout builds it as it goes, and the model hands each part at once to the writers, which turn it
// into their own output: the text writer (output/text_writer.h), the screen's and always there,
// lays out the interlinear line groups, and writers that keep the result file in a form of their own (the HTML result)
// attach while their file is open. A unit is handed over part by part, not built whole first, so
// that line groups show as lines fill and a prompt in the middle of a unit comes where it arises.
//
// Messages: while a result writer is attached, the model receives the copies that put_message
// makes for the result file and hands them to the result writers with where they arose; with none
// attached, messages are copied to the result file as they are.
#pragma once

#include <string_view>

#include "base/text.h"
#include "output/session.h"

namespace output::unit {

// What stands between a word's own translation and the translation of the idioms found at it.
inline constexpr std::string_view kIdiomMark = "++>";

// One word of a unit, as the translator left it.
struct Word {
  std::string_view source;          // the word as it stands in the unit
  std::string_view part;            // its part of speech; "?" for an undefined word
  std::string_view first;           // first translation; "t++>i" is the word's own t and the idiom translation i
  std::string_view second;          // second translation, made the same way
  std::string_view entry;           // the entry the translation came from ("" when undefined or unwanted)
  std::string_view idiom_entry;     // the key of the idiom that reaches furthest ("lie+down"), or ""
  const char* end = nullptr;        // where the word ends in the unit
  const char* idiom_end = nullptr;  // where the idioms found for it end; nullptr when none was found
  // The idiom spans, worked out by the model: whether a span begins at this word (its
  // translations are idiom_gloss(first) and idiom_gloss(second)), and how many of the spans open
  // end with it. A span found inside another ends with that one at the latest.
  bool opens_idiom = false;
  int closes_idioms = 0;
};

// Whether the word is undefined (part of speech "?").
bool undefined(const Word& word);
// The word's own part of a translation ("t" of "t++>i"; the whole text when it holds no idiom).
std::string_view own_gloss(std::string_view translation);
// The idioms' part ("i" of "t++>i"; empty when none). Several idioms are joined by "++>" again.
std::string_view idiom_gloss(std::string_view translation);

// Where a message copied for the result file arose.
enum class Origin {
  outside,  // outside any unit: system lines, errors, command output
  unit,     // while a unit is translated (an undefined-word prompt, an error)
  comment,  // while a comment of the unit is edited: a help page that the comment opens
};

// A writer of translated units. Each unit comes as begin_unit, its separators and words in the
// order of the unit with its comments among them (each after the line group of the screen that it
// follows), and end_unit. The text writer gets each part first, so that the comments due when its
// line group closes reach the other writers before they end the unit. A unit given up halfway (a
// stack overflow unwinding through the layout) gets no end_unit: the next unit follows on.
class Writer {
 public:
  // A unit begins (nothing is open from an earlier unit unless that one was given up).
  virtual void begin_unit() {}
  // A separator of the unit (one character, or "\n") as it stands in the unit.
  virtual void separator(std::string_view text) = 0;
  // A word, its idiom spans worked out.
  virtual void word(const Word& word) = 0;
  // A comment record as edited for display; it ends in "\n".
  virtual void comment(std::string_view record) = 0;
  // A message copied for the result file, of class cls (result writers only). Answers how its
  // write to the result file went.
  virtual ResultWrite message(int cls, const char* text, Origin origin) {
    static_cast<void>(cls);
    static_cast<void>(text);
    static_cast<void>(origin);
    return ResultWrite::none;
  }
  // The unit ends: what is open of it closes.
  virtual void end_unit() = 0;
  // Whether the writer reads the words' entries (Word::entry), which cost the layout a read of
  // the dictionary: the layout fills them in only while a writer that wants them is attached.
  virtual bool wants_entries() const { return false; }

 protected:
  ~Writer() = default;
};

// A writer that keeps the result file (the HTML result) attaches while its file is open and
// detaches before it closes; from then on it gets every part of every unit and every message
// copied for the result file. A writer that attaches in the middle of a unit starts with no idiom
// span open. At most four at a time; attaching one that is attached does nothing.
void attach_result_writer(Writer& writer);
void detach_result_writer(Writer& writer);
// Whether a result writer is attached: the result file is then theirs, and the screen writer's
// output goes to the screen only.
bool result_file_taken();
// Whether an attached writer wants the words' entries.
bool entries_wanted();

// The layout's routine that reads the comments due now and hands each to add_comment.
using CommentReader = void (*)();
// Edits a comment record for display and tells whether it is to be shown.
using CommentEdit = bool (*)(base::TextBuf& record);

// The unit being laid out. While it lives, what put_message copies for the result file arose in
// it; each part the layout adds goes to every writer at once. Ends with end(); a unit destroyed
// without it (unwound) ends nothing. Units do not nest.
class Unit {
 public:
  // Begins the unit; `comments` reads the comments due when a line group of the screen closes.
  explicit Unit(CommentReader comments);
  ~Unit();
  Unit(const Unit&) = delete;
  Unit& operator=(const Unit&) = delete;

  void add_separator(std::string_view text);
  // Adds a word; the model fills in its idiom spans (opens_idiom, closes_idioms) in `word`.
  void add_word(Word& word);
  // Ends the unit: the screen writer closes its last line group, then every writer ends the unit.
  void end();
};

// Called by a writer whose line group has closed: the comments due now are read and handed to
// every writer (the caller too) before it returns. Nothing outside a unit.
void comments_due();

// One comment of the unit: `edit` edits the record for display, and what put_message copies
// while it runs (a help page the comment opens) belongs to the comment; a record it shows then
// goes to every writer.
void add_comment(base::TextBuf& record, CommentEdit edit);

}  // namespace output::unit
