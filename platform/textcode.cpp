#include "platform/textcode.h"

#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

// One row of a fold table. The text is a string literal, so rows own nothing and can be built at
// compile time. An empty text is a real answer (drop the character) and differs from having no row
// at all.
struct Fold {
  char32_t cp;
  const char* ascii;
};

// Letters with diacritics and ligatures, by code point, to the ASCII letters they are read as.
constexpr Fold kLetters[] = {
    {0x00C0, "A"},  {0x00C1, "A"},  {0x00C2, "A"},  {0x00C3, "A"},  {0x00C4, "A"},  {0x00C5, "A"},   {0x00C6, "AE"},
    {0x00C7, "C"},  {0x00C8, "E"},  {0x00C9, "E"},  {0x00CA, "E"},  {0x00CB, "E"},  {0x00CC, "I"},   {0x00CD, "I"},
    {0x00CE, "I"},  {0x00CF, "I"},  {0x00D0, "D"},  {0x00D1, "N"},  {0x00D2, "O"},  {0x00D3, "O"},   {0x00D4, "O"},
    {0x00D5, "O"},  {0x00D6, "O"},  {0x00D8, "O"},  {0x00D9, "U"},  {0x00DA, "U"},  {0x00DB, "U"},   {0x00DC, "U"},
    {0x00DD, "Y"},  {0x00DE, "Th"}, {0x00DF, "ss"}, {0x00E0, "a"},  {0x00E1, "a"},  {0x00E2, "a"},   {0x00E3, "a"},
    {0x00E4, "a"},  {0x00E5, "a"},  {0x00E6, "ae"}, {0x00E7, "c"},  {0x00E8, "e"},  {0x00E9, "e"},   {0x00EA, "e"},
    {0x00EB, "e"},  {0x00EC, "i"},  {0x00ED, "i"},  {0x00EE, "i"},  {0x00EF, "i"},  {0x00F0, "d"},   {0x00F1, "n"},
    {0x00F2, "o"},  {0x00F3, "o"},  {0x00F4, "o"},  {0x00F5, "o"},  {0x00F6, "o"},  {0x00F8, "o"},   {0x00F9, "u"},
    {0x00FA, "u"},  {0x00FB, "u"},  {0x00FC, "u"},  {0x00FD, "y"},  {0x00FE, "th"}, {0x00FF, "y"},   {0x0100, "A"},
    {0x0101, "a"},  {0x0102, "A"},  {0x0103, "a"},  {0x0104, "A"},  {0x0105, "a"},  {0x0106, "C"},   {0x0107, "c"},
    {0x0108, "C"},  {0x0109, "c"},  {0x010A, "C"},  {0x010B, "c"},  {0x010C, "C"},  {0x010D, "c"},   {0x010E, "D"},
    {0x010F, "d"},  {0x0110, "D"},  {0x0111, "d"},  {0x0112, "E"},  {0x0113, "e"},  {0x0114, "E"},   {0x0115, "e"},
    {0x0116, "E"},  {0x0117, "e"},  {0x0118, "E"},  {0x0119, "e"},  {0x011A, "E"},  {0x011B, "e"},   {0x011C, "G"},
    {0x011D, "g"},  {0x011E, "G"},  {0x011F, "g"},  {0x0120, "G"},  {0x0121, "g"},  {0x0122, "G"},   {0x0123, "g"},
    {0x0124, "H"},  {0x0125, "h"},  {0x0126, "H"},  {0x0127, "h"},  {0x0128, "I"},  {0x0129, "i"},   {0x012A, "I"},
    {0x012B, "i"},  {0x012C, "I"},  {0x012D, "i"},  {0x012E, "I"},  {0x012F, "i"},  {0x0130, "I"},   {0x0131, "i"},
    {0x0132, "IJ"}, {0x0133, "ij"}, {0x0134, "J"},  {0x0135, "j"},  {0x0136, "K"},  {0x0137, "k"},   {0x0138, "q"},
    {0x0139, "L"},  {0x013A, "l"},  {0x013B, "L"},  {0x013C, "l"},  {0x013D, "L"},  {0x013E, "l"},   {0x013F, "L"},
    {0x0140, "l"},  {0x0141, "L"},  {0x0142, "l"},  {0x0143, "N"},  {0x0144, "n"},  {0x0145, "N"},   {0x0146, "n"},
    {0x0147, "N"},  {0x0148, "n"},  {0x0149, "'n"}, {0x014A, "N"},  {0x014B, "n"},  {0x014C, "O"},   {0x014D, "o"},
    {0x014E, "O"},  {0x014F, "o"},  {0x0150, "O"},  {0x0151, "o"},  {0x0152, "OE"}, {0x0153, "oe"},  {0x0154, "R"},
    {0x0155, "r"},  {0x0156, "R"},  {0x0157, "r"},  {0x0158, "R"},  {0x0159, "r"},  {0x015A, "S"},   {0x015B, "s"},
    {0x015C, "S"},  {0x015D, "s"},  {0x015E, "S"},  {0x015F, "s"},  {0x0160, "S"},  {0x0161, "s"},   {0x0162, "T"},
    {0x0163, "t"},  {0x0164, "T"},  {0x0165, "t"},  {0x0166, "T"},  {0x0167, "t"},  {0x0168, "U"},   {0x0169, "u"},
    {0x016A, "U"},  {0x016B, "u"},  {0x016C, "U"},  {0x016D, "u"},  {0x016E, "U"},  {0x016F, "u"},   {0x0170, "U"},
    {0x0171, "u"},  {0x0172, "U"},  {0x0173, "u"},  {0x0174, "W"},  {0x0175, "w"},  {0x0176, "Y"},   {0x0177, "y"},
    {0x0178, "Y"},  {0x0179, "Z"},  {0x017A, "z"},  {0x017B, "Z"},  {0x017C, "z"},  {0x017D, "Z"},   {0x017E, "z"},
    {0x017F, "s"},  {0x0180, "b"},  {0x0181, "B"},  {0x0189, "D"},  {0x018A, "D"},  {0x0191, "F"},   {0x0192, "f"},
    {0x0197, "I"},  {0x019A, "l"},  {0x019F, "O"},  {0x01A0, "O"},  {0x01A1, "o"},  {0x01A4, "P"},   {0x01A5, "p"},
    {0x01AB, "t"},  {0x01AE, "T"},  {0x01AF, "U"},  {0x01B0, "u"},  {0x01B5, "Z"},  {0x01B6, "z"},   {0x01C4, "DZ"},
    {0x01C5, "Dz"}, {0x01C6, "dz"}, {0x01C7, "LJ"}, {0x01C8, "Lj"}, {0x01C9, "lj"}, {0x01CA, "NJ"},  {0x01CB, "Nj"},
    {0x01CC, "nj"}, {0x01CD, "A"},  {0x01CE, "a"},  {0x01CF, "I"},  {0x01D0, "i"},  {0x01D1, "O"},   {0x01D2, "o"},
    {0x01D3, "U"},  {0x01D4, "u"},  {0x01D5, "U"},  {0x01D6, "u"},  {0x01D7, "U"},  {0x01D8, "u"},   {0x01D9, "U"},
    {0x01DA, "u"},  {0x01DB, "U"},  {0x01DC, "u"},  {0x01DE, "A"},  {0x01DF, "a"},  {0x01E0, "A"},   {0x01E1, "a"},
    {0x01E4, "G"},  {0x01E5, "g"},  {0x01E6, "G"},  {0x01E7, "g"},  {0x01E8, "K"},  {0x01E9, "k"},   {0x01EA, "O"},
    {0x01EB, "o"},  {0x01EC, "O"},  {0x01ED, "o"},  {0x01F0, "j"},  {0x01F1, "DZ"}, {0x01F2, "Dz"},  {0x01F3, "dz"},
    {0x01F4, "G"},  {0x01F5, "g"},  {0x01F8, "N"},  {0x01F9, "n"},  {0x01FA, "A"},  {0x01FB, "a"},   {0x0200, "A"},
    {0x0201, "a"},  {0x0202, "A"},  {0x0203, "a"},  {0x0204, "E"},  {0x0205, "e"},  {0x0206, "E"},   {0x0207, "e"},
    {0x0208, "I"},  {0x0209, "i"},  {0x020A, "I"},  {0x020B, "i"},  {0x020C, "O"},  {0x020D, "o"},   {0x020E, "O"},
    {0x020F, "o"},  {0x0210, "R"},  {0x0211, "r"},  {0x0212, "R"},  {0x0213, "r"},  {0x0214, "U"},   {0x0215, "u"},
    {0x0216, "U"},  {0x0217, "u"},  {0x0218, "S"},  {0x0219, "s"},  {0x021A, "T"},  {0x021B, "t"},   {0x021E, "H"},
    {0x021F, "h"},  {0x0226, "A"},  {0x0227, "a"},  {0x0228, "E"},  {0x0229, "e"},  {0x022A, "O"},   {0x022B, "o"},
    {0x022C, "O"},  {0x022D, "o"},  {0x022E, "O"},  {0x022F, "o"},  {0x0230, "O"},  {0x0231, "o"},   {0x0232, "Y"},
    {0x0233, "y"},  {0x023A, "A"},  {0x023B, "C"},  {0x023C, "c"},  {0x023D, "L"},  {0x023E, "T"},   {0x0246, "E"},
    {0x0247, "e"},  {0x0248, "J"},  {0x0249, "j"},  {0x024C, "R"},  {0x024D, "r"},  {0x024E, "Y"},   {0x024F, "y"},
    {0x1E00, "A"},  {0x1E01, "a"},  {0x1E02, "B"},  {0x1E03, "b"},  {0x1E04, "B"},  {0x1E05, "b"},   {0x1E06, "B"},
    {0x1E07, "b"},  {0x1E08, "C"},  {0x1E09, "c"},  {0x1E0A, "D"},  {0x1E0B, "d"},  {0x1E0C, "D"},   {0x1E0D, "d"},
    {0x1E0E, "D"},  {0x1E0F, "d"},  {0x1E10, "D"},  {0x1E11, "d"},  {0x1E12, "D"},  {0x1E13, "d"},   {0x1E14, "E"},
    {0x1E15, "e"},  {0x1E16, "E"},  {0x1E17, "e"},  {0x1E18, "E"},  {0x1E19, "e"},  {0x1E1A, "E"},   {0x1E1B, "e"},
    {0x1E1C, "E"},  {0x1E1D, "e"},  {0x1E1E, "F"},  {0x1E1F, "f"},  {0x1E20, "G"},  {0x1E21, "g"},   {0x1E22, "H"},
    {0x1E23, "h"},  {0x1E24, "H"},  {0x1E25, "h"},  {0x1E26, "H"},  {0x1E27, "h"},  {0x1E28, "H"},   {0x1E29, "h"},
    {0x1E2A, "H"},  {0x1E2B, "h"},  {0x1E2C, "I"},  {0x1E2D, "i"},  {0x1E2E, "I"},  {0x1E2F, "i"},   {0x1E30, "K"},
    {0x1E31, "k"},  {0x1E32, "K"},  {0x1E33, "k"},  {0x1E34, "K"},  {0x1E35, "k"},  {0x1E36, "L"},   {0x1E37, "l"},
    {0x1E38, "L"},  {0x1E39, "l"},  {0x1E3A, "L"},  {0x1E3B, "l"},  {0x1E3C, "L"},  {0x1E3D, "l"},   {0x1E3E, "M"},
    {0x1E3F, "m"},  {0x1E40, "M"},  {0x1E41, "m"},  {0x1E42, "M"},  {0x1E43, "m"},  {0x1E44, "N"},   {0x1E45, "n"},
    {0x1E46, "N"},  {0x1E47, "n"},  {0x1E48, "N"},  {0x1E49, "n"},  {0x1E4A, "N"},  {0x1E4B, "n"},   {0x1E4C, "O"},
    {0x1E4D, "o"},  {0x1E4E, "O"},  {0x1E4F, "o"},  {0x1E50, "O"},  {0x1E51, "o"},  {0x1E52, "O"},   {0x1E53, "o"},
    {0x1E54, "P"},  {0x1E55, "p"},  {0x1E56, "P"},  {0x1E57, "p"},  {0x1E58, "R"},  {0x1E59, "r"},   {0x1E5A, "R"},
    {0x1E5B, "r"},  {0x1E5C, "R"},  {0x1E5D, "r"},  {0x1E5E, "R"},  {0x1E5F, "r"},  {0x1E60, "S"},   {0x1E61, "s"},
    {0x1E62, "S"},  {0x1E63, "s"},  {0x1E64, "S"},  {0x1E65, "s"},  {0x1E66, "S"},  {0x1E67, "s"},   {0x1E68, "S"},
    {0x1E69, "s"},  {0x1E6A, "T"},  {0x1E6B, "t"},  {0x1E6C, "T"},  {0x1E6D, "t"},  {0x1E6E, "T"},   {0x1E6F, "t"},
    {0x1E70, "T"},  {0x1E71, "t"},  {0x1E72, "U"},  {0x1E73, "u"},  {0x1E74, "U"},  {0x1E75, "u"},   {0x1E76, "U"},
    {0x1E77, "u"},  {0x1E78, "U"},  {0x1E79, "u"},  {0x1E7A, "U"},  {0x1E7B, "u"},  {0x1E7C, "V"},   {0x1E7D, "v"},
    {0x1E7E, "V"},  {0x1E7F, "v"},  {0x1E80, "W"},  {0x1E81, "w"},  {0x1E82, "W"},  {0x1E83, "w"},   {0x1E84, "W"},
    {0x1E85, "w"},  {0x1E86, "W"},  {0x1E87, "w"},  {0x1E88, "W"},  {0x1E89, "w"},  {0x1E8A, "X"},   {0x1E8B, "x"},
    {0x1E8C, "X"},  {0x1E8D, "x"},  {0x1E8E, "Y"},  {0x1E8F, "y"},  {0x1E90, "Z"},  {0x1E91, "z"},   {0x1E92, "Z"},
    {0x1E93, "z"},  {0x1E94, "Z"},  {0x1E95, "z"},  {0x1E96, "h"},  {0x1E97, "t"},  {0x1E98, "w"},   {0x1E99, "y"},
    {0x1E9A, "a"},  {0x1E9B, "s"},  {0x1E9E, "SS"}, {0x1EA0, "A"},  {0x1EA1, "a"},  {0x1EA2, "A"},   {0x1EA3, "a"},
    {0x1EA4, "A"},  {0x1EA5, "a"},  {0x1EA6, "A"},  {0x1EA7, "a"},  {0x1EA8, "A"},  {0x1EA9, "a"},   {0x1EAA, "A"},
    {0x1EAB, "a"},  {0x1EAC, "A"},  {0x1EAD, "a"},  {0x1EAE, "A"},  {0x1EAF, "a"},  {0x1EB0, "A"},   {0x1EB1, "a"},
    {0x1EB2, "A"},  {0x1EB3, "a"},  {0x1EB4, "A"},  {0x1EB5, "a"},  {0x1EB6, "A"},  {0x1EB7, "a"},   {0x1EB8, "E"},
    {0x1EB9, "e"},  {0x1EBA, "E"},  {0x1EBB, "e"},  {0x1EBC, "E"},  {0x1EBD, "e"},  {0x1EBE, "E"},   {0x1EBF, "e"},
    {0x1EC0, "E"},  {0x1EC1, "e"},  {0x1EC2, "E"},  {0x1EC3, "e"},  {0x1EC4, "E"},  {0x1EC5, "e"},   {0x1EC6, "E"},
    {0x1EC7, "e"},  {0x1EC8, "I"},  {0x1EC9, "i"},  {0x1ECA, "I"},  {0x1ECB, "i"},  {0x1ECC, "O"},   {0x1ECD, "o"},
    {0x1ECE, "O"},  {0x1ECF, "o"},  {0x1ED0, "O"},  {0x1ED1, "o"},  {0x1ED2, "O"},  {0x1ED3, "o"},   {0x1ED4, "O"},
    {0x1ED5, "o"},  {0x1ED6, "O"},  {0x1ED7, "o"},  {0x1ED8, "O"},  {0x1ED9, "o"},  {0x1EDA, "O"},   {0x1EDB, "o"},
    {0x1EDC, "O"},  {0x1EDD, "o"},  {0x1EDE, "O"},  {0x1EDF, "o"},  {0x1EE0, "O"},  {0x1EE1, "o"},   {0x1EE2, "O"},
    {0x1EE3, "o"},  {0x1EE4, "U"},  {0x1EE5, "u"},  {0x1EE6, "U"},  {0x1EE7, "u"},  {0x1EE8, "U"},   {0x1EE9, "u"},
    {0x1EEA, "U"},  {0x1EEB, "u"},  {0x1EEC, "U"},  {0x1EED, "u"},  {0x1EEE, "U"},  {0x1EEF, "u"},   {0x1EF0, "U"},
    {0x1EF1, "u"},  {0x1EF2, "Y"},  {0x1EF3, "y"},  {0x1EF4, "Y"},  {0x1EF5, "y"},  {0x1EF6, "Y"},   {0x1EF7, "y"},
    {0x1EF8, "Y"},  {0x1EF9, "y"},  {0xFB00, "ff"}, {0xFB01, "fi"}, {0xFB02, "fl"}, {0xFB03, "ffi"}, {0xFB04, "ffl"},
    {0xFB05, "st"}, {0xFB06, "st"},
};

