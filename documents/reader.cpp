#include "documents/reader.h"

#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// What the unit reader does with a byte of the stream's buffer in its scan (scan_buffered).
enum ByteKind : unsigned char {
  kOther,     // read one character at a time
  kStored,    // reads as itself and is only stored
  kBlank,     // a blank
  kLineEnd,   // a line feed
  kPeriod,    // a period
  kHyphen,    // a hyphen
  kLeadByte,  // the lead byte of a double-byte character
};
struct ByteKinds {
  ByteKind kind[256];
};
constexpr ByteKinds make_byte_kinds() {
  ByteKinds t{};
  for (int b = 0; b < 256; ++b) {
    const auto c = static_cast<unsigned char>(b);
    ByteKind k = kOther;
    if (c == ' ')
      k = kBlank;
    else if (c == '\n')
      k = kLineEnd;
    else if (c == '.')
      k = kPeriod;
    else if (c == '-')
      k = kHyphen;
    else if (dictionary::reads_as_itself(c))
      k = kStored;
    else if (base::is_lead(c))
      k = kLeadByte;
    t.kind[b] = k;
  }
  return t;
}
constexpr ByteKinds kByteKinds = make_byte_kinds();

// Where the run of ASCII bytes that are only stored (kStored) that begins at text[from] ends, at
// `to` at most, found sixteen bytes at a time; the bytes after the last whole sixteen, and a tab,
// are left to the caller's look-up (it may also end the run earlier than the caller would).
std::size_t stored_ascii_run(const char* text, std::size_t from, std::size_t to) {
#if defined(__SSE2__)
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i period = _mm_set1_epi8('.');
  const __m128i hyphen = _mm_set1_epi8('-');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i del = _mm_set1_epi8(0x7F);
  while (to - from >= 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
    // As signed bytes, 0x21..0x7E are greater than the blank and less than DEL; bytes from
    // 0x80 up are negative.
    __m128i stored = _mm_and_si128(_mm_cmpgt_epi8(b, blank), _mm_cmplt_epi8(b, del));
    const __m128i apart =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, period), _mm_cmpeq_epi8(b, hyphen)), _mm_cmpeq_epi8(b, backslash));
    stored = _mm_andnot_si128(apart, stored);
    const unsigned mask = ~static_cast<unsigned>(_mm_movemask_epi8(stored)) & 0xFFFFu;
    if (mask != 0) return from + static_cast<std::size_t>(__builtin_ctz(mask));
    from += 16;
  }
#else
  static_cast<void>(text);
  static_cast<void>(to);
#endif
  return from;
}

// The state of the unit reader between two characters.
struct ReadState {
  bool after_line_end = false;  // the last character was a line end turned into a blank
  bool after_blank = false;     // the last character stored was a blank
};

// Most of a document is text that reads as itself, single blanks and line ends between its words,
// and periods and hyphens inside its lines: what the stream has buffered of it, at most `budget`
// bytes, is scanned in one loop and goes into the unit a stretch at a time, exactly as the reading
// of one character at a time would store it. The scan stops before any character that needs a
// look at what follows beyond the buffer, or ends the unit: that one takes the path of one
// character at a time. Returns the number of bytes consumed.
std::size_t scan_buffered(platform::Stream& document, base::TextBuf& unit, int separate, std::size_t budget,
                          ReadState& state) {
  const std::string_view v = document.buffered();
  if (v.empty()) return 0;
  const std::size_t end = v.size() < budget ? v.size() : budget;
  std::size_t size = unit.size();  // the unit's size once the bytes scanned so far are in
  std::size_t from = 0;            // the first byte scanned that is not in the unit yet
  std::size_t i = 0;
  // Whether the byte after the one at i is in the buffer and satisfies `test`.
  auto next_is = [&v, &i](auto test) { return i + 1 < v.size() && test(static_cast<unsigned char>(v[i + 1])); };
  auto reads_as_itself = [](unsigned char n) { return dictionary::reads_as_itself(n); };
  auto ends_no_line = [](unsigned char n) { return n != '\r' && n != '\n'; };
  auto is_trail = [](unsigned char n) { return base::is_trail(n); };
  bool stop = false;
  while (!stop && i < end && size < kUnitTextLimit) {
    // A run of bytes that are only stored, as far as the unit has room.
    const std::size_t run_end = end - i < kUnitTextLimit - size ? end : i + (kUnitTextLimit - size);
    std::size_t j = stored_ascii_run(v.data(), i, run_end);
    while (j < run_end && kByteKinds.kind[static_cast<unsigned char>(v[j])] == kStored) ++j;
    if (j > i) {
      state.after_line_end = state.after_blank = false;
      size += j - i;
      i = j;
      continue;
    }
    const auto b = static_cast<unsigned char>(v[i]);
    std::size_t stored = 0;  // bytes stored as they stand, the flags cleared
    switch (kByteKinds.kind[b]) {
      case kStored:
        stored = 1;
        break;
      case kBlank:
        if (state.after_line_end) {
          stop = true;  // an indented line starts the next unit
          break;
        }
        // Runs of blanks become one blank.
        if (state.after_blank) {
          unit.append(v.substr(from, i - from));
          from = i + 1;
        } else {
          ++size;
        }
        state.after_blank = true;
        ++i;
        break;
      case kLineEnd:
        // A line end inside a paragraph becomes a blank; one that ends a unit (an empty line, a
        // line under separate 1, a command line) is left to the reading of one character.
        unit.append(v.substr(from, i - from));
        from = i;
        if (state.after_line_end || separate == 1 || unit[0] == '.') {
          stop = true;
          break;
        }
        if (!state.after_blank) unit.push_back(' ');
        state.after_line_end = state.after_blank = true;
        from = ++i;
        size = unit.size();
        break;
      case kPeriod:
        // A period followed on its line by a character that reads as itself is stored like one,
        // but where it could begin a unit or end a sentence.
        if (state.after_line_end || separate == 2 || !next_is(reads_as_itself))
          stop = true;
        else
          stored = 1;
        break;
      case kHyphen:
        // A hyphen that does not end its line is stored like any character.
        if (next_is(ends_no_line))
          stored = 1;
        else
          stop = true;
        break;
      case kLeadByte:
        // A double-byte character that reads as itself is stored like one.
        if (next_is(is_trail) && dictionary::pair_reads_as_itself(b, static_cast<unsigned char>(v[i + 1])))
          stored = 2;
        else
          stop = true;
        break;
      default:
        stop = true;
        break;
    }
    if (stored > 0) {
      state.after_line_end = state.after_blank = false;
      size += stored;
      i += stored;
    }
  }
  unit.append(v.substr(from, i - from));
  document.skip(i);
  return i;
}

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
      ReadState state{after_line_end, after_blank};
      // Counted like characters read one by one, so the break key is looked for as often.
      const std::size_t budget = kKeyCheckReads - reads;
      if (const std::size_t n = scan_buffered(document, unit, separate, budget, state); n > 0) {
        after_line_end = state.after_line_end;
        after_blank = state.after_blank;
        reads += static_cast<unsigned>(n < budget ? n : budget) - 1;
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
