// The text readers through which every text file of the program is read (dictionaries, settings
// and configuration files, grammar rules, help files, input documents): one normalised character,
// one field, one physical line or one whole record with its continuation lines, and the translation
// fields of an entry. Also the little-endian 32-bit helpers of the index file.
//
// Normalisation (getchr): CR is skipped; "\" "n" reads as a line feed; a form feed or vertical tab
// reads as two line feeds; other control bytes, 0x1A, 0xA0 and a stray 0xFF read as a blank; 0xB0
// reads as "-"; full-width ASCII reads as ASCII; the ideographic comma, full stop, middle dot and
// corner brackets read as their half-width forms padded to two columns. End of file is the
// character 0xFF.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/sjis.h"
#include "base/text.h"
#include "platform/stream.h"

namespace dictionary {

// The character the readers deliver at the end of the file.
constexpr unsigned char kEndOfFile = 0xFF;
// A field keeps at most this many bytes; the field buffer is 256 bytes.
constexpr std::size_t kFieldLimit = 253;
// The record buffer holds one whole record with its continuation lines.
constexpr std::size_t kRecordBufferSize = 4000;

// getrecline modes.
constexpr int kLineMode = 0;
constexpr int kRecordMode = 1;

// Reads one character, normalises it and appends its one or two bytes to `out` (nothing is stored
// when `out` has no room; the character is still consumed and returned). Returns the stored byte,
// the converted byte for converted punctuation, the lead byte of an unconverted double-byte
// character, or kEndOfFile (0xFF, also stored) at the end of the file. A lead byte whose next byte
// cannot be a trail byte reads as "?" and the next byte stays unread.
unsigned char getchr(platform::Stream& s, base::TextBuf& out);

// Drops the characters (as getchr reads them) up to and including the next line feed; false when
// the end of the file came first.
bool skip_line(platform::Stream& s);

// Reads one field into `field` (cleared first; at most 253 bytes kept, fewer when `field` is
// smaller) and returns the character that ended it. The field ends at a character of `delimiters`
// (consumed), at a line feed or ";" (left unread) or at the end of the file (0xFF). While the
// current dictionary's VER is 500 or more, blanks and tabs at the start are skipped and a field
// beginning with "_" reads as empty. When the field fills, the character read at the limit is lost
// and returned.
unsigned char getfield(platform::Stream& s, base::TextBuf& field, const char* delimiters);

// Reads one physical line (kLineMode) or one record with its continuation lines joined by line
// feeds (kRecordMode) and APPENDS it to `buf` (clear `buf` first to read a fresh line). At most
// size - 1 bytes are added, and never more than `buf` has room for; the rest of a longer line is
// delivered by the next call. The line feed that ends the line or record is consumed and not
// stored; in record mode the first character of the next record (a letter, "_", an empty line or
// the end) stays unread. Returns a pointer to the terminating NUL of `buf`.
const char* getrecline(base::TextBuf& buf, std::size_t size, platform::Stream& s, int record_mode);

// The head of the physical line at the stream position, for a reader that needs only the line's
// first word: when the whole line is in the stream's buffer, shorter than `line` has room for, ended
// by a line feed, free of backslashes, page breaks and CRs (but one just before its line feed), and
// made of characters that read as themselves up to three bytes past its first blank or tab, those
// bytes (all of the line when it has no blank) are copied into `line` (cleared first) and the whole
// line consumed. getrecline(line, line.capacity(), s, kLineMode) would have stored the same bytes
// there and stopped at the same place. Otherwise nothing is read and the result is false.
bool getlinehead(base::TextBuf& line, platform::Stream& s);

// getrecline in record mode that also tells why it stopped: true when the record ended (the next
// record's first character, an empty line or the end of the file was seen), false when the room
// ran out first and the record may go on.
bool getrecord(base::TextBuf& buf, std::size_t size, platform::Stream& s);

// Reads the current dictionary's MULTI translation fields of the entry at the stream position
// (delimiters " \t;") and copies the fields in its translation_column and
// second_translation_column into `first` and `second` (both emptied first). A ";" or line feed
// that ends the entry stays unread, so fields after it read empty. Returns the character that ended
// the last field. Traced as "getmulti".
unsigned char getmulti(platform::Stream& s, base::TextBuf& first, base::TextBuf& second);

// Bytes that getchr delivers unchanged as one-byte characters: a tab and every byte from the blank
// up except the backslash (it may begin "\n"), 0xA0, 0xB0 and 0xFF (converted) and lead bytes.
constexpr bool reads_as_itself(unsigned char b) {
  return b == '\t' || (b >= 0x20 && b != '\\' && b != 0xA0 && b != 0xB0 && b != 0xFF && !base::is_lead(b));
}

// Whether the double-byte character of the lead byte 0x81 or 0x82 and the trail byte `trail` reads
// as itself: those that getchr gives back unchanged (hiragana, most signs).
bool low_pair_reads_as_itself(unsigned char lead, unsigned char trail);

// Whether the double-byte character `lead` `trail` (a lead byte and a trail byte) reads as itself.
// Every one does whose lead byte is 0x83 or above: the normalisation table and the full-width ASCII
// table hold only codes with the lead bytes 0x81 and 0x82.
inline bool pair_reads_as_itself(unsigned char lead, unsigned char trail) {
  return lead >= 0x83 || ((lead == 0x81 || lead == 0x82) && low_pair_reads_as_itself(lead, trail));
}

// Test switch: the line, field and document readers (and skip_line) move runs of characters that
// read as themselves straight from the stream's buffer (on, the default). Off, they take every
// character through getchr's path one at a time, which is slower and must deliver exactly the same.
void set_reader_runs(bool on);
// Whether the readers move runs (set_reader_runs).
bool reader_runs();

// Reads 4 bytes as an unsigned 32-bit little-endian value. When fewer than 4 bytes remain, the
// missing high bytes count as 0 and the stream is left at end of file (check s.eof()).
std::uint32_t getlong(platform::Stream& s);
// Writes `value` as 4 bytes little-endian; false when the write failed.
bool putlong(std::uint32_t value, platform::Stream& s);

}  // namespace dictionary