// Punctuation and spaces with ASCII forms; an empty form drops the character.
constexpr Fold kPunctuation[] = {
    {0x00A0, " "},  {0x00AB, "\""}, {0x00AD, ""},  {0x00BB, "\""},  {0x2002, " "}, {0x2003, " "},  {0x2004, " "},
    {0x2005, " "},  {0x2006, " "},  {0x2007, " "}, {0x2008, " "},   {0x2009, " "}, {0x200A, " "},  {0x200B, ""},
    {0x200C, ""},   {0x200D, ""},   {0x2010, "-"}, {0x2011, "-"},   {0x2012, "-"}, {0x2013, "-"},  {0x2014, "--"},
    {0x2015, "--"}, {0x2018, "'"},  {0x2019, "'"}, {0x201A, "'"},   {0x201B, "'"}, {0x201C, "\""}, {0x201D, "\""},
    {0x201E, "\""}, {0x201F, "\""}, {0x2022, "*"}, {0x2026, "..."}, {0x202F, " "}, {0x2032, "'"},  {0x2033, "\""},
    {0x2039, "'"},  {0x203A, "'"},  {0x205F, " "}, {0x2060, ""},    {0x2212, "-"}, {0xFEFF, ""},
};

// Checks at compile time that the code points strictly rise, so a duplicate row fails as well as
// one out of order.
template <std::size_t N>
constexpr bool sorted(const Fold (&table)[N]) {
  // Starts at the second row because each row is compared with the one before it.
  for (std::size_t i = 1; i < N; ++i)
    if (!(table[i - 1].cp < table[i].cp)) return false;
  return true;
}
// A new row must go in at its place in code point order. Otherwise the build stops here, where a
// binary search would just miss some characters at run time.
static_assert(sorted(kLetters) && sorted(kPunctuation), "fold tables are searched by halves");

