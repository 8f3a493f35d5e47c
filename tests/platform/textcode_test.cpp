// UTF-8 to Shift-JIS: the folds of accented letters and typographic punctuation, characters with
// a Shift-JIS form, invalid bytes, and the test that tells a UTF-8 document from a Shift-JIS one.
#include "platform/textcode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string decode(const std::string& utf8) {
  platform::Utf8Decoder d;
  std::string out;
  d.feed(utf8, out);
  d.finish(out);
  return out;
}

const std::string kGeta = "\x81\xAC";  // 〓

TEST(Utf8Decoder, FoldsConvertsAndMarksTheRest) {
  const struct {
    const char* utf8;
    std::string sjis;
  } cases[] = {
      {"caf\xC3\xA9 na\xC3\xAFve r\xC3\xA9sum\xC3\xA9 Z\xC3\xBCrich", "cafe naive resume Zurich"},
      {"Stra\xC3\x9F"
       "e \xC3\x86sop \xC5\x93uvre \xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       "Strasse AEsop oeuvre Lodz"},
      {"\xEF\xAC\x81"
       "ne \xE1\xBB\x87",
       "fine e"},                                                     // ligature, Vietnamese
      {"e\xCC\x81t\xCC\x88", "et"},                                   // combining marks go
      {"\xE2\x80\x9CI don\xE2\x80\x99t\xE2\x80\x9D", "\"I don't\""},  // curly quotes
      {"a\xE2\x80\x94"
       "b\xE2\x80\x93"
       "c\xE2\x80\xA6",
       "a--b-c..."},  // dashes, ellipsis
      {"a\xC2\xA0"
       "b\xE2\x80\x8B"
       "c\xC2\xAD"
       "d",
       "a bcd"},                                                                             // spaces, invisibles
      {"\xE6\x97\xA5\xE6\x9C\xAC \xEF\xBD\xB1 \xC3\x97", "\x93\xFA\x96\x7B \xB1 \x81\x7E"},  // 日本 ｱ ×
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", kGeta + kGeta},                                       // € and an emoji
      {"a\xFF"
       "b\xC3(",
       "a" + kGeta + "b" + kGeta + "("},  // invalid bytes
      {"\xED\xA0\x80", kGeta},            // a surrogate
      {"\xE6\x97", kGeta},                // cut by the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(decode(c.utf8), c.sjis);
  }
}

TEST(Utf8Decoder, KeepsACharacterSplitBetweenFeeds) {
  platform::Utf8Decoder d;
  std::string out;
  const std::string text = "caf\xC3\xA9\xE6\x97\xA5";
  for (char c : text) d.feed(std::string(1, c), out);
  d.finish(out);
  EXPECT_EQ(out, "cafe\x93\xFA");
}

TEST(DocumentCode, TheTestThatDecides) {
  const struct {
    std::string text;
    bool whole;
    bool utf8;
  } cases[] = {
      {"plain ASCII", true, false},
      {"caf\xC3\xA9", true, true},
      {"\xEF\xBB\xBFplain", true, true},          // byte-order mark
      {"\x93\xFA\x96\x7B\x8C\xEA", true, false},  // 日本語 in Shift-JIS
      {"caf\xC3\xA9 \x93\xFA", true, false},      // one byte that is not UTF-8
      {"caf\xC3\xA9 \xE6\x97", false, true},      // cut by the end of the part seen
      {"caf\xC3\xA9 \xE6\x97", true, false},      // cut by the end of the document
      {"\xC0\xAF", true, false},                  // overlong form
      {"\xC3\xA9", true, true},                   // ﾃｩ in Shift-JIS reads as UTF-8 é
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(platform::looks_like_utf8(c.text, c.whole), c.utf8);
  }
}

std::string read_document(platform::DocumentCode code, const std::string& bytes, std::size_t chunk) {
  platform::DocumentDecoder d(code);
  std::string out;
  for (std::size_t at = 0; at < bytes.size(); at += chunk) d.feed(bytes.substr(at, chunk), out);
  d.finish(out);
  return out;
}

TEST(DocumentDecoder, ShiftJisPassesByteForByteAndUtf8Converts) {
  using platform::DocumentCode;
  const std::string sjis = "The \x93\xFA\x96\x7B and \xB1\xB2 caf\x82\xA0\n";
  const std::string utf8 = "\xEF\xBB\xBFThe caf\xC3\xA9 \xE6\x97\xA5\n";
  for (std::size_t chunk : {std::size_t{1}, std::size_t{5}, std::size_t{4096}}) {
    SCOPED_TRACE(chunk);
    EXPECT_EQ(read_document(DocumentCode::automatic, sjis, chunk), sjis);
    EXPECT_EQ(read_document(DocumentCode::automatic, utf8, chunk), "The cafe \x93\xFA\n");
    EXPECT_EQ(read_document(DocumentCode::sjis, utf8, chunk), utf8);
    EXPECT_EQ(read_document(DocumentCode::utf8, "caf\xC3\xA9", chunk), "cafe");
  }
}

TEST(DocumentDecoder, LongAsciiBeforeTheFirstOtherByteDoesNotDecide) {
  // The part that decides starts at the first byte that is not ASCII, however far in.
  const std::string ascii(3 * platform::kCodeSniffBytes, 'a');
  const std::string out = read_document(platform::DocumentCode::automatic, ascii + "caf\xC3\xA9\n", 8192);
  EXPECT_EQ(out, ascii + "cafe\n");
  // Shift-JIS held past the window is decided on the window and passes unchanged.
  std::string kanji;
  while (kanji.size() < 2 * platform::kCodeSniffBytes) kanji += "\x93\xFA";
  EXPECT_EQ(read_document(platform::DocumentCode::automatic, kanji, 1000), kanji);
}

}  // namespace
