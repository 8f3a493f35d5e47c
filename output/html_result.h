// The HTML result: a result file whose name ends in ".html" or ".htm" receives the translation as
// an HTML5 document in UTF-8 instead of the text layout. Each source unit is a paragraph of
// <ruby> words (translation above, part of speech and second translation on hover), idioms are
// set over the words they cover, the comments of a unit follow it in a <details> block, and every
// other message copied to the result file becomes a small system block. All text is escaped, so a
// source text can never add markup.
//
// Appending: a new file gets the document head (doctype, charset, viewport, the embedded style)
// and the opening <body>; every opening of the file then adds one self-contained <article> and
// closes it when the file closes. The closing </body> and </html> tags are optional in HTML5 and
// never written, so a file that further runs append to stays one valid document.
#pragma once

#include <string_view>

#include "output/session.h"

namespace driver::html {

// Whether a result file of this name gets the HTML result (".html" or ".htm", any case).
bool is_html_name(const char* name);

// Starts the HTML result on the result file just opened (driver::result_file()): the document
// head when the file is empty, then the run's <article>. Later messages and units go to it.
void begin_result();
// Closes what is open (system block, paragraph, article) before the result file closes. Does
// nothing when no HTML result is active.
void end_result();
// Whether an HTML result is being written.
bool active();

// The copy of a message of class cls to the result file (put_message calls it instead of the
// plain copy while an HTML result is active): text outside the layout's own output becomes a
// system block, with escape sequences and control bytes other than line feed and tab dropped.
void copy_message(int cls, const char* text);

// Text written to the result file outside put_message (a command line typed in the editor's
// command interrupt mode), escaped into a system block; reports nothing itself. ResultWrite::none
// when no HTML result is active. It is the result writer (output/session.h) while one is.
ResultWrite write_text(std::string_view text);

// While a LayoutScope lives, copy_message ignores what put_message copies: the layout's line
// groups and comments reach the HTML result through the calls below instead.
class LayoutScope {
 public:
  LayoutScope();
  ~LayoutScope();
  LayoutScope(const LayoutScope&) = delete;
  LayoutScope& operator=(const LayoutScope&) = delete;

 private:
  bool outer_;
};

// While a CommentsScope lives, what put_message copies (a help page that a comment opens) joins
// the unit's comments after the paragraph instead of interrupting it.
class CommentsScope {
 public:
  CommentsScope();
  ~CommentsScope();
  CommentsScope(const CommentsScope&) = delete;
  CommentsScope& operator=(const CommentsScope&) = delete;

 private:
  bool outer_;
};

// --- The layout's feed (no effect while no HTML result is active). ---

// A separator of the source unit (one character), as it stands in the source.
void add_separator(std::string_view text);
// One word: source word, part of speech, first and second translation as the translator left
// them (a first translation "t++>i" is the word's own t and the idiom translation i). `word_end`
// is where the word ends in the unit, `idiom_end` where the idioms found for it end (nullptr:
// none). An undefined word (part of speech "?") is marked and shown without a gloss.
void add_word(const char* word, const char* part, const char* first, const char* second, const char* word_end,
              const char* idiom_end);
// A comment record as the layout edited it for display; shown after the unit's paragraph.
void add_comment(std::string_view record);
// Ends the unit: closes its idioms and paragraph and writes its comments.
void end_unit();

}  // namespace driver::html