// Looks a code point up by binary search; nullptr means the table has no row for it, while ""
// means the character folds to nothing. The caller must test the pointer and not the text.
template <std::size_t N>
const char* find_fold(const Fold (&table)[N], char32_t cp) {
  const Fold* end = table + N;
  // Finds the first row whose code point is not below cp, which need not be cp itself: U+00D7 has
  // no row in kLetters, so the search stops at U+00D8.
  const Fold* f = std::lower_bound(table, end, cp, [](const Fold& a, char32_t c) { return a.cp < c; });
  // The end test must come first: for a code point above the last row, such as U+1F600, f is one
  // past the table and may not be read.
  return f != end && f->cp == cp ? f->ascii : nullptr;
}

// Neither byte is zero, so appending this as a C string adds the whole double-byte character.
constexpr char kGeta[] = "\x81\xAC";  // 〓 in Shift-JIS

// Tells the marks that append_cp932 drops. An accented letter written as two code points so ends
// like the single one: "e" followed by U+0301 leaves "e", just as U+00E9 folds to "e". The last
// range holds the variation selectors, which only choose a glyph for the character before them.
bool is_combining_mark(char32_t cp) {
  return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) || (cp >= 0x1DC0 && cp <= 0x1DFF) ||
         (cp >= 0x20D0 && cp <= 0x20FF) || (cp >= 0xFE20 && cp <= 0xFE2F) || (cp >= 0xFE00 && cp <= 0xFE0F);
}

