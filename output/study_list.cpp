#include "output/study_list.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/options.h"
#include "base/sjis.h"
#include "output/html_result.h"
#include "output/message.h"
#include "output/session.h"
#include "output/unit_model.h"
#include "platform/files.h"
#include "platform/terminal.h"

namespace output::study {
namespace {

// The header; its first field names the columns for a flash-card import as well.
constexpr std::string_view kHeader = "#columns:単語\t見出し語\t品詞\t訳語\t第二訳語\t回数\t初出の文\n";
// The part of speech of an idiom's line.
constexpr std::string_view kIdiomPart = "熟語";

struct Row {
  std::string written;  // as written at its first occurrence
  std::string entry, part, first, second;
  std::string sentence;
  long count = 0;
};

// A row whose first sentence is still to be cut from its unit, or an idiom whose words are still
// coming (`row` of the list; `from` the offset of its first word in the unit's text).
struct Mark {
  std::size_t row;
  std::size_t from;
};

struct StudyState {
  bool active = false;
  std::string name;
  std::vector<Row> rows;
  std::unordered_map<std::string, std::size_t> index;  // key -> row
  std::string unit_text;                               // the unit's text so far
  std::vector<Mark> sentence_due;
  std::vector<Mark> open_idioms;  // innermost last; row npos for an idiom counted already
};

StudyState g_study;

constexpr std::size_t kCounted = static_cast<std::size_t>(-1);

// Folds ASCII capitals to small letters, stepping over double-byte characters, whose second byte
// may look like a capital.
std::string folded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (base::is_lead(c) && i + 1 < text.size()) {
      out.append(text.substr(i, 2));
      ++i;
    } else {
      out += base::ascii_lower(c);
    }
  }
  return out;
}

// The text with every run of blanks, tabs and line breaks made one blank, without blanks at
// either end, and without control bytes and escape sequences (screen control, never text).
std::string one_line(std::string_view text) {
  std::string out;
  bool blank = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (base::is_lead(c) && i + 1 < text.size() && base::is_trail(text[i + 1])) {
      if (blank && !out.empty()) out += ' ';
      blank = false;
      out.append(text.substr(i, 2));
      ++i;
      continue;
    }
    if (c == 0x1B) {
      while (i + 1 < text.size()) {
        const unsigned char e = static_cast<unsigned char>(text[++i]);
        if (e >= 0x80 || (e >= 'A' && e <= 'Z') || (e >= 'a' && e <= 'z')) break;
      }
      continue;
    }
    if (c <= 0x20 || c == 0x7F) {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += static_cast<char>(c);
  }
  return out;
}

