#include "output/markup.h"

#include "base/options.h"
#include "base/sjis.h"
#include "output/message.h"

namespace output::markup {

const std::string_view kStyle =

    "body{margin:0 auto;max-width:48em;padding:0 .8em;font-family:serif;line-height:1.3;color:#111;"
    "background:#fff}\n"
    "article.run{border-top:1px solid #ccc;padding:.5em 0}\n"
    "p.unit{margin:.8em 0;line-height:1.1}\n"
    "ruby,.undefined{display:inline-flex;flex-direction:column-reverse;align-items:center;"
    "vertical-align:bottom;margin:.25em .08em 0}\n"
    "ruby .word,.undefined{white-space:nowrap}\n"
    "rt{display:block;font-size:.62em;line-height:1.25;color:#8a1c1c;text-align:center}\n"
    ".undefined{color:#777;text-decoration:underline dotted}\n"
    ".idiom{display:inline-flex;flex-direction:column;vertical-align:bottom;margin:.25em .08em 0}\n"
    ".idiom>.gloss{display:block;font-size:.62em;line-height:1.25;color:#1c4f8a;text-align:center;"
    "border:1px solid #1c4f8a;border-top:none;border-radius:0 0 .4em .4em;padding:0 .3em;margin-bottom:.1em}\n"
    ".idiom>.words{display:block;white-space:nowrap}\n"
    ".idiom>.words>ruby,.idiom>.words>.undefined{margin-top:0}\n"
    "small.part{font-size:.7em;color:#555;border:1px solid #aaa;border-radius:.2em;padding:0 .15em;"
    "margin:0 .1em}\n"
    "rt small.part{font-size:1em}\n"
    "details.comments{margin:.2em 0 1em;font-size:.85em}\n"
    "details.comments>summary{cursor:pointer;color:#555}\n"
    "details.comments>div{white-space:pre-wrap;tab-size:8;border-left:3px solid #ddd;padding-left:.5em;"
    "margin:.3em 0}\n"
    ".system{display:block;white-space:pre-wrap;font-family:monospace;font-size:.75em;color:#555;"
    "border-left:3px solid #ddd;padding-left:.5em;margin:.3em 0;overflow-wrap:anywhere}\n"
    ".system.error{color:#a00;border-color:#e99}\n";

namespace {

// An idiom translation that holds several idioms ("a++>b") shows them separated by a slash.
void append_idiom_gloss(std::string& out, std::string_view t) {
  for (;;) {
    const std::size_t at = t.find(unit::kIdiomMark);
    append_escaped(out, t.substr(0, at));
    if (at == std::string_view::npos) return;
    out += " / ";
    t = t.substr(at + unit::kIdiomMark.size());
  }
}

void append_label(std::string& out, std::string_view part) {
  out += "<small class=\"part\">";
  append_escaped(out, part);
  out += "</small>";
}

// The P switch: which texts carry the mark, and whether it stands before them ("~" forms).
struct PartMarks {
  bool on_source, on_translation, before;
};
PartMarks part_marks() {
  switch (base::options().part) {
    case 1:
      return {false, true, false};
    case 2:
      return {true, false, false};
    case 3:
      return {true, true, false};
    case 4:
      return {false, true, true};
    case 5:
      return {true, false, true};
    case 6:
      return {true, true, true};
    default:
      return {false, false, false};
  }
}

void append_marked(std::string& out, std::string_view text, std::string_view part, bool marked, bool before) {
  if (marked && before) append_label(out, part);
  append_escaped(out, text);
  if (marked && !before) append_label(out, part);
}

}  // namespace

void append_escaped(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (base::is_lead(c) && i + 1 < text.size() && base::is_trail(text[i + 1])) {
      out.append(text.substr(i, 2));
      ++i;
      continue;
    }
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '\n':
      case '\t':
        out += static_cast<char>(c);
        break;
      case 0x1B:
        while (i + 1 < text.size()) {
          const unsigned char e = static_cast<unsigned char>(text[++i]);
          if (e >= 0x80 || (e >= 'A' && e <= 'Z') || (e >= 'a' && e <= 'z')) break;
        }
        break;
      default:
        if (c >= 0x20 && c != 0x7F) out += static_cast<char>(c);
        break;
    }
  }
}

void UnitWriter::close_system_block() {
  if (system_class_ < 0) return;
  out_ += "</span>\n";
  system_class_ = -1;
}

// Adds text to the system block of class cls, opening it when another block is open.
void UnitWriter::append_system(int cls, const std::string& escaped) {
  if (system_class_ != cls) {
    close_system_block();
    out_ += cls == kErrorClass ? "<span class=\"system error\">" : "<span class=\"system\">";
    system_class_ = cls;
  }
  out_ += escaped;
}

void UnitWriter::open_paragraph() {
  close_system_block();
  if (paragraph_) return;
  out_ += "<p class=\"unit\" lang=\"en\">";
  paragraph_ = true;
}