// Writes the UTF-8 bytes of cp to out, which must have room for four, and their number to n. No
// terminating zero is added, and cp is not checked for surrogates or for the upper limit; decode
// has already refused those for text that came in as UTF-8.
void encode_utf8(char32_t cp, char* out, std::size_t& n) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    n = 1;
  } else if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 2;
  } else if (cp < 0x10000) {
    // U+3042 gives E3 81 82: the top four bits (3) go into the lead byte, then six bits (01) and
    // the last six (02) into the two continuation bytes.
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 3;
  } else {
    // Four bytes carry 3 + 6 + 6 + 6 bits, so U+1F600 becomes F0 9F 98 80.
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 4;
  }
}

// The CP932 form of a code point through iconv; false when it has none.
bool iconv_cp932(char32_t cp, std::string& out) {
  // Opened at the first call and kept for later ones, so that the converter is not set up again
  // for each character. The calls share this descriptor and its conversion state.
  static iconv_t cd = iconv_open("CP932", "UTF-8");
  // The failed value stays in the static, so later calls return false as well, and characters
  // without a fold become "〓".
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char in[4];
  std::size_t n = 0;
  encode_utf8(cp, in, n);
  // One character takes at most two bytes in CP932, so eight are ample.
  char res[8];
  char* ip = in;
  char* op = res;
  // iconv counts both numbers down and moves ip and op forward as it works; il at zero afterwards
  // shows that the whole character was read.
  std::size_t il = n, ol = sizeof res;
  // A call without buffers puts the descriptor back in its initial state, so nothing left by an
  // earlier character, converted or refused, can affect this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // Only the value -1 is an error; other results count inexact conversions and are accepted.
  // Nothing has been added to out at this point, so the caller can put "〓" in the character's
  // place.
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return false;
  out.append(res, static_cast<std::size_t>(op - res));
  return true;
}

