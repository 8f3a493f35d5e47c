// UTF-8 text turned into the program's Shift-JIS: the character conversion shared by documents and
// keyboard input, and the decoder that reads a document in either code. Characters with a CP932
// form convert; Latin letters with accents fold to their ASCII letters (é to e, ß to ss);
// typographic quotes, apostrophes, dashes and spaces fold to their ASCII forms; combining marks and
// invisible characters (zero-width spaces, the byte-order mark, soft hyphens) are dropped; anything
// else becomes "〓". The decoders take bytes and know nothing of files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Appends the Shift-JIS form of Unicode code point cp as described above.
void append_cp932(char32_t cp, std::string& out);

// The bytes of a UTF-8 character that begins with lead byte c: 2..4, or 0 when c cannot begin one
// (ASCII counts as 1).
std::size_t utf8_length(unsigned char c);

// UTF-8 to Shift-JIS, byte by byte, keeping a character cut between two calls. Bytes that are not
// valid UTF-8 become "〓" (one for each byte that cannot start or continue a character).
class Utf8Decoder {
 public:
  void feed(std::string_view in, std::string& out);
  // The input ended: a character still cut short becomes "〓".
  void finish(std::string& out);

 private:
  void flush_invalid(std::string& out);
  unsigned char seq_[4] = {};
  std::size_t have_ = 0, need_ = 0;
};

// The code of a document: told from its start (automatic), or given.
enum class DocumentCode { automatic, sjis, utf8 };

// How much of a document decides its code.
constexpr std::size_t kCodeSniffBytes = 64 * 1024;

// The test that decides: text is UTF-8 when it begins with the UTF-8 byte-order mark, or holds at
// least one multi-byte UTF-8 character and nothing that is not valid UTF-8 (a character cut at the
// end of `text` counts as valid unless `whole` says the text is all there is). Otherwise it is
// Shift-JIS. A Shift-JIS text that is also valid UTF-8 is rare (its double-byte characters begin
// with bytes that UTF-8 uses only inside a character); the UTF-8 text of accented English mostly
// is valid Shift-JIS (é is two half-width katakana), so validity as Shift-JIS cannot decide.
bool looks_like_utf8(std::string_view text, bool whole);

// Reads a document's bytes into Shift-JIS: byte for byte for Shift-JIS, converted for UTF-8. In
// automatic mode ASCII passes at once; from the first other byte on, kCodeSniffBytes bytes (or
// the rest of the document, when shorter) are held and looks_like_utf8 decides on them.
class DocumentDecoder {
 public:
  explicit DocumentDecoder(DocumentCode code = DocumentCode::automatic) : given_(code), code_(code) {}
  void feed(std::string_view in, std::string& out);
  // The document ended.
  void finish(std::string& out);
  // Back to the state of a new decoder of the same code, for reading the document again.
  void restart() { *this = DocumentDecoder(given_); }
  // The code read (automatic until decided).
  DocumentCode code() const { return code_; }

 private:
  void decide(bool whole, std::string& out);
  void pass(std::string_view in, std::string& out);
  DocumentCode given_;
  DocumentCode code_;
  bool bom_checked_ = false;
  std::string held_;
  Utf8Decoder utf8_;
};

}  // namespace platform