void UnitWriter::close_idiom() {
  if (idiom_depth_ == 0) return;
  out_ += "</span></span>";
  --idiom_depth_;
}

// A message copied for the result file: a system block where it arose, or, when a comment of the
// unit opened it (a help page), one more of the unit's comments.
ResultWrite UnitWriter::message(int cls, const char* text, unit::Origin origin) {
  if (text == nullptr) return ResultWrite::none;
  std::string escaped;
  append_escaped(escaped, text);
  if (escaped.empty()) return ResultWrite::none;
  if (origin == unit::Origin::comment) {
    comments_ += cls == kErrorClass ? "<div class=\"system error\">" : "<div class=\"system\">";
    comments_ += escaped;
    comments_ += "</div>\n";
    ++comment_count_;
    return ResultWrite::none;
  }
  append_system(cls, escaped);
  return emit();
}

void UnitWriter::separator(std::string_view text) {
  if (!paragraph_) {
    // Blanks before the first word would only be collapsed away: the paragraph starts with the
    // first character that shows.
    bool blank = true;
    for (char c : text) blank = blank && (c == ' ' || c == '\t' || c == '\n' || c == '\r');
    if (blank) return;
  }
  open_paragraph();
  append_escaped(out_, text);
}

// An idiom span that begins at the word opens a column of its own: the idiom's translation above
// the words it covers.
void UnitWriter::open_idiom(const unit::Word& w) {
  ++idiom_depth_;
  out_ += "<span class=\"idiom\"><span class=\"gloss\" lang=\"ja\"";
  const std::string_view idiom_second = unit::idiom_gloss(w.second);
  if (!idiom_second.empty()) {
    out_ += " title=\"";
    append_idiom_gloss(out_, idiom_second);
    out_ += '"';
  }
  out_ += '>';
  append_idiom_gloss(out_, unit::idiom_gloss(w.first));
  out_ += "</span><span class=\"words\">";
}

// A word with its translation above it, the part of speech and second translation on hover; an
// undefined word is marked and shown without a gloss.
void UnitWriter::word(const unit::Word& w) {
  open_paragraph();
  if (w.opens_idiom) open_idiom(w);
  const PartMarks marks = part_marks();
  if (unit::undefined(w)) {
    out_ += "<span class=\"undefined\" title=\"?\">";
    append_marked(out_, w.source, w.part, marks.on_source, marks.before);
    out_ += "</span>";
  } else {
    out_ += "<ruby";
    const std::string_view own_second = unit::own_gloss(w.second);
    if (!w.part.empty() || !own_second.empty()) {
      out_ += " title=\"";
      append_escaped(out_, w.part);
      if (!w.part.empty() && !own_second.empty()) out_ += ": ";
      append_escaped(out_, own_second);
      out_ += '"';
    }
    out_ += "><span class=\"word\">";
    append_marked(out_, w.source, w.part, marks.on_source, marks.before);
    out_ += "</span><rt lang=\"ja\">";
    append_marked(out_, unit::own_gloss(w.first), w.part, marks.on_translation, marks.before);
    out_ += "</rt></ruby>";
  }
  // Only spans opened in this file close here (one may have been opened before the file was).
  for (int i = 0; i < w.closes_idioms; ++i) close_idiom();
  if (emit() == ResultWrite::failed) report_result_write_failure();
}

void UnitWriter::comment(std::string_view record) {
  // The record's headword stands out; the rest keeps its blanks, tabs and line breaks.
  std::size_t head = 0;
  while (head < record.size() && record[head] != ' ' && record[head] != '\t' && record[head] != '\n') ++head;
  comments_ += "<div><b>";
  append_escaped(comments_, record.substr(0, head));
  comments_ += "</b>";
  std::string_view rest = record.substr(head);
  while (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
  append_escaped(comments_, rest);
  comments_ += "</div>\n";
  ++comment_count_;
}

// Ends the unit: closes its idioms and paragraph and writes its comments.
void UnitWriter::end_unit() {
  while (idiom_depth_ > 0) close_idiom();
  if (paragraph_) {
    close_system_block();
    out_ += "</p>\n";
    paragraph_ = false;
  }
  if (comment_count_ > 0) {
    close_system_block();
    out_ += "<details class=\"comments\"><summary>注釈</summary>\n";
    out_ += comments_;
    out_ += "</details>\n";
    comments_.clear();
    comment_count_ = 0;
  }
  if (emit() == ResultWrite::failed) report_result_write_failure();
}

ResultWrite UnitWriter::text(std::string_view text) {
  std::string escaped;
  append_escaped(escaped, text);
  if (!escaped.empty()) append_system(kEditClass, escaped);
  return emit();
}

void UnitWriter::close() {
  end_unit();
  close_system_block();
}

void UnitWriter::reset() {
  paragraph_ = false;
  system_class_ = -1;
  idiom_depth_ = 0;
  out_.clear();
  comments_.clear();
  comment_count_ = 0;
}

}  // namespace output::markup