// The code point of a complete, valid sequence; false for overlong forms, surrogates and values
// past U+10FFFF.
bool decode(const unsigned char* s, std::size_t n, char32_t& cp) {
  // The marker bits are masked off without being looked at, so the caller must have checked that
  // bytes 1 to n-1 are continuation bytes. cp is written even when the result is false and must
  // not be used then.
  switch (n) {
    case 2:
      // C3 A9 gives 3 << 6 | 0x29 = 0xE9, which is é.
      cp = (s[0] & 0x1Fu) << 6 | (s[1] & 0x3Fu);
      return cp >= 0x80;
    case 3:
      cp = (s[0] & 0x0Fu) << 12 | (s[1] & 0x3Fu) << 6 | (s[2] & 0x3Fu);
      // E0 80 AF would give 0x2F, which belongs in one byte, and ED A0 80 would give the surrogate
      // 0xD800; both are refused.
      return cp >= 0x800 && !(cp >= 0xD800 && cp <= 0xDFFF);
    case 4:
      cp = (s[0] & 0x07u) << 18 | (s[1] & 0x3Fu) << 12 | (s[2] & 0x3Fu) << 6 | (s[3] & 0x3Fu);
      // The lead byte F4 can still go too far: F4 90 80 80 gives 0x110000, one past the last code
      // point.
      return cp >= 0x10000 && cp <= 0x10FFFF;
    // Single bytes do not come here: both callers deal with lengths 0 and 1 themselves.
    default:
      return false;
  }
}

