#include "output/unit_model.h"

#include <algorithm>
#include <array>

#include "base/scoped.h"
#include "output/message.h"
#include "output/text_writer.h"

namespace output::unit {
namespace {

constexpr std::size_t kMaxIdiomDepth = 8;
constexpr std::size_t kMaxResultWriters = 4;

struct Model {
  std::array<Writer*, kMaxResultWriters> result_writers{};
  std::size_t result_writer_count = 0;
  bool in_unit = false;
  bool in_comment = false;  // a comment is being edited
  CommentReader comments = nullptr;
  // The idiom spans open: where each ends in the unit, the innermost last.
  std::array<const char*, kMaxIdiomDepth> idiom_ends{};
  std::size_t idiom_depth = 0;
};

Model g_model;

// Calls f on the text writer, then on each result writer.
template <typename F>
void each_writer(F f) {
  f(text_writer());
  for (std::size_t i = 0; i < g_model.result_writer_count; ++i) f(*g_model.result_writers[i]);
}

// The worse of two write reports: a failure that begins a run comes first, then one that goes on.
ResultWrite worse(ResultWrite a, ResultWrite b) {
  auto rank = [](ResultWrite r) {
    switch (r) {
      case ResultWrite::failed:
        return 3;
      case ResultWrite::still_failing:
        return 2;
      case ResultWrite::written:
        return 1;
      default:
        return 0;
    }
  };
  return rank(b) > rank(a) ? b : a;
}

// put_message's copy while a result writer is attached.
ResultWrite copy_message(int cls, const char* text) {
  const Origin origin = g_model.in_comment ? Origin::comment : g_model.in_unit ? Origin::unit : Origin::outside;
  ResultWrite written = ResultWrite::none;
  for (std::size_t i = 0; i < g_model.result_writer_count; ++i)
    written = worse(written, g_model.result_writers[i]->message(cls, text, origin));
  return written;
}

// Works out the idiom spans at a word. A span that begins here ends where its idioms end, but
// not before the word and not after the span around it.
void place_idiom_spans(Word& w) {
  Model& m = g_model;
  w.opens_idiom = !idiom_gloss(w.first).empty() && m.idiom_depth < kMaxIdiomDepth;
  if (w.opens_idiom) {
    const char* end = w.idiom_end != nullptr && w.idiom_end > w.end ? w.idiom_end : w.end;
    if (m.idiom_depth > 0) end = std::min(end, m.idiom_ends[m.idiom_depth - 1]);
    m.idiom_ends[m.idiom_depth++] = end;
  }
  w.closes_idioms = 0;
  while (m.idiom_depth > 0 && w.end >= m.idiom_ends[m.idiom_depth - 1]) {
    --m.idiom_depth;
    ++w.closes_idioms;
  }
}

}  // namespace

bool undefined(const Word& word) { return word.part == "?"; }

std::string_view own_gloss(std::string_view translation) { return translation.substr(0, translation.find(kIdiomMark)); }

std::string_view idiom_gloss(std::string_view translation) {
  const std::size_t at = translation.find(kIdiomMark);
  return at == std::string_view::npos ? std::string_view() : translation.substr(at + kIdiomMark.size());
}

void attach_result_writer(Writer& writer) {
  Model& m = g_model;
  const auto end = m.result_writers.begin() + static_cast<std::ptrdiff_t>(m.result_writer_count);
  if (std::find(m.result_writers.begin(), end, &writer) != end || m.result_writer_count == kMaxResultWriters) return;
  m.result_writers[m.result_writer_count++] = &writer;
  m.idiom_depth = 0;
  set_message_copy(copy_message);
}

void detach_result_writer(Writer& writer) {
  Model& m = g_model;
  const auto end = m.result_writers.begin() + static_cast<std::ptrdiff_t>(m.result_writer_count);
  const auto at = std::find(m.result_writers.begin(), end, &writer);
  if (at == end) return;
  std::copy(at + 1, end, at);
  if (--m.result_writer_count == 0) set_message_copy(nullptr);
}

bool result_file_taken() { return g_model.result_writer_count > 0; }

bool entries_wanted() {
  for (std::size_t i = 0; i < g_model.result_writer_count; ++i)
    if (g_model.result_writers[i]->wants_entries()) return true;
  return false;
}

Unit::Unit(CommentReader comments) {
  g_model.in_unit = true;
  g_model.comments = comments;
  each_writer([](Writer& w) { w.begin_unit(); });
}

Unit::~Unit() {
  g_model.in_unit = false;
  g_model.comments = nullptr;
}

void Unit::add_separator(std::string_view text) {
  each_writer([text](Writer& w) { w.separator(text); });
}

void Unit::add_word(Word& word) {
  place_idiom_spans(word);
  each_writer([&word](Writer& w) { w.word(word); });
}

void Unit::end() {
  g_model.idiom_depth = 0;
  each_writer([](Writer& w) { w.end_unit(); });
}

void comments_due() {
  if (g_model.in_unit && g_model.comments != nullptr) g_model.comments();
}

void add_comment(base::TextBuf& record, CommentEdit edit) {
  bool shown;
  {
    // Put back however the edit is left: a help page may pass the stack limit.
    const base::ScopedValue<bool> editing(g_model.in_comment, true);
    shown = edit(record);
  }
  if (shown) each_writer([&record](Writer& w) { w.comment(record.view()); });
}

}  // namespace output::unit
