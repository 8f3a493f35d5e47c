#include "output/text_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "base/charclass.h"
#include "base/options.h"
#include "base/text.h"
#include "output/message.h"

namespace output {
namespace {

// Working texts of one word: a marked word or translation may grow past the 256-byte word buffers,
// and the layout splits whatever does not fit a line, so nothing of it is lost.
using WordText = base::Text<1024>;

// The line length in use. The switch is kept within 20..255 by apply_options; the floor here only
// guarantees that splitting an over-long block always makes progress.
int line_length() { return std::clamp<int>(base::options().line_length, 4, 255); }

void pad_to(WordText& t, std::size_t width) {
  while (t.size() < width && t.push_back(' ')) {
  }
}

// Adds the part-of-speech marks of the P switch. (The texts have room for any word, translation and
// mark: nothing is ever cut here.)
void add_marks(std::string_view mark, WordText& source, WordText& translation) {
  auto bracket = [mark](WordText& t) {
    t.push_back('[');
    t.append(mark);
    t.push_back(']');
  };
  auto tilde = [mark](WordText& t) {
    const WordText old(t.view());
    t.assign(mark);
    t.push_back('~');
    t.append(old.view());
  };
  switch (base::options().part) {
    case 1:
      bracket(translation);
      break;
    case 2:
      bracket(source);
      break;
    case 3:
      bracket(source);
      bracket(translation);
      break;
    case 4:
      tilde(translation);
      break;
    case 5:
      tilde(source);
      break;
    case 6:
      tilde(source);
      tilde(translation);
      break;
    default:
      break;
  }
}

// The formats whose line groups are followed by the comments due.
bool shows_comments(int format) { return format != 1 && format != 2 && format != 4 && format != 8; }

// Appends the lines given, each followed by a line feed.
void append_lines(base::TextBuf& group, std::initializer_list<std::string_view> lines) {
  for (const std::string_view line : lines) {
    group.append(line);
    group.push_back('\n');
  }
}

// Formats one line group in the layout of the F switch.
void format_group(base::TextBuf& group, std::string_view src, std::string_view tr, std::string_view tr2) {
  switch (base::options().format) {
    case 1:
      append_lines(group, {tr});
      break;
    case 2:
      append_lines(group, {src});
      break;
    case 3:
      append_lines(group, {tr, src});
      break;
    case 4: {
      group.append(src);
      const std::size_t target = static_cast<std::size_t>(std::max(0, base::options().line_length + 9));
      while (group.size() < target && group.push_back(' ')) {
      }
      group.append(tr);
      break;
    }
    case 5:
      append_lines(group, {src, tr, tr2});
      break;
    case 6:
      append_lines(group, {tr, src, tr2});
      break;
    case 7:
      append_lines(group, {tr, tr2, src});
      break;
    case 8:
      append_lines(group, {tr2});
      break;
    default:
      append_lines(group, {src, tr});
      break;
  }
}

// One of the three parallel output lines: at most 255 bytes, cut as a 256-byte text buffer cuts
// what does not fit, never inside a double-byte character.
class Line {
 public:
  std::string_view view() const { return {bytes_, size_}; }
  // The line as far as its first NUL, should a translation have brought one in.
  std::string_view text() const {
    const void* nul = std::memchr(bytes_, '\0', size_);
    return nul == nullptr ? view() : view().substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - bytes_));
  }
  void clear() { size_ = 0; }
  void append(std::string_view s) {
    const std::size_t room = kRoom - size_;
    const std::size_t n = s.size() <= room ? s.size() : base::sjis_prefix(s, room);
    if (n == 0) return;
    std::memcpy(bytes_ + size_, s.data(), n);
    size_ += n;
  }
  void push_back(char c) {
    if (size_ < kRoom) bytes_[size_++] = c;
  }
  // Appends `text` and then blanks up to `width` bytes in all (as far as they fit).
  void append_padded(std::string_view text, std::size_t width) {
    const std::size_t before = size_;
    append(text);
    if (size_ - before == text.size() && width > text.size()) {
      const std::size_t n = std::min(width - text.size(), kRoom - size_);
      std::memset(bytes_ + size_, ' ', n);
      size_ += n;
    }
  }
  void truncate(std::size_t n) {
    if (n < size_) size_ = base::sjis_prefix(view(), n);
  }

 private:
  static constexpr std::size_t kRoom = 255;
  char bytes_[kRoom];
  std::size_t size_ = 0;
};

// The text's output: screen and plain result file, or the screen only while the result file is a
// result writer's.
void put(int cls, const char* text) {
  if (unit::result_file_taken())
    show_message(cls, text);
  else
    put_message(cls, text);
}

class TextWriter final : public unit::Writer {
 public:
  void begin_unit() override { clear_lines(); }

