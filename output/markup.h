// The markup of translated units, shared by the result forms that a browser or an e-reader reads
// (the HTML result, the EPUB book): each unit is a paragraph of <ruby> words (translation above,
// part of speech and second translation on hover), idiom spans are set over the words they cover,
// the comments of a unit (with the help pages they open) follow it in a <details> block, and every
// other message becomes a small system block. The markup is well-formed XML as well as HTML, so
// it serves an XHTML document unchanged; all text is escaped, so a source text can never add
// markup. The style that lays it out is kStyle.
#pragma once

#include <string>
#include <string_view>

#include "output/session.h"
#include "output/unit_model.h"

namespace output::markup {

// The style sheet of the markup. It keeps each word and its gloss one unbreakable column (the gloss
// above, the column as wide as the wider of the two, so glosses never overlap), sets an idiom's
// translation above the words it covers, and fits a phone-width screen.
extern const std::string_view kStyle;

// Appends Shift-JIS text escaped for element content and attribute values. A lead byte followed
// by a valid trail byte is one double-byte character and copied whole; every other byte is taken
// alone, so a broken character can never hide a "<" or "&". Escape sequences (ESC up to the first
// letter or byte of 0x80 and above) and control bytes other than line feed and tab are dropped:
// they are screen control, and allowed neither in HTML nor in XML.
void append_escaped(std::string& out, std::string_view text);

// A writer of the unit model that turns units and messages into markup (Shift-JIS, to be converted
// to UTF-8 by whoever writes it). What is made waits in pending() until the writer's emit takes it:
// after every word, every unit's end and every message.
class UnitWriter : public unit::Writer {
 public:
  void separator(std::string_view text) override;
  void word(const unit::Word& w) override;
  void comment(std::string_view record) override;
  ResultWrite message(int cls, const char* text, unit::Origin origin) override;
  void end_unit() override;

  // Text written outside put_message (a command line typed in the editor's command interrupt
  // mode), escaped into a system block, then emitted.
  ResultWrite text(std::string_view text);
  // Closes what is open (the unit, a system block) before the document part it stands in closes.
  void close();
  // Starts afresh: nothing open, nothing pending.
  void reset();
  // Emits what is pending (markup the owner added to pending() itself).
  ResultWrite flush() { return emit(); }

  // The markup made and not yet emitted; the writer's emit takes it (and empties it).
  std::string& pending() { return out_; }

 protected:
  ~UnitWriter() = default;
  // Takes what is pending to where the writer keeps it.
  virtual ResultWrite emit() = 0;

 private:
  void close_system_block();
  void append_system(int cls, const std::string& escaped);
  void open_paragraph();
  void close_idiom();
  void open_idiom(const unit::Word& w);

  bool paragraph_ = false;  // a unit's <p> is open
  int system_class_ = -1;   // the class of the open system block, -1 none
  int idiom_depth_ = 0;     // idiom spans open in the paragraph
  std::string out_;         // Shift-JIS markup waiting to be emitted
  std::string comments_;    // the unit's comments, escaped
  int comment_count_ = 0;
};

}  // namespace output::markup
