/*
 * Chooses the ending spec that puts a Japanese verb into the past or progressive. Regular classes
 * come from a table that pairs the kana a dictionary form must end with and the two specs. The
 * classes for する and 来る are settled in code before the table is searched, because their specs
 * remove a named suffix or depend on the spelling. Nothing here edits the translation itself; the
 * caller gets a spec to apply.
 */
#include "tools/edict_import/endings.h"

#include "tools/edict_import/convert.h"

namespace edict_import {

namespace {

struct ClassEnding {
  VerbClass verb;
  const char* last;  // the kana the dictionary form ends with
  // With "#いた", 書く loses its last character and gains いた: 書いた.
  const char* past;
  const char* progressive;
};

constexpr ClassEnding kClassEndings[] = {
    {.verb = VerbClass::kIchidan, .last = "る", .past = "#た", .progressive = "#ている"},
    {.verb = VerbClass::kGodanK, .last = "く", .past = "#いた", .progressive = "#いている"},
    {.verb = VerbClass::kIku, .last = "く", .past = "#った", .progressive = "#っている"},
    {.verb = VerbClass::kGodanG, .last = "ぐ", .past = "#いだ", .progressive = "#いでいる"},
    {.verb = VerbClass::kGodanS, .last = "す", .past = "#した", .progressive = "#している"},
    {.verb = VerbClass::kGodanT, .last = "つ", .past = "#った", .progressive = "#っている"},
    {.verb = VerbClass::kGodanR, .last = "る", .past = "#った", .progressive = "#っている"},
    {.verb = VerbClass::kGodanU, .last = "う", .past = "#った", .progressive = "#っている"},
    {.verb = VerbClass::kGodanUS, .last = "う", .past = "#うた", .progressive = "#うている"},
    {.verb = VerbClass::kGodanN, .last = "ぬ", .past = "#んだ", .progressive = "#んでいる"},
    {.verb = VerbClass::kGodanB, .last = "ぶ", .past = "#んだ", .progressive = "#んでいる"},
    {.verb = VerbClass::kGodanM, .last = "む", .past = "#んだ", .progressive = "#んでいる"},
    {.verb = VerbClass::kZuru, .last = "ずる", .past = "##じた", .progressive = "##じている"},
};

// The size test comes first, so the subtractions after it cannot wrap around for a short s.
bool ends_with_kana(std::string_view s, std::string_view tail) {
  // The tail must also begin on a character boundary of s, not on a trail byte.
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail &&
         sjis_boundary(s, s.size() - tail.size());
}

}  // namespace

std::optional<std::string> verb_ending(VerbClass vc, VerbForm form, std::string_view t) {
  if (vc == VerbClass::kNone || t.empty()) return std::nullopt;
  if (form == VerbForm::kPresent) return std::string();
  bool past = form == VerbForm::kPast;
  switch (vc) {
    case VerbClass::kSuru:
      // "$する$" removes the する of 勉強する, and finds nothing to remove after a bare 勉強.
      return std::string(past ? "$する$した" : "$する$している");
    case VerbClass::kKuru:
      // The kanji hides the change of reading, so 来る only swaps る for た, while くる must lose both
      // kana to become きた.
      if (ends_with_kana(t, "来る")) return std::string(past ? "#た" : "#ている");
      if (ends_with_kana(t, "くる")) return std::string(past ? "##きた" : "##きている");
      return std::nullopt;
    default:
      break;
  }
  for (const auto& c : kClassEndings) {
    if (c.verb != vc) continue;
    // Each class has one row, so a wrong ending is final and no later row could match.
    if (!ends_with_kana(t, c.last)) return std::nullopt;
    return std::string(past ? c.past : c.progressive);
  }
  return std::nullopt;
}

}  // namespace edict_import
