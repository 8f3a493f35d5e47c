#include "tools/edict_import/convert.h"

#include <iconv.h>

#include <cerrno>

#include "base/sjis.h"

namespace edict_import {

namespace {

const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);

// ASCII bytes that may stand inside a translation field: letters, digits and the marks that no
// reader gives a meaning to.
bool ascii_field_safe(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '!':
    case '"':
    case '%':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case ',':
    case '.':
    case '/':
    case ':':
    case '<':
    case '=':
    case '>':
    case '?':
    case '@':
    case '[':
    case ']':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
    case '~':
      return true;
    default:
      return false;
  }
}

// Double-byte characters that the character reader turns into half-width forms padded with a
// blank: the ideographic space, comma, full stop and the corner brackets.
bool padded_by_reader(unsigned code) {
  return code == 0x8140 || code == 0x8141 || code == 0x8142 || code == 0x8175 || code == 0x8176;
}

}  // namespace

EucToSjis::EucToSjis() : cd_(iconv_open("CP932", "EUC-JP")) {}

EucToSjis::~EucToSjis() {
  if (static_cast<iconv_t>(cd_) != kNoConversion) iconv_close(static_cast<iconv_t>(cd_));
}

bool EucToSjis::ready() const { return static_cast<iconv_t>(cd_) != kNoConversion; }

bool EucToSjis::convert(std::string_view euc, std::string& out) {
  out.clear();
  if (!ready()) return false;
  iconv_t cd = static_cast<iconv_t>(cd_);
  // Calling iconv without buffers puts the descriptor back in its initial state, so a text that
  // failed halfway leaves nothing behind for the next one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // Shift-JIS never needs more bytes than EUC-JP for the same text.
  out.resize(euc.size() + 4);
  char* in = const_cast<char*>(euc.data());
  std::size_t in_left = euc.size();
  char* dst = out.data();
  std::size_t out_left = out.size();
  while (in_left > 0) {
    if (iconv(cd, &in, &in_left, &dst, &out_left) == static_cast<std::size_t>(-1)) {
      out.clear();
      return false;
    }
  }
  // With the input used up, this call writes whatever the descriptor still holds; only then does
  // out_left give the final length for the resize below.
  if (iconv(cd, nullptr, nullptr, &dst, &out_left) == static_cast<std::size_t>(-1)) {
    out.clear();
    return false;
  }
  out.resize(out.size() - out_left);
  return true;
}

bool field_safe(std::string_view s) {
  if (s.empty()) return false;
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    if (base::is_lead(c)) {
      if (i + 1 >= s.size() || !base::is_trail(s[i + 1])) return false;
      unsigned code = (static_cast<unsigned>(c) << 8) | static_cast<unsigned char>(s[i + 1]);
      if (padded_by_reader(code)) return false;
      char folded = base::fullwidth_to_ascii(code);
      if (folded != 0 && !ascii_field_safe(static_cast<unsigned char>(folded))) return false;
      i += 2;
      continue;
    }
    if (c >= 0x80 || !ascii_field_safe(c)) return false;
    ++i;
  }
  return true;
}

// Works byte by byte, so it suits ASCII or EUC-JP text; in Shift-JIS a trail byte from 0x41 to
// 0x5A would change too, giving another character.
std::string ascii_lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

bool has_suffix(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::size_t sjis_characters(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) i += base::sjis_length(s, i);
  return n;
}

std::size_t sjis_kanji(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    if (base::is_lead(s[i]) && i + 1 < s.size()) {
      unsigned code =
          (static_cast<unsigned>(static_cast<unsigned char>(s[i])) << 8) | static_cast<unsigned char>(s[i + 1]);
      if (code >= 0x889F) ++n;
      i += 2;
    } else {
      ++i;
    }
  }
  return n;
}

bool sjis_has_rare_kanji(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (base::is_lead(s[i]) && i + 1 < s.size()) {
      unsigned code =
          (static_cast<unsigned>(static_cast<unsigned char>(s[i])) << 8) | static_cast<unsigned char>(s[i + 1]);
      if (code >= 0x989F) return true;
      i += 2;
    } else {
      ++i;
    }
  }
  return false;
}

bool sjis_boundary(std::string_view s, std::size_t pos) {
  std::size_t i = 0;
  while (i < pos) i += base::sjis_length(s, i);
  return i == pos;
}

unsigned sjis_last(std::string_view s) {
  unsigned last = 0;
  for (std::size_t i = 0; i < s.size();) {
    if (base::is_lead(s[i]) && i + 1 < s.size()) {
      last = (static_cast<unsigned>(static_cast<unsigned char>(s[i])) << 8) | static_cast<unsigned char>(s[i + 1]);
      i += 2;
    } else {
      last = static_cast<unsigned char>(s[i]);
      ++i;
    }
  }
  return last;
}

}  // namespace edict_import