// True for 80 to BF, the bytes whose top two bits are 10.
bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

// C0 and C1 are refused because they could only begin overlong forms of ASCII, and F5 and above
// because they would pass U+10FFFF. The bytes 80 to BF only continue a character. Bad sequences
// behind an acceptable lead byte, such as E0 80, are left for decode to find.
std::size_t utf8_length(unsigned char c) {
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

// Takes the first step that knows the character: ASCII, the two folds, dropped marks, iconv, and
// at last "〓". The order decides the result: é becomes "e" before iconv is asked, while あ (U+3042)
// has no fold and gets its two bytes 82 A0 from iconv.
void append_cp932(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
    return;
  }
  // The folds come first: typographic quotes and dashes have CP932 forms of their own, but a
  // reader of English text means the ASCII ones.
  if (const char* a = find_fold(kPunctuation, cp)) {
    // An empty fold adds nothing, but the return still matters: without it a zero-width space
    // would go on to iconv and could end as "〓".
    out += a;
    return;
  }
  if (const char* a = find_fold(kLetters, cp)) {
    out += a;
    return;
  }
  // Dropped without a trace, and before iconv, so that a mark does not leave a "〓" after its
  // letter.
  if (is_combining_mark(cp)) return;
  if (!iconv_cp932(cp, out)) out += kGeta;
}

