/*
 * Splits one EDICT line into its spelling, reading and senses, and maps part-of-speech codes to a
 * kind and a verb class. The line parser cuts the text after the head at each slash, has the
 * leading tag groups of every piece sorted into part of speech, sense number, form tags and other
 * tags, and from these decides whether the piece opens a sense or adds a gloss to the current one.
 * The same code table serves the parser, to recognise a part of speech, and the lookups that
 * callers use later on the stored codes. No state is kept between lines.
 */
#include "tools/edict_import/edict.h"

#include <cctype>

namespace edict_import {

namespace {

// The verb class is other than kNone exactly in the rows whose kind is kVerb; the other verb
// kinds, such as kSuruNoun and kVerbOther, give no conjugation.
struct PosCode {
  const char* code;
  PosKind kind;
  VerbClass verb;
};

// Codes are compared whole, so the order of the rows does not matter and "v5" does not catch
// "v5k".
constexpr PosCode kPosCodes[] = {
    {.code = "n", .kind = PosKind::kNoun, .verb = VerbClass::kNone},
    {.code = "n-adv", .kind = PosKind::kNoun, .verb = VerbClass::kNone},
    {.code = "n-t", .kind = PosKind::kNoun, .verb = VerbClass::kNone},
    {.code = "n-pr", .kind = PosKind::kNoun, .verb = VerbClass::kNone},
    {.code = "num", .kind = PosKind::kNumeral, .verb = VerbClass::kNone},
    {.code = "n-pref", .kind = PosKind::kAffix, .verb = VerbClass::kNone},
    {.code = "n-suf", .kind = PosKind::kAffix, .verb = VerbClass::kNone},
    {.code = "pref", .kind = PosKind::kAffix, .verb = VerbClass::kNone},
    {.code = "suf", .kind = PosKind::kAffix, .verb = VerbClass::kNone},
    {.code = "ctr", .kind = PosKind::kAffix, .verb = VerbClass::kNone},
    {.code = "pn", .kind = PosKind::kPronoun, .verb = VerbClass::kNone},
    {.code = "v1", .kind = PosKind::kVerb, .verb = VerbClass::kIchidan},
    {.code = "v1-s", .kind = PosKind::kVerb, .verb = VerbClass::kIchidan},
    {.code = "v5k", .kind = PosKind::kVerb, .verb = VerbClass::kGodanK},
    {.code = "v5k-s", .kind = PosKind::kVerb, .verb = VerbClass::kIku},
    {.code = "v5g", .kind = PosKind::kVerb, .verb = VerbClass::kGodanG},
    {.code = "v5s", .kind = PosKind::kVerb, .verb = VerbClass::kGodanS},
    {.code = "v5t", .kind = PosKind::kVerb, .verb = VerbClass::kGodanT},
    {.code = "v5r", .kind = PosKind::kVerb, .verb = VerbClass::kGodanR},
    {.code = "v5r-i", .kind = PosKind::kVerb, .verb = VerbClass::kGodanR},
    {.code = "v5aru", .kind = PosKind::kVerb, .verb = VerbClass::kGodanR},
    {.code = "v5u", .kind = PosKind::kVerb, .verb = VerbClass::kGodanU},
    {.code = "v5u-s", .kind = PosKind::kVerb, .verb = VerbClass::kGodanUS},
    {.code = "v5n", .kind = PosKind::kVerb, .verb = VerbClass::kGodanN},
    {.code = "vn", .kind = PosKind::kVerb, .verb = VerbClass::kGodanN},
    {.code = "v5b", .kind = PosKind::kVerb, .verb = VerbClass::kGodanB},
    {.code = "v5m", .kind = PosKind::kVerb, .verb = VerbClass::kGodanM},
    {.code = "vk", .kind = PosKind::kVerb, .verb = VerbClass::kKuru},
    {.code = "vs-i", .kind = PosKind::kVerb, .verb = VerbClass::kSuru},
    {.code = "vs-s", .kind = PosKind::kVerb, .verb = VerbClass::kSuru},
    {.code = "vz", .kind = PosKind::kVerb, .verb = VerbClass::kZuru},
    {.code = "vs", .kind = PosKind::kSuruNoun, .verb = VerbClass::kNone},
    {.code = "vi", .kind = PosKind::kVerbOther, .verb = VerbClass::kNone},
    {.code = "vt", .kind = PosKind::kVerbOther, .verb = VerbClass::kNone},
    {.code = "iv", .kind = PosKind::kVerbOther, .verb = VerbClass::kNone},
    {.code = "vr", .kind = PosKind::kVerbOther, .verb = VerbClass::kNone},
    {.code = "vs-c", .kind = PosKind::kVerbOther, .verb = VerbClass::kNone},
    {.code = "v5uru", .kind = PosKind::kVerbOther, .verb = VerbClass::kNone},
    {.code = "v5", .kind = PosKind::kVerbOther, .verb = VerbClass::kNone},
    {.code = "adj-i", .kind = PosKind::kAdjective, .verb = VerbClass::kNone},
    {.code = "adj-ix", .kind = PosKind::kAdjective, .verb = VerbClass::kNone},
    {.code = "adj-na", .kind = PosKind::kAdjective, .verb = VerbClass::kNone},
    {.code = "adj-pn", .kind = PosKind::kAdjective, .verb = VerbClass::kNone},
    {.code = "adj-t", .kind = PosKind::kAdjective, .verb = VerbClass::kNone},
    {.code = "adj-f", .kind = PosKind::kAdjective, .verb = VerbClass::kNone},
    {.code = "adj-no", .kind = PosKind::kAdjNo, .verb = VerbClass::kNone},
    {.code = "adj-ku", .kind = PosKind::kAdjOld, .verb = VerbClass::kNone},
    {.code = "adj-shiku", .kind = PosKind::kAdjOld, .verb = VerbClass::kNone},
    {.code = "adj-nari", .kind = PosKind::kAdjOld, .verb = VerbClass::kNone},
    {.code = "adv", .kind = PosKind::kAdverb, .verb = VerbClass::kNone},
    {.code = "adv-to", .kind = PosKind::kAdverb, .verb = VerbClass::kNone},
    {.code = "conj", .kind = PosKind::kConjunction, .verb = VerbClass::kNone},
    {.code = "int", .kind = PosKind::kInterjection, .verb = VerbClass::kNone},
    {.code = "prt", .kind = PosKind::kParticle, .verb = VerbClass::kNone},
    {.code = "exp", .kind = PosKind::kExpression, .verb = VerbClass::kNone},
    {.code = "aux", .kind = PosKind::kAuxiliary, .verb = VerbClass::kNone},
    {.code = "aux-v", .kind = PosKind::kAuxiliary, .verb = VerbClass::kNone},
    {.code = "aux-adj", .kind = PosKind::kAuxiliary, .verb = VerbClass::kNone},
    {.code = "cop", .kind = PosKind::kAuxiliary, .verb = VerbClass::kNone},
    {.code = "unc", .kind = PosKind::kAuxiliary, .verb = VerbClass::kNone},
};

// Null means that the code is no part of speech, which is how take_leading_tags tells such codes
// from other tags. The result points to static storage and stays valid after the call.
const PosCode* find_pos(std::string_view code) {
  for (const auto& p : kPosCodes)
    if (code == p.code) return &p;
  // The archaic nidan and yodan classes (v2a-s, v4r, ...) carry no modern conjugation.
  if (code.size() >= 3 && code[0] == 'v' && (code[1] == '2' || code[1] == '4')) {
    static constexpr PosCode kArchaicVerb = {.code = "", .kind = PosKind::kVerbOther, .verb = VerbClass::kNone};
    return &kArchaicVerb;
  }
  return nullptr;
}

// Tags that belong to the written form rather than to a sense.
bool is_form_tag(std::string_view t) {
  return t == "iK" || t == "ik" || t == "oK" || t == "ok" || t == "io" || t == "ateji" || t == "gikun" || t == "uK";
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A tag token: letters, digits and hyphens, optionally ending in ":" (dialect tags such as "ksb:").
bool is_tag_token(std::string_view s) {
  // Blanks are not accepted, so "(of a vehicle)" fails here and stays in the gloss; an empty item,
  // as in "()", fails too.
  if (s.empty() || s.size() > 16) return false;
  std::size_t n = s.size();
  if (s.back() == ':') --n;
  if (n == 0) return false;
  for (std::size_t i = 0; i < n; ++i) {
    // The cast is needed because isalnum is undefined for negative values, which EUC-JP bytes can
    // be in a plain char.
    auto c = static_cast<unsigned char>(s[i]);
    if (!std::isalnum(c) && c != '-') return false;
  }
  return true;
}

// Gives one part more than there are separators, empty ones included: "a,,b" gives "a", "" and
// "b", and an empty text gives one empty part. The parts are views into `s` and must not outlive
// its characters.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t p = s.find(sep, start);
    parts.push_back(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
    if (p == std::string_view::npos) return parts;
    start = p + 1;
  }
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The tags in front of one gloss.
struct LeadingTags {
  std::vector<std::string> pos, tags, form_tags;
  int number = 0;
};

// Takes the "(...)" groups at the start of `piece` whose items are all tag tokens; stops at the
// first group that is an annotation of the gloss itself ("(of a vehicle) to run").
std::string_view take_leading_tags(std::string_view piece, LeadingTags& lt) {
  for (;;) {
    piece = trim(piece);
    if (piece.empty() || piece.front() != '(') return piece;
    std::size_t close = piece.find(')');
    if (close == std::string_view::npos) return piece;
    std::string_view inside = piece.substr(1, close - 1);
    auto items = split(inside, ',');
    // Every item is checked before one is stored, so a group is either taken whole or left whole
    // in the gloss.
    for (auto item : items)
      if (!is_tag_token(item)) return piece;
    for (auto item : items) {
      // The limit of three digits keeps std::stoi within range; a longer number such as "(1998)"
      // falls through to the other tags.
      if (all_digits(item) && item.size() <= 3) {
        lt.number = std::stoi(std::string(item));
      } else if (find_pos(item) != nullptr) {
        lt.pos.emplace_back(item);
      } else if (is_form_tag(item)) {
        lt.form_tags.emplace_back(item);
      } else {
        lt.tags.emplace_back(item);
      }
    }
    piece.remove_prefix(close + 1);
  }
}

}  // namespace

PosKind pos_kind(std::string_view code) {
  const PosCode* p = find_pos(code);
  return p ? p->kind : PosKind::kNone;
}

VerbClass verb_class(std::string_view code) {
  const PosCode* p = find_pos(code);
  return p ? p->verb : VerbClass::kNone;
}

// The first code with a conjugation decides: for {"vt", "v5r"} the first has class kNone and is
// passed over, and the result is kGodanR.
VerbClass sense_verb_class(const std::vector<std::string>& pos) {
  for (const auto& code : pos) {
    VerbClass v = verb_class(code);
    if (v != VerbClass::kNone) return v;
  }
  return VerbClass::kNone;
}

// For "走る [はしる] /(v5r,vi) (1) to run/(2) to travel/(P)/" the result is kanji 走る, kana はしる, two
// senses that both carry v5r and vi, and common set. When it returns false, `out` may already hold
// some of the fields.
bool parse_edict_line(std::string_view line, EdictEntry& out) {
  out = EdictEntry{};
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  std::size_t body = line.find(" /");
  if (body == std::string_view::npos || body == 0) return false;
  std::string_view head = line.substr(0, body);
  std::size_t open = head.find(" [");
  if (open != std::string_view::npos) {
    if (head.back() != ']' || open == 0) return false;
    out.kanji = std::string(head.substr(0, open));
    // Two characters " [" are skipped, and the length leaves out those and the "]": in "ab [cd]"
    // open is 2 and the size 7, so two bytes from position 4 are taken. The test for "]" above
    // keeps the subtraction from wrapping.
    out.kana = std::string(head.substr(open + 2, head.size() - open - 3));
  } else {
    out.kana = std::string(head);
  }
  if (out.kana.empty() || out.kana.find(' ') != std::string::npos || out.kanji.find(' ') != std::string::npos)
    return false;

  std::string_view rest = line.substr(body + 2);
  // Without this the closing slash would give an empty last piece.
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  for (auto piece : split(rest, '/')) {
    // Must come before the tag parsing, which would file "P" as an ordinary tag of a sense.
    if (trim(piece) == "(P)") {
      out.common = true;
      continue;
    }
    LeadingTags lt;
    std::string_view text = take_leading_tags(piece, lt);
    // Form tags go to the entry as a whole, whichever piece they stand in.
    for (auto& t : lt.form_tags) out.tags.push_back(std::move(t));
    // A piece opens a sense when it is the first, names a part of speech or has a number; one with
    // none of these is a further gloss of the current sense.
    bool starts_sense = out.senses.empty() || !lt.pos.empty() || lt.number != 0;
    if (starts_sense && !out.senses.empty() && out.senses.back().glosses.empty()) {
      // Tags alone in front of the first gloss of a sense ("(iK) (adj-i) ..." in one piece).
      starts_sense = false;
      if (!lt.pos.empty()) out.senses.back().pos = lt.pos;
      if (lt.number != 0) out.senses.back().number = lt.number;
    } else if (starts_sense) {
      Sense s;
      // A sense that gives only a number takes over the part of speech of the sense before it.
      s.pos = !lt.pos.empty() ? lt.pos : (out.senses.empty() ? std::vector<std::string>{} : out.senses.back().pos);
      s.number = lt.number;
      out.senses.push_back(std::move(s));
    }
    // There is a sense by now, since an empty list always opens one. The reference is taken after
    // the push_back, which may move the elements.
    Sense& sense = out.senses.back();
    text = trim(text);
    // Tags before the first gloss hold for the whole sense, tags before a later gloss for that
    // gloss alone: in "(1) (arch) x/(col) y", arch goes to the sense and col to y.
    if (sense.glosses.empty()) {
      for (auto& t : lt.tags) sense.tags.push_back(std::move(t));
      if (!text.empty()) sense.glosses.push_back(Gloss{std::string(text), {}});
    } else if (!text.empty()) {
      sense.glosses.push_back(Gloss{std::string(text), lt.tags});
    }
  }
  while (!out.senses.empty() && out.senses.back().glosses.empty()) out.senses.pop_back();
  // Only the last sense can be without glosses, as a new one opens only once the one before has a
  // gloss, so trimming the end is enough. A line whose pieces hold nothing but tags ends here with
  // false.
  return !out.senses.empty();
}

}  // namespace edict_import