// Appends one field in the quoting a spreadsheet and a flash-card import read as it is: the text
// on one line, an apostrophe before a formula's first character, quotes around a field with a
// quote in it (Shift-JIS second bytes are never a quote, a tab or a line break).
void append_field(std::string& out, std::string_view text) {
  std::string field = one_line(text);
  if (!field.empty() && (field[0] == '=' || field[0] == '+' || field[0] == '-' || field[0] == '@'))
    field.insert(field.begin(), '\'');
  if (field.find('"') == std::string::npos) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Counts one occurrence under `key`; a new key adds its row (filled by `fill`). Answers the row
// when it is new, kCounted when it was counted before.
template <typename Fill>
std::size_t count(const std::string& key, Fill fill) {
  StudyState& s = g_study;
  const auto found = s.index.find(key);
  if (found != s.index.end()) {
    ++s.rows[found->second].count;
    return kCounted;
  }
  Row row;
  row.count = 1;
  fill(row);
  s.rows.push_back(std::move(row));
  s.index.emplace(key, s.rows.size() - 1);
  return s.rows.size() - 1;
}

// Where the sentence around `at` begins and ends in the unit's text: after the last ".", "!" or
// "?" (with the quotes and brackets that close it) that a blank follows, up to the next one.
std::string_view sentence_at(std::string_view text, std::size_t at) {
  auto ends_sentence = [&](std::size_t i, std::size_t& after) {
    const char c = text[i];
    if (c != '.' && c != '!' && c != '?') return false;
    std::size_t j = i + 1;
    while (j < text.size() && (text[j] == '"' || text[j] == '\'' || text[j] == ')' || text[j] == ']')) ++j;
    if (j < text.size() && text[j] != ' ' && text[j] != '\n' && text[j] != '\t' && text[j] != '\r') return false;
    after = j;
    return true;
  };
  // These bytes are ASCII punctuation, which no double-byte character holds: a byte scan is safe.
  std::size_t begin = 0;
  for (std::size_t i = 0, after = 0; i < at && i < text.size(); ++i)
    if (ends_sentence(i, after) && after <= at) begin = after;
  std::size_t end = text.size();
  for (std::size_t i = at, after = 0; i < text.size(); ++i)
    if (ends_sentence(i, after)) {
      end = after;
      break;
    }
  return text.substr(begin, end - begin);
}

// Closes the innermost idiom: its words as written, from its first word to here.
void close_idiom() {
  StudyState& s = g_study;
  const Mark m = s.open_idioms.back();
  s.open_idioms.pop_back();
  if (m.row != kCounted) s.rows[m.row].written = one_line(std::string_view(s.unit_text).substr(m.from));
}

// Ends the unit: idioms left open end with it, and the new rows get their sentences.
void finish_unit() {
  StudyState& s = g_study;
  while (!s.open_idioms.empty()) close_idiom();
  for (const Mark& m : s.sentence_due) s.rows[m.row].sentence = one_line(sentence_at(s.unit_text, m.from));
  s.sentence_due.clear();
  s.unit_text.clear();
}

void add_word(const unit::Word& w) {
  StudyState& s = g_study;
  const std::size_t from = s.unit_text.size();
  s.unit_text.append(w.source);
  const bool undefined = unit::undefined(w);
  // A word at the end of a sentence comes with its period ("goal."); it is studied without it
  // when its entry has none.
  std::string_view source = w.source;
  if (source.size() > 1 && source.back() == '.' && !(w.entry.size() > 1 && w.entry.back() == '.'))
    source.remove_suffix(1);
  const bool by_part = base::options().part != 0;
  const std::string_view first = undefined ? std::string_view() : unit::own_gloss(w.first);
  const std::string_view second = undefined ? std::string_view() : unit::own_gloss(w.second);
  std::string key = folded(source);
  key += '\t';
  if (undefined || by_part) key += w.part;
  key += '\t';
  key.append(first);
  key += '\t';
  key.append(second);
  const std::size_t row = count(key, [&](Row& r) {
    r.written = one_line(source);
    r.entry = undefined ? std::string() : std::string(w.entry);
    r.part = w.part;
    r.first = first;
    r.second = second;
  });
  if (row != kCounted) s.sentence_due.push_back({row, from});

  if (w.opens_idiom) {
    const std::string_view idiom_first = unit::idiom_gloss(w.first);
    const std::string_view idiom_second = unit::idiom_gloss(w.second);
    std::string entry(w.idiom_entry);
    for (char& c : entry)
      if (c == '+') c = ' ';
    std::string idiom_key = "+\t";
    idiom_key += folded(entry);
    idiom_key += '\t';
    idiom_key.append(idiom_first);
    idiom_key += '\t';
    idiom_key.append(idiom_second);
    // Several idioms found at one word read as their translations joined, as the HTML result shows them.
    auto joined = [](std::string_view t) {
      std::string out;
      for (;;) {
        const std::size_t at = t.find(unit::kIdiomMark);
        out.append(t.substr(0, at));
        if (at == std::string_view::npos) return out;
        out += " / ";
        t = t.substr(at + unit::kIdiomMark.size());
      }
    };
    const std::size_t idiom_row = count(idiom_key, [&](Row& r) {
      r.entry = entry;
      r.part = kIdiomPart;
      r.first = joined(idiom_first);
      r.second = joined(idiom_second);
    });
    if (idiom_row != kCounted) s.sentence_due.push_back({idiom_row, from});
    s.open_idioms.push_back({idiom_row, from});
  }
  for (int i = 0; i < w.closes_idioms && !s.open_idioms.empty(); ++i) close_idiom();
}

// The study list as a writer of the unit model. Messages and comments have no place in it.
class StudyWriter final : public unit::Writer {
 public:
  void begin_unit() override { finish_unit(); }  // a unit given up halfway ends here
  void separator(std::string_view text) override { g_study.unit_text.append(text); }
  void word(const unit::Word& w) override { add_word(w); }
  void comment(std::string_view record) override { static_cast<void>(record); }
  ResultWrite message(int cls, const char* text, unit::Origin origin) override {
    static_cast<void>(cls);
    static_cast<void>(text);
    static_cast<void>(origin);
    return ResultWrite::written;
  }
  void end_unit() override { finish_unit(); }
  bool wants_entries() const override { return true; }
};

StudyWriter g_writer;

// Text written outside put_message (a command line of the editor) has no place in the list either.
ResultWrite take_text(std::string_view text) {
  static_cast<void>(text);
  return g_study.active ? ResultWrite::written : ResultWrite::none;
}

// The list's lines (Shift-JIS), without the header.
std::string lines() {
  std::string out;
  for (const Row& r : g_study.rows) {
    append_field(out, r.written);
    out += '\t';
    append_field(out, r.entry);
    out += '\t';
    append_field(out, r.part);
    out += '\t';
    append_field(out, r.first);
    out += '\t';
    append_field(out, r.second);
    out += '\t';
    out += std::to_string(r.count);
    out += '\t';
    append_field(out, r.sentence);
    out += '\n';
  }
  return out;
}

}  // namespace

bool is_study_name(const char* name) { return html::has_suffix(name, ".tsv"); }

void begin_result(const char* name) {
  g_study = StudyState{};
  g_study.active = true;
  g_study.name = name;
  set_result_writer(take_text);
  unit::attach_result_writer(g_writer);
}

void end_result() {
  StudyState& s = g_study;
  if (!s.active) return;
  finish_unit();
  set_result_writer(nullptr);
  unit::detach_result_writer(g_writer);
  std::string old;
  const bool exists = platform::file_exists(platform::resolve_name(s.name));
  if (exists && !platform::read_whole_file(s.name, old)) {
    // What is there cannot be read, so it cannot be kept: it is left alone, and the list is lost.
    g_study = StudyState{};
    set_output_lost();
    report_result_write_failure();
    return;
  }
  const bool had_list = !old.empty();
  std::string text;
  if (!had_list) text += kHeader;
  text += lines();
  platform::Cp932ToUtf8 to_utf8(false);
  std::string converted;
  to_utf8.feed(text, converted);
  if (had_list && s.rows.empty()) {
    g_study = StudyState{};
    return;  // nothing to add: the list stays as it is
  }
  if (had_list && old.back() != '\n') old += '\n';
  old += converted;
  const bool written = platform::replace_file(s.name, old);
  g_study = StudyState{};
  if (!written) {
    set_output_lost();
    report_result_write_failure();
  }
}

bool active() { return g_study.active; }

}  // namespace output::study