// Gives up the character in progress. One "〓" stands for the bytes gathered so far, be it one or
// three, and both counters go to zero so that the next byte starts a character. The old bytes in
// seq_ need no clearing, as have_ says how many count.
void Utf8Decoder::flush_invalid(std::string& out) {
  out += kGeta;
  have_ = need_ = 0;
}

// Works as a small state machine: have_ is 0 between characters, otherwise the number of bytes
// gathered out of need_. If one call ends with C3 and the next begins with A9, é is still put
// together.
void Utf8Decoder::feed(std::string_view in, std::string& out) {
  for (char ch : in) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (have_ > 0) {
      if (is_continuation(c)) {
        // Stays within the four bytes of seq_, since have_ is below need_ here and need_ is at
        // most 4.
        seq_[have_++] = c;
        if (have_ < need_) continue;
        char32_t cp = 0;
        // The bytes have the right shape, but the value can still be refused; then the whole
        // sequence becomes a single "〓", so E0 80 AF gives one and not three.
        if (decode(seq_, have_, cp))
          append_cp932(cp, out);
        else
          out += kGeta;
        have_ = need_ = 0;
        continue;
      }
      flush_invalid(out);  // cut short: the byte is taken afresh
    }
    // Also reached by a byte that has just cut a character short. In E3 81 41 the first two bytes
    // become one "〓" and 41 is still read as "A".
    const std::size_t n = utf8_length(c);
    if (n == 1) {
      out += ch;
    } else if (n == 0) {
      // A stray continuation byte or an impossible lead byte is replaced alone, and the next byte
      // starts afresh.
      out += kGeta;
    } else {
      seq_[0] = c;
      have_ = 1;
      need_ = n;
    }
  }
}

// Leaves nothing pending, so a second call adds nothing.
void Utf8Decoder::finish(std::string& out) {
  if (have_ > 0) flush_invalid(out);
}

// Walks the text one character at a time and stops at the first thing UTF-8 does not allow. Plain
// ASCII and empty text give false, because no multi-byte character was seen.
bool looks_like_utf8(std::string_view start, bool whole) {
  // Taking three bytes of a shorter text just gives the shorter text, which then does not match,
  // so no length test is needed.
  if (start.substr(0, 3) == "\xEF\xBB\xBF") return true;
  bool multibyte = false;
  const auto* p = reinterpret_cast<const unsigned char*>(start.data());
  const std::size_t size = start.size();
  for (std::size_t i = 0; i < size;) {
    const std::size_t n = utf8_length(p[i]);
    // Most Shift-JIS text ends here early: あ is 82 A0, and 82 cannot begin a UTF-8 character.
    if (n == 0) return false;
    if (n == 1) {
      ++i;
      continue;
    }
    // With 10 bytes in all and a three-byte character starting at 8, 11 > 10: only the bytes
    // present may be checked.
    if (i + n > size) {
      // Cut by the end of the start: valid so far counts, unless this is the whole document.
      for (std::size_t k = i + 1; k < size; ++k)
        if (!is_continuation(p[k])) return false;
      // The cut character does not count as evidence itself; a complete one must have come before
      // it.
      return !whole && multibyte;
    }
    for (std::size_t k = 1; k < n; ++k)
      if (!is_continuation(p[i + k])) return false;
    char32_t cp = 0;
    // Needs the continuation bytes checked just above, because decode masks them without looking.
    if (!decode(p + i, n, cp)) return false;
    multibyte = true;
    i += n;
  }
  return multibyte;
}

