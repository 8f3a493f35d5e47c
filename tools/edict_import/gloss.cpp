#include "tools/edict_import/gloss.h"

#include <algorithm>
#include <cctype>

#include "platform/stream.h"
#include "tools/edict_import/convert.h"
#include "tools/edict_import/textio.h"

namespace edict_import {

namespace {

// Words that stand for "anyone's", "anything" in a gloss: a wildcard between two words of an idiom.
constexpr const char* kPlaceholders[] = {
    "one's",     "someone",     "someone's", "somebody",  "somebody's",
    "something", "something's", "oneself",   "somewhere", "someplace",
};

// A reflexive stands for no object: "give oneself up (to)" (遊ぶ) is no reading of "give it up", so
// a gloss with it inside makes no key; at the end it is dropped like any placeholder (enjoy oneself).
bool is_reflexive(std::string_view w) { return w == "oneself"; }

bool is_placeholder(std::string_view w) {
  for (const char* p : kPlaceholders)
    if (w == p) return true;
  return false;
}

// Digits may follow the first letter, so "mp3" passes and "3d" does not. The empty string fails,
// which lets normalize_gloss reject leading, trailing and doubled hyphens.
bool is_word(std::string_view w) {
  if (w.empty() || w.size() > kMaxWordLength || !std::isalpha(static_cast<unsigned char>(w[0]))) return false;
  for (char c : w)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

struct TagPenalty {
  const char* tag;
  int penalty;
};

// Register and usage tags. Any other tag names a field (comp, med, law, ...): a specialised sense.
constexpr TagPenalty kTagPenalties[] = {
    {.tag = "uk", .penalty = 0},
    {.tag = "uK", .penalty = 0},
    {.tag = "P", .penalty = 0},
    {.tag = "vi", .penalty = 0},
    {.tag = "vt", .penalty = 0},
    {.tag = "hon", .penalty = 10},
    {.tag = "hum", .penalty = 10},
    {.tag = "pol", .penalty = 5},
    {.tag = "fem", .penalty = 15},
    {.tag = "male", .penalty = 15},
    {.tag = "col", .penalty = 10},
    {.tag = "fam", .penalty = 10},
    {.tag = "id", .penalty = 10},
    {.tag = "on-mim", .penalty = 10},
    {.tag = "abbr", .penalty = 15},
    {.tag = "ateji", .penalty = 5},
    {.tag = "gikun", .penalty = 5},
    {.tag = "joc", .penalty = 20},
    {.tag = "chn", .penalty = 20},
    {.tag = "poet", .penalty = 30},
    {.tag = "sens", .penalty = 10},
    {.tag = "sl", .penalty = 40},
    {.tag = "m-sl", .penalty = 40},
    {.tag = "yoji", .penalty = 40},
    {.tag = "proverb", .penalty = 40},
    {.tag = "quote", .penalty = 40},
    {.tag = "aphorism", .penalty = 40},
    {.tag = "ik", .penalty = 40},
    {.tag = "iK", .penalty = 40},
    {.tag = "io", .penalty = 40},
    {.tag = "ok", .penalty = 40},
    {.tag = "oK", .penalty = 40},
    {.tag = "rare", .penalty = 50},
    {.tag = "derog", .penalty = 60},
    {.tag = "vulg", .penalty = 60},
    {.tag = "X", .penalty = 60},
    {.tag = "arch", .penalty = 80},
    {.tag = "obs", .penalty = 80},
    {.tag = "obsc", .penalty = 80},
    // Computing senses are the ones software text means, a large part of what the chain reads:
    // they rank a little below the everyday senses but are never dropped as a specialised field
    // (fallback フォールバック).
    {.tag = "comp", .penalty = 5},
};

// Applies to a tag missing from the table, so an unfamiliar tag counts as a field name.
constexpr int kFieldPenalty = 20;
constexpr int kDialectPenalty = 60;

// Reads the lemmas of one WordNet index file: the first field of every line that does not begin
// with a blank (the licence header does); "_" joins the words of a multi-word lemma.
bool load_index(const std::string& path, std::unordered_set<std::string>& into) {
  platform::Stream s;
  if (!s.open(path.c_str(), "r")) return false;
  std::string word;
  // A small state machine over characters: the first one of a line decides between skip and
  // in_word, and the first blank after the lemma ends in_word until the next line. "dog n 7 ..."
  // stores "dog".
  bool at_start = true, in_word = false, skip = false;
  for (int c = s.getc(); c != platform::Stream::kEof; c = s.getc()) {
    if (c == '\n') {
      if (in_word && !word.empty()) into.insert(word);
      word.clear();
      at_start = true;
      in_word = skip = false;
      continue;
    }
    if (at_start) {
      at_start = false;
      skip = c == ' ';
      in_word = !skip;
    }
    if (skip || !in_word) continue;
    if (c == ' ') {
      if (!word.empty()) into.insert(word);
      word.clear();
      in_word = false;
    } else {
      // Bytes are stored as read, while Lexicon::has lowers the case of its query, so lookups rely
      // on the index files being in lower case, as WordNet's are.
      word.push_back(static_cast<char>(c));
    }
  }
  // A last line without a newline still gives its lemma.
  if (in_word && !word.empty()) into.insert(word);
  return true;
}

// Whether an English word, which the Japanese codes allow to be `letter` or a noun, is `letter`:
// the word lists decide when they know it as only one of the two, `otherwise` decides the rest.
bool english_says(const Lexicon& lexicon, const std::string& word, char letter, bool otherwise) {
  bool as_letter = lexicon.has(letter, word), as_noun = lexicon.has('n', word);
  // A word in both lists, such as "fast", or in neither tells nothing, and the caller's default
  // applies.
  if (as_letter != as_noun) return as_letter;
  return otherwise;
}

}  // namespace

std::string GlossKey::key() const {
  std::string k;
  for (const auto& w : words) {
    if (!k.empty()) k.push_back('+');
    k += w;
  }
  return k;
}

bool normalize_gloss(std::string_view gloss, GlossKey& out) {
  out = GlossKey{};
  // Annotations in parentheses and quotes go; the rest must be printable ASCII.
  std::string text;
  int depth = 0;
  bool after_annotation = false;
  for (char ch : gloss) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x7F) return false;
    if (c == '(') {
      ++depth;
      out.annotated = after_annotation = true;
      continue;
    }
    if (depth == 0 && after_annotation && c != ' ' && c != ')' && c != '!' && c != '?') out.annotated_inside = true;
    if (c == ')') {
      if (depth == 0) return false;
      --depth;
      continue;
    }
    if (depth > 0 || c == '"') continue;
    text.push_back(ch);
  }
  if (depth != 0) return false;

