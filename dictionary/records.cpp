#include "dictionary/records.h"

#include <cstring>

#include "base/byteset.h"
#include "base/charclass.h"
#include "base/sjis.h"
#include "dictionary/chain.h"
#include "output/trace.h"

namespace dictionary {

namespace {

constexpr int kCr = '\r';
constexpr unsigned char kLf = '\n';

// What one getchr took from the stream, so that the character can be given back exactly: the raw
// bytes consumed (CRs aside) and whether a form feed left its second line feed pushed back.
struct RawChar {
  unsigned char bytes[2];
  int count = 0;
  bool pushed_lf = false;
};

int next_byte(platform::Stream& s) {
  int c;
  do c = s.getc();
  while (c == kCr);
  return c;
}

unsigned char store(base::TextBuf& out, unsigned char a) {
  out.push_back(static_cast<char>(a));
  return a;
}

void store2(base::TextBuf& out, unsigned char a, unsigned char b) {
  const char pair[2] = {static_cast<char>(a), static_cast<char>(b)};
  out.append(std::string_view(pair, 2));
}

// A double-byte code: the normalisation table.
unsigned char double_byte(base::TextBuf& out, unsigned char lead, unsigned char trail) {
  const unsigned code = (static_cast<unsigned>(lead) << 8) | trail;
  switch (code) {
    case 0x8140:
      store2(out, ' ', ' ');
      return ' ';
    case 0x8141:
      store2(out, 0xA4, ' ');
      return 0xA4;
    case 0x8142:
      store2(out, 0xA1, ' ');
      return 0xA1;
    case 0x8145:
      return store(out, 0xA5);
    case 0x8175:
      store2(out, ' ', 0xA2);
      return 0xA2;
    case 0x8176:
      store2(out, 0xA3, ' ');
      return 0xA3;
    default:
      break;
  }
  if (!base::is_hiragana(code) && !base::is_katakana(code)) {
    const char ascii = base::fullwidth_to_ascii(code);
    if (ascii != 0) return store(out, static_cast<unsigned char>(ascii));
  }
  store2(out, lead, trail);
  return lead;
}

unsigned char readchr(platform::Stream& s, base::TextBuf& out, RawChar& raw) {
  raw = RawChar{};
  const int c = next_byte(s);
  if (c == platform::Stream::kEof) return store(out, kEndOfFile);
  const unsigned char b = static_cast<unsigned char>(c);
  raw.bytes[raw.count++] = b;

  if (b == '\\') {
    const int n = next_byte(s);
    if (n == 'n') {
      raw.bytes[raw.count++] = 'n';
      return store(out, kLf);
    }
    if (n != platform::Stream::kEof) s.ungetc(n);
    return store(out, '\\');
  }
  if (b == 0x0C || b == 0x0B) {
    // A page break reads as an empty line: a second line feed waits to be read.
    s.ungetc(kLf);
    raw.pushed_lf = true;
    return store(out, kLf);
  }
  if (b == kLf || b == '\t') return store(out, b);
  // 0xFF would read as the end of the file, so a stray 0xFF byte reads as a blank too.
  if (b < 0x20 || b == 0xA0 || b == 0xFF) return store(out, ' ');
  if (b == 0xB0) return store(out, '-');
  if (base::is_lead(b)) {
    const int t = s.getc();
    if (t != platform::Stream::kEof && base::is_trail(static_cast<unsigned char>(t))) {
      raw.bytes[raw.count++] = static_cast<unsigned char>(t);
      return double_byte(out, b, static_cast<unsigned char>(t));
    }
    // A lead byte without its trail byte: one "?" so that no broken pair is ever stored.
    if (t != platform::Stream::kEof) s.ungetc(t);
    return store(out, '?');
  }
  return store(out, b);
}

// Gives a character read by readchr back to the stream, so that the next read sees it again and
// the stream position stays that of the file.
void unread(platform::Stream& s, const RawChar& raw) {
  if (raw.pushed_lf) s.getc();  // the pending second line feed of a page break
  for (int i = raw.count - 1; i >= 0; --i) s.ungetc(raw.bytes[i]);
}

int current_version() { return current_dictionary().version; }

bool is_delimiter(unsigned char c, const char* delimiters) {
  return c != 0 && delimiters != nullptr && std::strchr(delimiters, static_cast<char>(c)) != nullptr;
}

struct PlainTable {
  bool plain[256];
};
constexpr PlainTable make_plain_table() {
  PlainTable t{};
  for (int b = 0; b < 256; ++b) t.plain[b] = reads_as_itself(static_cast<unsigned char>(b));
  return t;
}
constexpr PlainTable kPlain = make_plain_table();
static_assert(kPlain.plain['a'] && kPlain.plain['\t'] && kPlain.plain[0xB1] && !kPlain.plain['\n'] &&
              !kPlain.plain['\r'] && !kPlain.plain['\\'] && !kPlain.plain[0x82] && !kPlain.plain[0xB0]);

}  // namespace

// The pairs of the lead bytes 0x81 and 0x82 that double_byte gives back unchanged are found by
// asking it, once, on first use.
bool low_pair_reads_as_itself(unsigned char lead, unsigned char trail) {
  struct Table {
    bool plain[2][256];
  };
  static const Table table = [] {
    Table t{};
    for (int l = 0x81; l <= 0x82; ++l) {
      for (int b = 0; b < 256; ++b) {
        const auto tb = static_cast<unsigned char>(b);
        if (!base::is_trail(tb)) continue;
        base::Text<4> out;
        double_byte(out, static_cast<unsigned char>(l), tb);
        t.plain[l - 0x81][b] =
            out.size() == 2 && static_cast<unsigned char>(out[0]) == l && static_cast<unsigned char>(out[1]) == tb;
      }
    }
    return t;
  }();
  return table.plain[lead - 0x81][trail];
}

namespace {

bool g_reader_runs = true;  // set_reader_runs

// The bytes that end a field besides a line feed and the end of the file: ";" and the delimiters.
// The delimiters go in as the string is walked; ByteSet::of would first measure it, once per field.
base::ByteSet field_ends(const char* delimiters) {
  base::ByteSet set;
  set.add(';');
  if (delimiters != nullptr)
    for (const char* p = delimiters; *p; ++p) set.add(static_cast<unsigned char>(*p));
  return set;
}

// Moves the run of characters at the stream position that read as themselves (one-byte ones and
// double-byte ones), at most `max` bytes of them, straight from the stream's buffer to `out`,
// stopping before any byte of `stop` (may be nullptr). Returns the number of bytes moved: exactly
// what getchr would have stored for those characters one by one.
std::size_t take_plain_run(platform::Stream& s, base::TextBuf& out, std::size_t max, const base::ByteSet* stop) {
  if (!g_reader_runs) return 0;
  const std::string_view v = s.buffered();
  const std::size_t limit = v.size() < max ? v.size() : max;
  std::size_t n = 0;
  while (n < limit) {
    const unsigned char b = static_cast<unsigned char>(v[n]);
    if (kPlain.plain[b]) {
      if (stop != nullptr && stop->has(b)) break;
      ++n;
    } else if (base::is_lead(b) && n + 2 <= limit && base::is_trail(static_cast<unsigned char>(v[n + 1])) &&
               pair_reads_as_itself(b, static_cast<unsigned char>(v[n + 1]))) {
      n += 2;
    } else {
      break;
    }
  }
  if (n > 0) {
    out.append(v.substr(0, n));
    s.skip(n);
  }
  return n;
}

}  // namespace

void set_reader_runs(bool on) { g_reader_runs = on; }
bool reader_runs() { return g_reader_runs; }

unsigned char getchr(platform::Stream& s, base::TextBuf& out) {
  RawChar raw;
  return readchr(s, out, raw);
}

bool skip_line(platform::Stream& s) {
  base::Text<4> scratch;
  for (;;) {
    // The characters in the stream's buffer that cannot read as a line feed are passed over there;
    // a backslash (which may begin "\n"), a page break and a lead byte whose trail byte lies beyond
    // the buffer are read as characters.
    const std::string_view v = g_reader_runs ? s.buffered() : std::string_view();
    std::size_t n = 0;
    while (n < v.size()) {
      const auto b = static_cast<unsigned char>(v[n]);
      if (b == kLf) {
        s.skip(n + 1);
        return true;
      }
      if (b == '\\' || b == 0x0C || b == 0x0B) break;
      if (base::is_lead(b)) {
        if (n + 1 >= v.size()) break;
        // A pair is one character; a lead byte without its trail byte reads alone ("?").
        n += base::is_trail(static_cast<unsigned char>(v[n + 1])) ? 2 : 1;
        continue;
      }
      ++n;
    }
    s.skip(n);
    scratch.clear();
    const unsigned char c = getchr(s, scratch);
    if (c == kLf) return true;
    if (c == kEndOfFile) return false;
  }
}

unsigned char getfield(platform::Stream& s, base::TextBuf& field, const char* delimiters) {
  field.clear();
  const bool v500 = current_version() >= 500;
  // Room for a double-byte character is always left, so no character is ever half stored.
  std::size_t limit = kFieldLimit + 1;
  if (field.capacity() < limit + 2) limit = field.capacity() > 3 ? field.capacity() - 2 : 1;

  unsigned char c = 0;
  RawChar raw;
  const base::ByteSet ends = field_ends(delimiters);
  std::size_t before = 0;  // the field's size before the last character read
  bool ended = false;      // a terminator ended the field (rather than the limit)
  // Bytes that read as themselves and end nothing go in as runs, never the last one before the
  // limit (the character read at the limit is dropped, so it takes the path below), nor, while
  // leading blanks are skipped, the first one.
  while (field.size() < limit) {
    if (g_reader_runs && field.size() + 1 < limit) {
      // Leading blanks and tabs that are skipped, then a run, then a delimiter that reads as
      // itself: all taken from the buffer at once.
      std::size_t skipped = 0;
      if (v500 && field.empty()) {
        const std::string_view v = s.buffered();
        while (skipped < v.size() && (v[skipped] == ' ' || v[skipped] == '\t')) ++skipped;
        s.skip(skipped);
      }
      if ((!v500 || !field.empty() || skipped > 0) &&
          take_plain_run(s, field, limit - 1 - field.size(), &ends) + skipped > 0) {
        const std::string_view v = s.buffered();
        const unsigned char b = v.empty() ? 0 : static_cast<unsigned char>(v[0]);
        if (b != ';' && kPlain.plain[b] && ends.has(b) && !(v500 && field.empty() && (b == ' ' || b == '\t'))) {
          s.skip(1);
          field.push_back(static_cast<char>(b));  // stored like any terminator, and dropped below
          c = b;
          ended = true;
          break;
        }
        continue;
      }
    }
    before = field.size();
    c = readchr(s, field, raw);
    if (v500 && field.size() == 1 && (field[0] == ' ' || field[0] == '\t')) {
      field.clear();
      continue;
    }
    if (c == kEndOfFile || c == kLf || c == ';' || is_delimiter(c, delimiters)) {
      if (c == kLf || c == ';') unread(s, raw);
      ended = true;
      break;
    }
  }
  // The terminator goes (its last byte: a full-width blank that ends a field leaves one blank).
  // When the field filled, the whole character read at the limit goes, also one stored as two
  // bytes (a padded comma), so the field never keeps more than limit - 1 bytes.
  std::size_t keep = ended ? (field.size() > 0 ? field.size() - 1 : 0) : before;
  if (keep > limit - 1) keep = limit - 1;
  field.truncate(keep);
  if (v500 && !field.empty() && field[0] == '_') field.clear();
  return c;
}

namespace {

// getrecline; `ended` tells whether the line or record ended (or the file), rather than the room.
const char* read_line(base::TextBuf& buf, std::size_t size, platform::Stream& s, int record_mode, bool& ended) {
  ended = false;
  const std::size_t start = buf.size();
  std::size_t room = buf.capacity() - 1 - start;
  if (size == 0)
    room = 0;
  else if (size - 1 < room)
    room = size - 1;

  base::Text<4> ch;
  RawChar raw;
  while (buf.size() - start < room) {
    // Most of a line reads as itself and goes in as one piece.
    if (take_plain_run(s, buf, room - (buf.size() - start), nullptr) > 0) continue;
    ch.clear();
    const unsigned char c = readchr(s, ch, raw);
    if (c == kEndOfFile) {
      ended = true;
      break;
    }
    if (c == kLf) {
      if (record_mode != kRecordMode) {
        ended = true;
        break;
      }
      base::Text<4> next;
      RawChar next_raw;
      const unsigned char n = readchr(s, next, next_raw);
      if (n == kEndOfFile || n == kLf || n == '_' || base::charclass(next.c_str()) == base::kClassLetter) {
        unread(s, next_raw);
        ended = true;
        break;
      }
      // A continuation line: joined to the record with the line feed between the lines.
      buf.push_back('\n');
      if (buf.size() - start + next.size() > room) {
        unread(s, next_raw);
        break;
      }
      buf.append(next.view());
      continue;
    }
    if (buf.size() - start + ch.size() > room) {
      unread(s, raw);  // left whole for the next call
      break;
    }
    buf.append(ch.view());
  }
  return buf.c_str() + buf.size();
}

}  // namespace

bool getlinehead(base::TextBuf& line, platform::Stream& s) {
  line.clear();
  if (!g_reader_runs) return false;
  const std::string_view v = s.buffered();
  if (v.empty()) return false;
  // getrecline stores no more than it reads, so a line shorter than the room never comes in pieces.
  const std::size_t room = line.capacity() - 1;
  const void* feed = std::memchr(v.data(), '\n', v.size() < room ? v.size() : room);
  if (feed == nullptr) return false;
  std::size_t length = static_cast<std::size_t>(static_cast<const char*>(feed) - v.data());
  const std::size_t consumed = length + 1;
  if (length > 0 && v[length - 1] == '\r') --length;
  // Only a line feed may end the line: an escape ("\n"), a page break or a CR elsewhere reads
  // otherwise.
  const char* data = v.data();
  if (length > 0 && (std::memchr(data, '\\', length) || std::memchr(data, '\r', length) ||
                     std::memchr(data, 0x0C, length) || std::memchr(data, 0x0B, length)))
    return false;
  // The head, which reads as itself: up to three bytes past the first blank or tab.
  std::size_t head = 0;
  std::size_t past_blank = 0;  // bytes taken since the first blank, 0 before it
  while (head < length && past_blank < 4) {
    const unsigned char b = static_cast<unsigned char>(data[head]);
    if (kPlain.plain[b]) {
      if (past_blank == 0 && (b == ' ' || b == '\t')) {
        // The first word ends there at the latest (unless the character sets make a blank part of
        // a word: then the whole line is read).
        if (base::charclass(data + head) >= base::kClassInner) return false;
        past_blank = 1;
      } else if (past_blank > 0) {
        ++past_blank;
      }
      ++head;
    } else if (base::is_lead(b) && head + 2 <= length && base::is_trail(static_cast<unsigned char>(data[head + 1])) &&
               pair_reads_as_itself(b, static_cast<unsigned char>(data[head + 1]))) {
      if (past_blank > 0) past_blank += 2;
      head += 2;
    } else {
      return false;
    }
  }
  line.append(std::string_view(data, head));
  s.skip(consumed);
  return true;
}

const char* getrecline(base::TextBuf& buf, std::size_t size, platform::Stream& s, int record_mode) {
  bool ended;
  return read_line(buf, size, s, record_mode, ended);
}

bool getrecord(base::TextBuf& buf, std::size_t size, platform::Stream& s) {
  bool ended;
  read_line(buf, size, s, kRecordMode, ended);
  return ended;
}

unsigned char getmulti(platform::Stream& s, base::TextBuf& first, base::TextBuf& second) {
  auto frame = output::trace_enter("getmulti", "");
  first.clear();
  second.clear();
  const DictionaryState& d = current_dictionary();
  base::Text256 field;
  unsigned char c = 0;
  for (unsigned i = 1; i <= d.multi; ++i) {
    c = getfield(s, field, " \t;");
    if (i == d.translation_column) first.assign(field.view());
    if (i == d.second_translation_column) second.assign(field.view());
    // Past the end of the entry (a line feed or ";" left unread, or the end of the file) every
    // further field reads empty and ends with the same character: a MULTI of 65535 costs no more
    // than the fields that are there.
    if (c == kLf || c == ';' || c == kEndOfFile) break;
  }
  return c;
}

std::uint32_t getlong(platform::Stream& s) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    const int c = s.getc();
    if (c == platform::Stream::kEof) break;
    v |= static_cast<std::uint32_t>(c) << (8 * i);
  }
  return v;
}

bool putlong(std::uint32_t value, platform::Stream& s) {
  unsigned char b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(value >> (8 * i));
  return s.write(b, 4) == 4;
}

}  // namespace dictionary