// Sends on bytes whose code is settled, from feed or, for the held ones, from decide. A code other
// than utf8 is copied unchanged.
void DocumentDecoder::pass(std::string_view in, std::string& out) {
  if (code_ == DocumentCode::utf8) {
    // The byte-order mark at the very start says the code and is no text.
    if (!bom_checked_) {
      // The mark may arrive split over several calls, so the first bytes are collected until they
      // can be told from it.
      held_.append(in);
      // Waits while the held bytes are a beginning of the mark: EF BB waits, but EF 41 differs at
      // its second byte and goes on at once.
      if (held_.size() < 3 && std::string_view("\xEF\xBB\xBF").substr(0, held_.size()) == held_) return;
      bom_checked_ = true;
      std::string_view h(held_);
      if (h.substr(0, 3) == "\xEF\xBB\xBF") h.remove_prefix(3);
      // h points into held_, so the bytes must be decoded before held_ is cleared.
      utf8_.feed(h, out);
      held_.clear();
      return;
    }
    utf8_.feed(in, out);
  } else {
    out.append(in);
  }
}

// Settles the code from the held bytes and then sends them through pass. It is final until
// restart, as feed no longer holds bytes back once code_ is set.
void DocumentDecoder::decide(bool whole, std::string& out) {
  code_ = looks_like_utf8(held_, whole) ? DocumentCode::utf8 : DocumentCode::sjis;
  std::string held;
  // pass may append its input to held_ while it looks for the mark. Moving the bytes out first
  // leaves held_ empty, so they are not doubled.
  held.swap(held_);
  pass(held, out);
}

void DocumentDecoder::feed(std::string_view in, std::string& out) {
  if (code_ != DocumentCode::automatic) {
    pass(in, out);
    return;
  }
  if (held_.empty()) {
    // ASCII reads the same in both codes: it passes until the first byte that tells them apart.
    std::size_t ascii = 0;
    // Eight bytes at a time while none of them has its high bit set.
    while (in.size() - ascii >= 8) {
      std::uint64_t eight;
      std::memcpy(&eight, in.data() + ascii, 8);
      if ((eight & 0x8080808080808080u) != 0) break;
      ascii += 8;
    }
    while (ascii < in.size() && static_cast<unsigned char>(in[ascii]) < 0x80) ++ascii;
    if (ascii > 0) bom_checked_ = true;  // a byte-order mark counts only at the very start
    out.append(in.substr(0, ascii));
    in.remove_prefix(ascii);
    if (in.empty()) return;
  }
  held_.append(in);
  if (held_.size() >= kCodeSniffBytes) decide(false, out);
}

// A document of ASCII alone comes here with nothing held and is settled as Shift-JIS, which
// changes nothing in the output.
void DocumentDecoder::finish(std::string& out) {
  if (code_ == DocumentCode::automatic) decide(true, out);
  // Tested after the decision, not instead of it, because decide may just have chosen UTF-8.
  if (code_ == DocumentCode::utf8) {
    if (!bom_checked_) {
      // Fewer than three bytes in all: none of them a byte-order mark.
      bom_checked_ = true;
      std::string held;
      held.swap(held_);
      // What is left here is empty or a broken-off mark such as EF BB. It must go in before
      // utf8_.finish, which then turns it into one "〓".
      utf8_.feed(held, out);
    }
    utf8_.finish(out);
  }
}

}  // namespace platform
