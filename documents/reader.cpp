#include "documents/reader.h"

#include <string_view>

#include "base/options.h"
#include "base/sjis.h"
#include "console/keyboard.h"
#include "dictionary/records.h"
#include "documents/units.h"
#include "output/message.h"

namespace documents {

namespace {

using base::is_ascii_letter;
using base::is_digit;

// Characters read between two looks for the break key.
constexpr unsigned kKeyCheckReads = 4096;

// The one-byte characters that read as themselves and that the unit reader only stores: all but
// blanks, periods and hyphens.
struct UnitPlainTable {
  bool plain[256];
};
constexpr UnitPlainTable make_unit_plain_table() {
  UnitPlainTable t{};
  for (int b = 0; b < 256; ++b)
    t.plain[b] = dictionary::reads_as_itself(static_cast<unsigned char>(b)) && b != ' ' && b != '.' && b != '-';
  return t;
}
constexpr UnitPlainTable kUnitPlain = make_unit_plain_table();

// Gives the bytes of `read` back to the stream, last byte first, so that the next reads deliver
// them again in their stored (already normalised) form.
void give_back(platform::Stream& document, const base::TextBuf& read) {
  for (std::size_t i = read.size(); i > 0; --i) document.ungetc(static_cast<unsigned char>(read[i - 1]));
}

// After a hyphen: true (and the line end consumed) when the line ends right there. A CR before
// the line feed is skipped as the text readers skip it.
bool line_ends_after_hyphen(platform::Stream& document) {
  int c = document.getc();
  if (c == '\r') {
    int next = document.getc();
    if (next == '\n') return true;
    // The lone CR is dropped; the text readers would skip it anyway.
    if (next != platform::Stream::kEof) document.ungetc(next);
    return false;
  }
  if (c == '\n') return true;
  if (c != platform::Stream::kEof) document.ungetc(c);
  return false;
}

// Looks for the break key (asking the terminal only every few milliseconds); true once it has
// been taken. Kept out of line, away from the reading loop it interrupts.
[[gnu::noinline, gnu::cold]] bool break_key_taken() {
  console::peek_key_busy();
  return console::break_requested();
}

}  // namespace

bool read_unit(platform::Stream& document, base::TextBuf& unit, int separate) {
  unit.clear();
  if (document.eof() || document.error()) return false;

  bool after_line_end = false;  // the last character was a line end turned into a blank
  bool after_blank = false;     // the last character stored was a blank
  base::Text<8> ch;             // the character just read, before it is kept
  base::Text<8> next;           // the character read after a period

  // A document may go on for ever without ending a unit (/dev/zero, endless blanks): the break key
  // is looked for while it is read, not only between units.
  unsigned reads = 0;
  while (!document.eof() && !document.error() && unit.size() < kUnitTextLimit) {
    if (++reads == kKeyCheckReads) [[unlikely]] {
      reads = 0;
      if (break_key_taken()) break;
    }
    if (dictionary::reader_runs()) {
      // Most of a document is text that reads as itself and that no rule below looks at, and
      // single blanks between its words: what the stream has buffered of it is taken in one scan
      // and goes into the unit as it stands, but for blanks after the first of a run. Any other
      // character takes the path of one character at a time below.
      const std::string_view v = document.buffered();
      // Counted like characters read one by one, so the break key is looked for as often.
      const std::size_t budget = kKeyCheckReads - reads;
      const std::size_t end = v.size() < budget ? v.size() : budget;
      std::size_t size = unit.size();  // the unit's size once the bytes scanned so far are in
      std::size_t from = 0;            // the first byte scanned that is not in the unit yet
      std::size_t i = 0;
      while (i < end && size < kUnitTextLimit) {
        const auto b = static_cast<unsigned char>(v[i]);
        if (b == ' ') {
          if (after_line_end) break;  // an indented line: the path below ends the unit
          if (after_blank) {
            unit.append(v.substr(from, i - from));
            from = i + 1;
          } else {
            ++size;
          }
          after_blank = true;
          ++i;
        } else if (kUnitPlain.plain[b]) {
          after_line_end = after_blank = false;
          ++size;
          ++i;
        } else if (dictionary::pair_reads_as_itself(b) && i + 1 < v.size() &&
                   base::is_trail(static_cast<unsigned char>(v[i + 1]))) {
          after_line_end = after_blank = false;
          size += 2;
          i += 2;
        } else {
          break;
        }
      }
      if (i > 0) {
        unit.append(v.substr(from, i - from));
        document.skip(i);
        reads += static_cast<unsigned>(i < budget ? i : budget) - 1;
        continue;
      }
    }
    ch.clear();
    const unsigned char c = dictionary::getchr(document, ch);

    if (c == '\n') {
      if (after_line_end) {
        // An empty line: the paragraph ends, keeping the line end.
        unit.append(ch);
        break;
      }
      after_line_end = true;
      if (separate == 1) break;
      if (unit[0] == '.') break;  // a control command ends at its line end
      if (!after_blank) unit.push_back(' ');
      after_blank = true;
      continue;
    }

    if (c == dictionary::kEndOfFile) break;

    if (c == '.') {
      next.clear();
      const unsigned char after = dictionary::getchr(document, next);
      if (is_digit(after)) {
        // A decimal point.
        unit.append(ch);
        unit.append(next);
        after_line_end = after_blank = false;
        continue;
      }
      // The end of the file is not given back: it is met again at the top of the loop.
      if (!(after == dictionary::kEndOfFile && document.eof())) give_back(document, next);
      if (after == '\n') {
        // A period at a line end is followed by two blanks and does not end the unit.
        unit.append(ch);
        unit.append("  ");
        after_blank = true;
        continue;
      }
      if (after_line_end) {
        // A line that begins with a period starts the next unit.
        give_back(document, ch);
        break;
      }
      unit.append(ch);
      // Under separate 2 a period ends the sentence, except the one that opens a control command
      // at the start of the unit: command lines stay whole.
      if (separate == 2 && !(unit.size() == 1 && is_ascii_letter(after))) break;
      after_line_end = after_blank = false;
      continue;
    }

    if (c == ' ') {
      if (after_line_end) {
        // An indented line starts the next unit.
        give_back(document, ch);
        break;
      }
      // Runs of blanks become one blank (a full-width blank reads as two).
      if (!after_blank) unit.push_back(' ');
      after_blank = true;
      after_line_end = false;
      continue;
    }

    if (c == '-') {
      // A hyphen at a line end joins the word split across the lines.
      if (!line_ends_after_hyphen(document)) unit.append(ch);
      after_line_end = after_blank = false;
      continue;
    }

    unit.append(ch);
    after_line_end = after_blank = false;
  }
  return true;
}

void read_source_unit() {
  platform::Stream* document = input_document();
  if (document == nullptr) {
    set_unit("");
    return;
  }
  base::Text4256 unit;
  // A read error ends the document as its end does, so no stream of empty units follows; it is
  // reported, and the run ends with a status that says the document was not read in full.
  const bool got = read_unit(*document, unit, base::options().separate);
  // A document cut short while it is read ends where it was cut: the unit that the cut ended is
  // not translated as if it were whole.
  if ((!got || document->eof()) && input_document_shrank()) {
    output::put_messagef(output::kErrorClass,
                         "\n入力文書ファイル %s　が読み込み中に短くなりました。途中で終わります。\n",
                         input_document_name().c_str());
    set_input_read_failed(true);
    unit.assign(".end");
    close_input_document();
  } else if (!got) {
    if (document->error()) {
      output::put_messagef(output::kErrorClass, "\n入力文書ファイル %s　が読み込めません。[LEXIMO012]\n",
                           input_document_name().c_str());
      set_input_read_failed(true);
    }
    unit.assign(".end");
    close_input_document();
  }
  set_unit(unit.view());
}

}  // namespace documents