  void separator(std::string_view text) override {
    if (text.size() == 1 && text[0] == '\n') {
      flush_lines();
      return;
    }
    if (column_ + static_cast<int>(text.size()) > line_length()) flush_lines();
    if (text.size() == 1) {
      source_line_.push_back(text[0]);
      translation_line_.push_back(text[0]);
      second_line_.push_back(text[0]);
    } else {
      source_line_.append(text);
      translation_line_.append(text);
      second_line_.append(text);
    }
    column_ = static_cast<std::int16_t>(column_ + text.size());
  }

  void word(const unit::Word& w) override {
    const int marks = base::options().part;
    if (marks < 1 || marks > 6) {
      if (place_whole(w.source, w.first, w.second)) return;
      WordText source(w.source), translation(w.first), second_translation(w.second);
      place_block(source, translation, second_translation);
      return;
    }
    WordText source(w.source), translation(w.first);
    // The mark as far as its first NUL, as a C string would have it.
    const WordText part(w.part);
    add_marks(part.c_str(), source, translation);
    if (place_whole(source.view(), translation.view(), w.second)) return;
    WordText second_translation(w.second);
    place_block(source, translation, second_translation);
  }

  void comment(std::string_view record) override {
    const base::Text4256 text(record);
    put(kSystemClass, text.c_str());
  }

  void end_unit() override { flush_lines(); }

 private:
  void clear_lines() {
    column_ = 0;
    source_line_.clear();
    translation_line_.clear();
    second_line_.clear();
  }

  // Places the three texts of one word at the output column, padded to the widest of them, when
  // they fit a line (the lines are flushed first when they do not fit after what they hold);
  // false, with nothing done, when they are longer than a line.
  bool place_whole(std::string_view source, std::string_view translation, std::string_view second_translation) {
    const std::size_t width = std::max({source.size(), translation.size(), second_translation.size()});
    const int length = line_length();
    if (static_cast<int>(width) >= length - 1) return false;
    if (column_ + static_cast<int>(width) >= length) flush_lines();
    source_line_.append_padded(source, width);
    translation_line_.append_padded(translation, width);
    second_line_.append_padded(second_translation, width);
    column_ = static_cast<std::int16_t>(column_ + width);
    return true;
  }

  // Places the three texts of one word at the output column, flushing and splitting as needed.
  void place_block(WordText& source, WordText& translation, WordText& second_translation) {
    WordText* texts[3] = {&source, &translation, &second_translation};
    Line* lines[3] = {&source_line_, &translation_line_, &second_line_};
    const int length = line_length();
    for (;;) {
      const std::size_t width = std::max({source.size(), translation.size(), second_translation.size()});
      for (WordText* t : texts) pad_to(*t, width);
      if (column_ + static_cast<int>(width) >= length) flush_lines();
      if (static_cast<int>(width) < length - 1) {
        for (int i = 0; i < 3; ++i) lines[i]->append(texts[i]->view());
        column_ = static_cast<std::int16_t>(column_ + width);
        return;
      }
      // Longer than a line (the column is 0 here): the first line_length - 1 columns of each text
      // make a line group of their own. A cut that would fall inside a double-byte character moves
      // one byte back, and a blank in place of that character keeps the column count.
      const std::size_t cut = static_cast<std::size_t>(length - 1);
      for (int i = 0; i < 3; ++i) {
        WordText& t = *texts[i];
        const bool inside = base::istrailpos(t.c_str(), t.c_str() + cut) != 0;
        const std::size_t take = inside ? cut - 1 : cut;
        lines[i]->append(t.view().substr(0, take));
        if (inside) lines[i]->push_back(' ');
        WordText rest(t.view().substr(take));
        t = rest;
      }
      column_ = static_cast<std::int16_t>(cut);
      flush_lines();
    }
  }

  // Writes the three lines, if any column is filled, in the layout of the F switch, the comments
  // due, and "\n"; the lines are then empty.
  void flush_lines() {
    if (column_ <= 0) return;
    const std::size_t column = static_cast<std::size_t>(column_);
    source_line_.truncate(column);
    translation_line_.truncate(column);
    second_line_.truncate(column);
    // Three lines of up to 255 columns, or a source line padded to line_length + 9 and a
    // translation line: well within 1024 bytes, so a group is always written whole.
    base::Text<1024> group;
    format_group(group, source_line_.text(), translation_line_.text(), second_line_.text());
    put(kResultClass, group.c_str());
    clear_lines();
    if (shows_comments(base::options().format)) unit::comments_due();
    put(kResultClass, "\n");
  }

  // The three parallel output lines; they always hold the same number of columns.
  Line source_line_;
  Line translation_line_;
  Line second_line_;
  std::int16_t column_ = 0;
};

TextWriter g_text_writer;

}  // namespace

unit::Writer& text_writer() { return g_text_writer; }

}  // namespace output
