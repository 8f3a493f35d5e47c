#include "output/html_result.h"

#include <string>

#include "base/options.h"
#include "base/sjis.h"
#include "output/message.h"
#include "output/session.h"
#include "output/unit_model.h"
#include "platform/stream.h"
#include "platform/terminal.h"

namespace output::html {
namespace {

// The head of a new HTML result. The style keeps each word and its gloss one unbreakable column
// (the gloss above, the column as wide as the wider of the two, so glosses never overlap), sets
// an idiom's translation above the words it covers, and fits a phone-width screen.
constexpr std::string_view kHead =
    "<!DOCTYPE html>\n"
    "<html lang=\"ja\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<meta name=\"generator\" content=\"LEXIMO\">\n"
    "<title>LEXIMO</title>\n"
    "<style>\n"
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
    ".system.error{color:#a00;border-color:#e99}\n"
    "</style>\n"
    "</head>\n"
    "<body>\n";

struct HtmlState {
  bool active = false;
  bool paragraph = false;  // a unit's <p> is open
  int system_class = -1;   // the class of the open system block, -1 none
  int idiom_depth = 0;     // idiom spans open in the paragraph
  std::string out;         // Shift-JIS markup waiting to be converted and written
  std::string comments;    // the unit's comments, escaped
  int comment_count = 0;
};

HtmlState g_html;

// Appends text escaped for HTML content and attribute values. A lead byte followed by a valid
// trail byte is one double-byte character and copied whole; every other byte is taken alone, so
// a broken character can never hide a "<" or "&". Escape sequences (ESC up to the first letter or
// byte of 0x80 and above) and control bytes other than line feed and tab are dropped: they are
// screen control, and not allowed in an HTML document.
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

// Converts what is waiting to UTF-8 and writes it to the result file.
ResultWrite write_pending() {
  if (g_html.out.empty()) return ResultWrite::written;
  platform::Cp932ToUtf8 to_utf8(false);
  std::string converted;
  to_utf8.feed(g_html.out, converted);
  g_html.out.clear();
  return write_result_bytes(converted);
}

// The same, reporting a failure that begins a run of them.
void write_out() {
  if (write_pending() == ResultWrite::failed) report_result_write_failure();
}

void close_system_block() {
  if (g_html.system_class < 0) return;
  g_html.out += "</span>\n";
  g_html.system_class = -1;
}

// Adds text to the system block of class cls, opening it when another block is open.
void append_system(int cls, const std::string& escaped) {
  if (g_html.system_class != cls) {
    close_system_block();
    g_html.out += cls == kErrorClass ? "<span class=\"system error\">" : "<span class=\"system\">";
    g_html.system_class = cls;
  }
  g_html.out += escaped;
}

void open_paragraph() {
  close_system_block();
  if (g_html.paragraph) return;
  g_html.out += "<p class=\"unit\" lang=\"en\">";
  g_html.paragraph = true;
}

void close_idiom() {
  if (g_html.idiom_depth == 0) return;
  g_html.out += "</span></span>";
  --g_html.idiom_depth;
}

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

// A message copied for the result file: a system block where it arose, or, when a comment of the
// unit opened it (a help page), one more of the unit's comments.
ResultWrite add_message(int cls, const char* text, unit::Origin origin) {
  if (!g_html.active || text == nullptr) return ResultWrite::none;
  std::string escaped;
  append_escaped(escaped, text);
  if (escaped.empty()) return ResultWrite::none;
  if (origin == unit::Origin::comment) {
    g_html.comments += cls == kErrorClass ? "<div class=\"system error\">" : "<div class=\"system\">";
    g_html.comments += escaped;
    g_html.comments += "</div>\n";
    ++g_html.comment_count;
    return ResultWrite::none;
  }
  append_system(cls, escaped);
  return write_pending();
}

void add_separator(std::string_view text) {
  if (!g_html.active) return;
  if (!g_html.paragraph) {
    // Blanks before the first word would only be collapsed away: the paragraph starts with the
    // first character that shows.
    bool blank = true;
    for (char c : text) blank = blank && (c == ' ' || c == '\t' || c == '\n' || c == '\r');
    if (blank) return;
  }
  open_paragraph();
  append_escaped(g_html.out, text);
}

// An idiom span that begins at the word opens a column of its own: the idiom's translation above
// the words it covers.
void open_idiom(const unit::Word& w) {
  std::string& out = g_html.out;
  ++g_html.idiom_depth;
  out += "<span class=\"idiom\"><span class=\"gloss\" lang=\"ja\"";
  const std::string_view idiom_second = unit::idiom_gloss(w.second);
  if (!idiom_second.empty()) {
    out += " title=\"";
    append_idiom_gloss(out, idiom_second);
    out += '"';
  }
  out += '>';
  append_idiom_gloss(out, unit::idiom_gloss(w.first));
  out += "</span><span class=\"words\">";
}

// A word with its translation above it, the part of speech and second translation on hover; an
// undefined word is marked and shown without a gloss.
void add_word(const unit::Word& w) {
  if (!g_html.active) return;
  open_paragraph();
  if (w.opens_idiom) open_idiom(w);
  std::string& out = g_html.out;
  const PartMarks marks = part_marks();
  if (unit::undefined(w)) {
    out += "<span class=\"undefined\" title=\"?\">";
    append_marked(out, w.source, w.part, marks.on_source, marks.before);
    out += "</span>";
  } else {
    out += "<ruby";
    const std::string_view own_second = unit::own_gloss(w.second);
    if (!w.part.empty() || !own_second.empty()) {
      out += " title=\"";
      append_escaped(out, w.part);
      if (!w.part.empty() && !own_second.empty()) out += ": ";
      append_escaped(out, own_second);
      out += '"';
    }
    out += "><span class=\"word\">";
    append_marked(out, w.source, w.part, marks.on_source, marks.before);
    out += "</span><rt lang=\"ja\">";
    append_marked(out, unit::own_gloss(w.first), w.part, marks.on_translation, marks.before);
    out += "</rt></ruby>";
  }
  // Only spans opened in this file close here (one may have been opened before the file was).
  for (int i = 0; i < w.closes_idioms; ++i) close_idiom();
  write_out();
}

void add_comment(std::string_view record) {
  if (!g_html.active) return;
  // The record's headword stands out; the rest keeps its blanks, tabs and line breaks.
  std::size_t head = 0;
  while (head < record.size() && record[head] != ' ' && record[head] != '\t' && record[head] != '\n') ++head;
  g_html.comments += "<div><b>";
  append_escaped(g_html.comments, record.substr(0, head));
  g_html.comments += "</b>";
  std::string_view rest = record.substr(head);
  while (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
  append_escaped(g_html.comments, rest);
  g_html.comments += "</div>\n";
  ++g_html.comment_count;
}

// Ends the unit: closes its idioms and paragraph and writes its comments.
void end_unit() {
  if (!g_html.active) return;
  while (g_html.idiom_depth > 0) close_idiom();
  if (g_html.paragraph) {
    close_system_block();
    g_html.out += "</p>\n";
    g_html.paragraph = false;
  }
  if (g_html.comment_count > 0) {
    close_system_block();
    g_html.out += "<details class=\"comments\"><summary>注釈</summary>\n";
    g_html.out += g_html.comments;
    g_html.out += "</details>\n";
    g_html.comments.clear();
    g_html.comment_count = 0;
  }
  write_out();
}

// The HTML result as a writer of the unit model.
class HtmlWriter final : public unit::Writer {
 public:
  void separator(std::string_view text) override { add_separator(text); }
  void word(const unit::Word& w) override { add_word(w); }
  void comment(std::string_view record) override { add_comment(record); }
  ResultWrite message(int cls, const char* text, unit::Origin origin) override {
    return add_message(cls, text, origin);
  }
  void end_unit() override { html::end_unit(); }
};

HtmlWriter g_writer;

}  // namespace

bool is_html_name(const char* name) {
  if (name == nullptr) return false;
  const std::string_view n(name);
  auto ends_with = [n](std::string_view suffix) {
    if (n.size() <= suffix.size()) return false;
    const std::string_view tail = n.substr(n.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
      char c = tail[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != suffix[i]) return false;
    }
    return true;
  };
  return ends_with(".html") || ends_with(".htm");
}

void begin_result() {
  g_html = HtmlState{};
  platform::Stream* file = result_file();
  if (file == nullptr || !file->is_open()) return;
  g_html.active = true;
  set_result_writer(write_text);
  unit::attach_result_writer(g_writer);
  if (file->size() <= 0) g_html.out += kHead;
  g_html.out += "<article class=\"run\">\n";
  write_out();
}

void end_result() {
  if (!g_html.active) return;
  end_unit();
  close_system_block();
  g_html.out += "</article>\n";
  write_out();
  g_html = HtmlState{};
  set_result_writer(nullptr);
  unit::detach_result_writer(g_writer);
}

bool active() { return g_html.active; }

ResultWrite write_text(std::string_view text) {
  if (!g_html.active) return ResultWrite::none;
  std::string escaped;
  append_escaped(escaped, text);
  if (!escaped.empty()) append_system(kEditClass, escaped);
  return write_pending();
}

}  // namespace output::html