  // Blank-separated tokens; a trailing "!" or "?" ends an exclamation or question.
  std::vector<std::string> tokens;
  std::string cur;
  for (char c : text + " ") {
    if (c == ' ') {
      if (!cur.empty()) tokens.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (tokens.empty()) return false;
  while (!tokens.back().empty() && (tokens.back().back() == '!' || tokens.back().back() == '?'))
    tokens.back().pop_back();
  if (tokens.back().empty()) tokens.pop_back();
  if (tokens.empty()) return false;

  std::size_t first = 0;
  if (tokens[first] == "to" && tokens.size() > 1) {
    out.verb = true;
    ++first;
  }
  if (tokens.size() > first + 1 && (tokens[first] == "a" || tokens[first] == "an" || tokens[first] == "the")) ++first;

  std::vector<std::string> words;
  for (std::size_t i = first; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    if (is_placeholder(t)) {
      if (words.empty()) return false;  // a key must start with a word the index can find
      if (is_reflexive(t) && i + 1 < tokens.size()) return false;
      if (words.back() != "*") words.push_back("*");
      continue;
    }
    // A hyphenated word stays one word (e-mail, well-known), as the chain's character classes
    // keep it whole; each of its parts must be a word.
    std::size_t start = 0;
    for (;;) {
      std::size_t hyphen = t.find('-', start);
      std::string part = t.substr(start, hyphen == std::string::npos ? std::string::npos : hyphen - start);
      if (!is_word(part)) return false;
      if (hyphen == std::string::npos) break;
      start = hyphen + 1;
    }
    words.push_back(t);
  }
  while (!words.empty() && words.back() == "*") {
    words.pop_back();
    out.placeholder_dropped = true;
  }
  if (words.empty() || words.size() > kMaxIdiomWords) return false;
  out.words = std::move(words);
  return true;
}

bool Lexicon::load(const std::string& dir) {
  // The |= operator does not short-circuit, so all four files are tried even after one succeeds. A
  // missing file only leaves its own set empty.
  bool any = false;
  any |= load_index(dir + "/index.noun", noun_);
  any |= load_index(dir + "/index.verb", verb_);
  any |= load_index(dir + "/index.adj", adj_);
  any |= load_index(dir + "/index.adv", adv_);
  return any;
}

void Lexicon::add(char letter, std::string_view word) {
  switch (letter) {
    case 'n':
      // Lowered here because has lowers its query; a lemma stored with capitals would never be
      // found.
      noun_.insert(ascii_lower(word));
      break;
    case 'v':
      verb_.insert(ascii_lower(word));
      break;
    case 'a':
      adj_.insert(ascii_lower(word));
      break;
    case 'd':
      adv_.insert(ascii_lower(word));
      break;
    default:
      break;
  }
}

bool Lexicon::has(char letter, std::string_view word) const {
  std::string w = ascii_lower(word);
  switch (letter) {
    case 'n':
      return noun_.count(w) != 0;
    case 'v':
      return verb_.count(w) != 0;
    case 'a':
      return adj_.count(w) != 0;
    case 'd':
      return adv_.count(w) != 0;
    default:
      return false;
  }
}

bool Lexicon::known(std::string_view word) const {
  return has('n', word) || has('v', word) || has('a', word) || has('d', word);
}

// Builds both spellings in one pass: "take+*+for+granted" is looked up as take_for_granted and as
// take-for-granted. A key with a single word is simply looked up as that word.
bool Lexicon::phrase(std::string_view key) const {
  std::string joined, hyphened;
  std::size_t start = 0;
  // The final element ends at key.size(), which moves start one past it and stops the loop.
  while (start <= key.size()) {
    std::size_t end = key.find('+', start);
    if (end == std::string_view::npos) end = key.size();
    const std::string_view element = key.substr(start, end - start);
    if (!element.empty() && element != "*" && element != "~") {
      if (!joined.empty()) {
        joined += '_';
        hyphened += '-';
      }
      joined += element;
      hyphened += element;
    }
    start = end + 1;
  }
  return known(joined) || known(hyphened);
}

bool Lexicon::load_counts(const std::string& dir) {
  // Lines "lemma%T:..:..:: sense_number tag_count", T the synset type: 1 noun, 2 verb,
  // 3 adjective, 4 adverb, 5 adjective satellite.
  platform::Stream s;
  std::string path = dir + "/cntlist.rev";
  if (!s.open(path.c_str(), "r")) return false;
  std::string line;
  while (read_line(s, line)) {
    std::size_t pct = line.find('%');
    std::size_t last = line.rfind(' ');
    // The last test guarantees a character after "%", which the switch below reads as the synset
    // type.
    if (pct == std::string::npos || pct == 0 || last == std::string::npos || pct + 1 >= line.size()) continue;
    unsigned count = 0;
    // Digits stop being taken once the value reaches 1000000, so count stays below 10000000 and
    // cannot overflow.
    for (std::size_t i = last + 1; i < line.size() && line[i] >= '0' && line[i] <= '9' && count < 1000000; ++i)
      count = count * 10 + static_cast<unsigned>(line[i] - '0');
    char letter = 0;
    switch (line[pct + 1]) {
      case '1':
        letter = 'n';
        break;
      case '2':
        letter = 'v';
        break;
      case '3':
      case '5':
        letter = 'a';
        break;
      case '4':
        letter = 'd';
        break;
      default:
        // Moves on to the next line of the file, so an unknown synset type adds no count.
        continue;
    }
    // A lemma has one line for each sense, so its counts add up over the lines, and adjective
    // satellites join the adjectives.
    add_count(letter, std::string_view(line).substr(0, pct), count);
  }
  return true;
}

void Lexicon::add_count(char letter, std::string_view word, unsigned count) {
  Uses& u = uses_[ascii_lower(word)];
  switch (letter) {
    case 'n':
      u.n += count;
      break;
    case 'v':
      u.v += count;
      break;
    case 'a':
      u.a += count;
      break;
    case 'd':
      u.d += count;
      break;
    default:
      break;
  }
}

double Lexicon::usage_share(char letter, std::string_view word) const {
  auto it = uses_.find(ascii_lower(word));
  if (it == uses_.end()) return -1;
  const Uses& u = it->second;
  // With 6 noun and 2 verb uses the total is 8 and the verb share 0.25. With a total of 4 the
  // result is -1, since so few uses say little.
  unsigned total = u.n + u.v + u.a + u.d;
  if (total < kMinTaggedUses) return -1;
  unsigned mine = letter == 'n' ? u.n : letter == 'v' ? u.v : letter == 'a' ? u.a : letter == 'd' ? u.d : 0;
  return static_cast<double>(mine) / total;
}

int tag_penalty(std::string_view tag) {
  for (const auto& t : kTagPenalties)
    if (tag == t.tag) return t.penalty;
  // Only reached for tags outside the table: "ksb:" costs 60 for its colon, while "comp" falls
  // through to 20.
  if (!tag.empty() && tag.back() == ':') return kDialectPenalty;
  return kFieldPenalty;
}

// The codes are first gathered into flags, so apart from the adjective suffix their order does not
// matter here. A "to ..." gloss is then settled on its own, and other glosses go down a ladder
// where the first fitting branch wins. Callers must check letter: 0 means no translation, whatever
// the penalty says.
Rendering render(const Sense& sense, const GlossKey& key, const Lexicon& lexicon) {
  bool adjective = false, adverb = false, adj_no = false, noun = false, affix = false, pronoun = false;
  bool conjunction = false, interjection = false, particle = false, expression = false, old_adj = false;
  bool suru_noun = false, auxiliary = false, numeral = false;
  std::string adj_suffix;
  for (const auto& code : sense.pos) {
    switch (pos_kind(code)) {
      case PosKind::kAdjective:
        // The first adjective code fixes the suffix: adj-i followed by adj-na leaves it empty, so
        // an い adjective does not gain な.
        if (!adjective) {
          if (code == "adj-na")
            adj_suffix = "な";
          else if (code == "adj-t")
            adj_suffix = "たる";
        }
        adjective = true;
        break;
      case PosKind::kAdverb:
        adverb = true;
        break;
      case PosKind::kAdjNo:
        adj_no = true;
        break;
      case PosKind::kNoun:
        noun = true;
        break;
      case PosKind::kNumeral:
        numeral = true;
        break;
      case PosKind::kAffix:
        affix = true;
        break;
      case PosKind::kPronoun:
        pronoun = true;
        break;
      case PosKind::kConjunction:
        conjunction = true;
        break;
      case PosKind::kInterjection:
        interjection = true;
        break;
      case PosKind::kParticle:
        particle = true;
        break;
      case PosKind::kExpression:
        expression = true;
        break;
      case PosKind::kAdjOld:
        old_adj = true;
        break;
      case PosKind::kSuruNoun:
        suru_noun = true;
        break;
      case PosKind::kAuxiliary:
        auxiliary = true;
        break;
      default:
        break;
    }
  }
  // The last word of an English phrase is its head: "unsaddled horse" is a noun.
  static const std::string kNoWord;
  const std::string& head = key.words.empty() ? kNoWord : key.words.back();
  Rendering r;
  if (affix || auxiliary || particle) r.penalty += 40;

  if (key.verb) {
    VerbClass vc = sense_verb_class(sense.pos);
    // A real conjugation class goes before the noun test, because such a translation is already a
    // verb and must not gain する.
    if (vc != VerbClass::kNone) {
      r.letter = 'v';
      r.verb = vc;
    } else if (suru_noun) {
      r.letter = 'v';
      r.verb = VerbClass::kSuru;
      // 勉強 becomes 勉強する, which is also the form that the kSuru specs of verb_ending shorten.
      r.suffix = "する";
    } else if (key.idiom()) {
      // "to be sleepy": an adjective or expression that renders a whole English verb phrase.
      r.letter = 'v';
      r.penalty += 10;
    }
    // Adds to the penalties above: an expression without a verb class or vs that renders an idiom
    // costs 10 + 15 = 25.
    if (expression) r.penalty += 15;
    return r;
  }

  if (adjective) {
    r.letter = 'a';
    // Comes before the noun branch, so a sense coded both n and adj-na is an adjective.
    r.suffix = adj_suffix;
  } else if (adverb && english_says(lexicon, head, 'd', !noun || has_suffix(head, "ly"))) {
    // For a sense coded n and adv, "quickly" is known only as an adverb and gets d. "today" is in
    // both lists and lacks "ly", so it falls through to n.
    r.letter = 'd';
  } else if (adj_no && english_says(lexicon, head, 'a', !noun)) {
    r.letter = 'a';
    r.suffix = "の";
  } else if (noun || affix || adverb || adj_no) {
    // Adverb and adj-no senses land here when the English head was judged a noun; no の is added
    // then.
    r.letter = 'n';
  } else if (numeral) {
    r.letter = 'm';
  } else if (pronoun) {
    r.letter = 'r';
  } else if (conjunction) {
    r.letter = 'c';
  } else if (interjection) {
    r.letter = 'i';
  } else if (sense_verb_class(sense.pos) != VerbClass::kNone || suru_noun) {
    // A verb sense whose gloss is not a "to ..." verb describes rather than translates.
    return Rendering{};
  } else if (particle) {
    r.letter = 'p';
  } else if (expression) {
    r.penalty += 15;
    // The head must be an adverb and nothing else to get d, and an adjective but no noun to get a.
    // A head that is a noun or unknown leaves the whole expression an interjection.
    if (lexicon.has('d', head) && !lexicon.has('a', head) && !lexicon.has('n', head))
      r.letter = 'd';
    else if (lexicon.has('a', head) && !lexicon.has('n', head))
      r.letter = 'a';
    else
      r.letter = 'i';
  } else if (old_adj) {
    r.letter = 'a';
    r.penalty += 60;
  }
  // The letter may still be 0 here, for example when a sense has only auxiliary codes.
  return r;
}

}  // namespace edict_import
