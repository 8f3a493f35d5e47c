#include "tools/edict_import/wordnet.h"

#include <unordered_set>
#include <utility>

#include "platform/stream.h"
#include "tools/edict_import/convert.h"
#include "tools/edict_import/textio.h"

namespace edict_import {

namespace {

bool lower_word(std::string_view w) {
  if (w.empty()) return false;
  for (char c : w)
    if (c < 'a' || c > 'z') return false;
  return true;
}

bool one_of(std::string_view w, std::initializer_list<std::string_view> list) {
  for (auto x : list)
    if (w == x) return true;
  return false;
}

}  // namespace

bool parse_exception_line(std::string_view line, char letter, Exception& out) {
  out = Exception{};
  out.letter = letter;
  std::vector<std::string> words;
  std::string cur;
  // The added blank closes the last word, so none is left over after the loop.
  for (char c : std::string(line) + " ") {
    if (c == ' ' || c == '\t' || c == '\r') {
      if (!cur.empty()) words.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (words.size() < 2 || !lower_word(words[0])) return false;
  out.inflected = words[0];
  // Unfit bases are skipped singly and the line keeps the rest; a base equal to the form would
  // make it refer to itself.
  for (std::size_t i = 1; i < words.size(); ++i)
    if (lower_word(words[i]) && words[i] != out.inflected) out.bases.push_back(words[i]);
  return !out.bases.empty();
}

bool load_exceptions(const std::string& dir, std::vector<Exception>& out) {
  // The order matters: make_references takes the first exception that yields a reference, so a
  // form in two lists is tried as a verb before a noun.
  static constexpr struct {
    const char* file;
    char letter;
  } kLists[] = {{"verb.exc", 'v'}, {"noun.exc", 'n'}, {"adj.exc", 'a'}, {"adv.exc", 'd'}};
  bool any = false;
  for (const auto& list : kLists) {
    platform::Stream s;
    std::string path = dir + "/" + list.file;
    if (!s.open(path.c_str(), "r")) continue;
    any = true;
    std::string line;
    Exception e;
    while (read_line(s, line))
      if (parse_exception_line(line, list.letter, e)) out.push_back(e);
  }
  return any;
}

Inflection classify(const Exception& e, std::string_view base) {
  const std::string& w = e.inflected;
  switch (e.letter) {
    case 'v':
      // When the base ends in "ing" too, the ending proves nothing about the form, and the later
      // tests decide.
      if (has_suffix(w, "ing") && !has_suffix(base, "ing")) return Inflection::kProgressive;
      // "has" needs the list, as the spelling test below compares it with "hav" of "have" and
      // fails.
      if (one_of(w, {"am", "is", "are", "has", "does"})) return Inflection::kPresent;
      // caddies/caddie, goes/go: the base with "s" or "es" (a final "y" may turn into "ie").
      if (has_suffix(w, "s") && !base.empty() && w.size() <= base.size() + 2 &&
          w.compare(0, base.size() - 1, base.substr(0, base.size() - 1)) == 0)
        return Inflection::kPresent;
      return Inflection::kPast;
    case 'n':
      return Inflection::kPlural;
    default:
      if (has_suffix(w, "st") || one_of(w, {"most", "least"})) return Inflection::kSuperlative;
      return Inflection::kComparative;
  }
}

}  // namespace edict_import

namespace edict_import {

namespace {

bool name_word(std::string_view w) {
  return w.size() >= 2 && w.front() >= 'A' && w.front() <= 'Z' && lower_word(w.substr(1));
}

}  // namespace

void collect_names(std::string_view line, std::vector<std::string>& names) {
  // offset lex_filenum ss_type w_cnt (hex) word lex_id word lex_id ...
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size() && fields.size() < 4 + 2 * 255) {
    while (at < line.size() && line[at] == ' ') ++at;
    std::size_t end = line.find(' ', at);
    if (end == std::string_view::npos) end = line.size();
    if (end > at) fields.push_back(line.substr(at, end - at));
    at = end;
  }
  if (fields.size() < 5 || (fields[1] != "18" && fields[1] != "15") || fields[2] != "n") return;
  unsigned count = 0;
  for (char c : fields[3]) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return;
    count = count * 16 + static_cast<unsigned>(digit);
  }
  for (unsigned i = 0; i < count && 4 + 2 * i < fields.size(); ++i)
    if (name_word(fields[4 + 2 * i])) names.emplace_back(fields[4 + 2 * i]);
}

bool load_names(const std::string& dir, std::vector<std::string>& names) {
  platform::Stream s;
  const std::string path = dir + "/data.noun";
  if (!s.open(path.c_str(), "r")) return false;
  std::string line;
  std::vector<std::string> all;
  while (read_line(s, line))
    if (!line.empty() && line[0] != ' ') collect_names(line, all);
  std::unordered_set<std::string> seen;
  for (std::string& n : all)
    if (seen.insert(n).second) names.push_back(std::move(n));
  return true;
}

}  // namespace edict_import
